#pragma once
// The Placefile Manager page as a unit of the list (app/ui/units): the
// parts of the record it reads and writes, and its rows.

#include "app/state/app_parts.hpp"
#include "app/ui/placefile_manager/placefile_manager_apply.hpp"
#include "app/ui/placefile_manager/placefile_manager_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"

namespace gustline {

struct PlacefileManagerUnit {
  using Outcome = PlacefileManagerOutcome;
  static constexpr UnitRowNames rows{{}, "placefile manager", "placefile manager outcome",
                                     DrawPlace::after_guides, ApplyPlace::after_guides};

  struct Parts {
    PlacefileManagerState& state;
    DrawerState& drawer;
    Settings& saved;  // the placefile and plugin lists the page edits
    const AppSettings& settings;
    const AppFeeds& feeds;
    const AppUi& ui;
    template <class Record>
    explicit Parts(Record& r)
        : state(r.ui->placefile_manager),
          drawer(r.ui->drawer),
          saved(r.settings),
          settings(r),
          feeds(r),
          ui(r) {}
  };

  static std::optional<Outcome> draw(Parts& p, const UnitFrame&) {
    if (!p.state.open) return std::nullopt;
    return draw_placefile_manager_window(placefile_manager_view(p.settings, p.feeds, p.ui), p.state,
                                         p.drawer);
  }
  static void apply(Parts& p, const Outcome& outcome, const UnitFrame&) {
    apply_placefile_manager_outcome(p.saved, p.state.buffers, outcome);
  }
};

}  // namespace gustline
