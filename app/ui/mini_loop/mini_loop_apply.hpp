#pragma once
// The one writer of the record for the mini loop: its own playback, which
// steps through the frames of its pane's loop at the pane's speed, apart
// from the frame the main window shows, and finds each frame's volume for
// itself (the pane's shown scan, the volume cache, else a fetch of its own),
// holding on a frame while its fetch is young; and its close.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// Once a frame before the window is drawn: the overlay switch opens or closes
// the window; while open, the frame at the position is looked up or fetched
// and, once its time is up and it is shown (or its fetch has waited too long),
// the position moves on, wrapping to the loop's first frame. The soonest
// repaint the playback needs, none while closed or still.
std::optional<double> mini_loop_step(AppUi& app, AppMapState& map, AppSettings& settings, Instant now,
                                     ActionHost& host);

// The user closed the window: the switch off, the camera forgotten, the
// playback back to the loop's first frame.
void close_mini_loop(AppUi& app, AppMapState& map);

void apply_mini_loop_outcome(AppUi& app, AppMapState& map, const MiniLoopOutcome& outcome);

}  // namespace gustline
