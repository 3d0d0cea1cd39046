#pragma once
// The video window of a direct camera stream as a unit of the list
// (app/ui/units): the parts of the record it reads and writes, and its rows
// (the player's newest frame taken before it draws).

#include "app/ui/video_window/video_window_apply.hpp"
#include "app/ui/video_window/video_window_body.hpp"
#include "app/ui/video_window/video_window_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct VideoWindowUnit {
  static constexpr UnitRowNames rows{"video frame", "video window", "video window outcome",
                                     DrawPlace::after_card_pictures, ApplyPlace::after_guides};

  using Parts = UnitParts<DrawerState, AppUi, AppServices>;

  static void intake(Parts& p) { take_video_frame(p.ui, p.services); }
  static std::optional<VideoWindowOutcome> draw(Parts& p) {
    const auto frame = video_window_frame(p.ui);
    if (!frame) return std::nullopt;
    return draw_video_window(*frame, p.drawer);
  }
  static void apply(Parts& p, const VideoWindowOutcome& outcome, const UnitFrame& frame) {
    apply_video_window_outcome(p.ui, outcome, *frame.host);
  }
};

}  // namespace gustline
