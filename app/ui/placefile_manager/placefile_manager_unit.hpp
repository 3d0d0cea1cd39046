#pragma once
// The Placefile Manager page as a unit of the list (app/ui/units): the
// parts of the record it reads and writes, and its rows.

#include "app/ui/placefile_manager/placefile_manager_apply.hpp"
#include "app/ui/placefile_manager/placefile_manager_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct PlacefileManagerUnit {
  static constexpr UnitRowNames rows{{},
                                     "placefile manager",
                                     "placefile manager outcome",
                                     DrawPlace::after_guides,
                                     ApplyPlace::after_guides};

  struct Parts
      : UnitParts<PlacefileManagerState, DrawerState, const AppSettings, const AppFeeds, const AppUi> {
    Settings& saved;  // the placefile and plugin lists the page edits
    template <class Record>
    explicit Parts(Record& r) : UnitParts(r), saved(r.settings) {}
  };

  static std::optional<PlacefileManagerOutcome> draw(Parts& p) {
    if (!p.state.open) return std::nullopt;
    return draw_placefile_manager_window(placefile_manager_view(p.settings, p.feeds, p.ui), p.state,
                                         p.drawer);
  }
  static void apply(Parts& p, const PlacefileManagerOutcome& outcome) {
    apply_placefile_manager_outcome(p.saved, p.state.buffers, outcome);
  }
};

}  // namespace gustline
