#pragma once
// The mini loop's own playback: it steps through the frames of its pane's
// loop at the pane's speed, apart from the frame the main window shows, and
// finds each frame's volume for itself (the pane's shown scan, the volume
// cache, else a fetch of its own), holding on a frame while its fetch is
// young. The window itself is drawn by app/frame/pane_frame.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/actions/action_host.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

struct App;
struct Pane;

// The mini loop's renderer view and radar-layer slot, apart from every
// pane's (a pane's are its index).
inline constexpr std::int32_t kMiniLoopView = 1 << 16;

// The frames the mini loop cycles: the pane's loop range when it is on, else
// the newest `live_loop_frames` (held to the live window's limits where read).
struct MiniLoopSpan {
  std::size_t first = 0, count = 0;
};
MiniLoopSpan mini_loop_span(const Pane& pane, std::uint64_t live_loop_frames);

// The frame key at the mini loop's position, if the pane has frames.
std::optional<std::size_t> mini_loop_frame_index(const App& app);

// Once a frame before the window is drawn: the overlay switch opens or closes
// the window; while open, the frame at the position is looked up or fetched
// and, once its time is up and it is shown (or its fetch has waited too long),
// the position moves on, wrapping to the loop's first frame. The soonest
// repaint the playback needs, none while closed or still.
std::optional<double> mini_loop_step(App& app, Instant now, ActionHost& host);

// The user closed the window: the switch off, the camera forgotten, the
// playback back to the loop's first frame.
void close_mini_loop(App& app);

}  // namespace gustline
