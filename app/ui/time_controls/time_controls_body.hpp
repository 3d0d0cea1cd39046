#pragma once
// The time controls over the map: the scrubber at the bottom centre with its
// settings popup (the loop settings and, until the App menu hosts them, the
// capture rows), and the GOES time bar just above it. They draw from their
// view and answer with what the user did.

#include <optional>

#include "app/ui/widgets/capture_rows.hpp"
#include "app/ui/time_controls/time_controls_view.hpp"

namespace gustline {

inline constexpr const char* kScrubberWindow = "timeline scrubber";
inline constexpr const char* kGoesBarWindow = "goes_time_bar";

struct TimeControlsOutcome {
  std::optional<ScrubberOutcome> scrubber{};
  std::optional<LoopSettingsOutcome> loop_settings{};
  CaptureRowsAction capture = CaptureRowsAction::None;
  std::optional<GoesBarView> goes_view{};  // the bar's view, when it was drawn
  GoesBarClick goes = GoesBarClick::None;
};
TimeControlsOutcome time_controls_body(const TimeControlsView& view);

}  // namespace gustline
