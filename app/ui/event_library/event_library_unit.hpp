#pragma once
// The Event Library as a unit of the list (app/ui/units): the parts of the
// record it reads and writes, and its rows.

#include <vector>

#include "app/ui/event_library/event_library_apply.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct EventLibraryUnit {
  static constexpr UnitRowNames rows{
      {}, "event library", "event library outcome", DrawPlace::after_guides, ApplyPlace::after_point_windows};

  struct Parts : UnitParts<EventLibraryState, AppMapState> {
    std::vector<Bookmark>& bookmarks;  // the saved views beside the fixed events
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), bookmarks(r.settings.bookmarks) {}
  };

  static std::optional<EventLibraryOutcome> draw(Parts& p) {
    return draw_event_library_window(p.bookmarks, p.state.open);
  }
  static void apply(Parts& p, const EventLibraryOutcome& outcome, const UnitFrame& frame) {
    apply_event_library_outcome(p.map, p.bookmarks, outcome, *frame.host);
  }
};

}  // namespace gustline
