#pragma once
// The frame's time controls: the scrubber at the bottom centre (with its loop
// settings and, until the App menu hosts them, the capture rows in its
// settings popup), the GOES time bar above it, the Event Library and the
// Chase Replay windows. The phase draws and collects what the user did; the
// apply step changes the panes, the settings and the replay, and plays the
// replay on.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/state/app.hpp"
#include "app/ui/events/event_library.hpp"
#include "app/ui/menu_rows/capture_rows.hpp"
#include "app/ui/replay/chase_replay.hpp"
#include "app/ui/time/goes_bar.hpp"
#include "app/ui/time/loop_settings.hpp"
#include "app/ui/time/scrubber.hpp"

namespace gustline {

inline constexpr const char* kEventLibraryTitle = "Event Library";
inline constexpr const char* kChaseReplayTitle = "Chase Replay";
inline constexpr const char* kScrubberWindow = "timeline scrubber";
inline constexpr const char* kGoesBarWindow = "goes_time_bar";

struct TimeWindowOutcomes {
  std::optional<ScrubberOutcome> scrubber{};
  std::optional<LoopSettingsOutcome> loop_settings{};
  CaptureRowsAction capture = CaptureRowsAction::None;
  std::optional<GoesBarView> goes_view{};
  GoesBarClick goes = GoesBarClick::None;
  std::optional<EventLibraryOutcome> events{};
  std::optional<ChaseReplayOutcome> replay{};
  bool replay_shown = false;  // the Chase Replay window was drawn
};

// What the scrubber is handed of the record (the hand-off step).
struct ScrubberHandOff {
  ScrubberControls controls{};
  ScrubberInputs strip{};
  float width = 0;
};
ScrubberHandOff scrubber_hand_off(const App& app, float available_width);

// The imagery's frame that matches the radar's time while it follows the
// radar (none: not following, no scan, or nothing within 31 minutes).
std::optional<base::UtcTime> goes_radar_target(const App& app);
// Whether the bar is shown: a GOES basemap on the active pane and frame times.
bool goes_bar_shown(const App& app);

TimeWindowOutcomes time_windows_phase(App& app);
// Returns whether the replay plays on (the next frame soon).
bool apply_time_window_outcomes(App& app, const TimeWindowOutcomes& outcomes, double ui_time, ActionHost& host);

}  // namespace gustline
