#pragma once
// What the time controls are handed of the record: the active pane's
// scrubber row and strip with the width they take, its loop settings,
// whether a loop can be exported now, and the GOES bar while the active pane
// shows a GOES basemap with frame times.

#include <optional>

#include "app/ui/time_controls/goes_bar.hpp"
#include "app/ui/time_controls/loop_settings.hpp"
#include "app/ui/time_controls/scrubber.hpp"
#include "base/clock.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// What the scrubber is handed of the record (the hand-off step).
struct ScrubberHandOff {
  ScrubberControls controls{};
  ScrubberInputs strip{};
  float width = 0;
};
ScrubberHandOff scrubber_hand_off(const AppMapState& map, const AppSettings& settings, const AppUi& ui,
                                  float available_width);

// The imagery's frame that matches the radar's time while it follows the
// radar (none: not following, no scan, or nothing within 31 minutes).
std::optional<base::UtcTime> goes_radar_target(const AppMapState& map);
// Whether the bar is shown: a GOES basemap on the active pane and frame times.
bool goes_bar_shown(const AppMapState& map);

struct TimeControlsView {
  std::optional<ScrubberHandOff> scrubber{};        // none without an active pane
  std::optional<LoopSettingsView> loop_settings{};  // with the scrubber
  bool loop_export = false;                         // the capture rows' loop exports enabled
  std::optional<GoesBarView> goes{};                // the bar, when shown
};
// The scrubber across a display `display_width` points wide; nothing in
// observation mode.
TimeControlsView time_controls_view(const AppMapState& map, const AppSettings& settings, const AppUi& ui,
                                    float display_width);

}  // namespace gustline
