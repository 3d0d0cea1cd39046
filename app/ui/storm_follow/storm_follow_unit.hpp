#pragma once
// The follow badge and the chase card as a unit of the list (app/ui/units):
// the parts of the record they read and write, and their rows.

#include "app/ui/storm_follow/storm_follow_apply.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"
#include "app/ui/storm_follow/storm_follow_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct StormFollowUnit {
  static constexpr UnitRowNames rows{{},
                                     "storm follow",
                                     "storm follow outcome",
                                     DrawPlace::tool_windows_end,
                                     ApplyPlace::after_point_windows};

  using Parts = UnitParts<AppUi, const AppMapState, const AppSettings, AppFeeds>;

  static std::optional<StormFollowOutcome> draw(Parts& p, const UnitFrame& frame) {
    return storm_follow_body(storm_follow_view(p.ui, p.map, p.settings, p.feeds, frame.now, frame.accent));
  }
  static void apply(Parts& p, const StormFollowOutcome& outcome) {
    apply_storm_follow_outcome(p.ui, p.feeds, p.settings, outcome);
  }
};

}  // namespace gustline
