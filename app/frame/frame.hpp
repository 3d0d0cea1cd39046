#pragma once
// The frame: called by the window shell once for every frame it draws, on
// the main thread, between ImGui::NewFrame and ImGui::Render. It takes what
// arrived since the last frame, starts what is due, draws, saves changed
// settings, and says how soon the next frame must come. It never waits.
//
// Its phases run in a fixed order (frame.cpp lists them). A phase whose
// subsystem has not landed is simply absent; a new subsystem adds its phase
// at its place in that list.

#include <chrono>
#include <optional>
#include <span>

#include "app/actions/key_actions.hpp"
#include "app/frame/drawn_frame.hpp"
#include "app/image/image.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/chrome/window_requests.hpp"
#include "base/clock.hpp"

namespace gustline {

struct App;

// What the shell tells the frame about this frame.
struct FrameInput {
  // Set by the shell (or the test driving the frame): the frame reads no clock.
  Instant now{};
  base::SysTime wall{};  // the same moment on the wall clock
  // The same moment on the clock that runs on while the machine sleeps
  // (`base::boot_clock_now`; `now`'s clock stands still then); none when the
  // shell cannot read one.
  std::optional<std::chrono::nanoseconds> boot;
  std::optional<bool> focused;   // none: the shell does not know
  // The pointer is over the window's content, or a button held down drags
  // from it; none: the shell does not know.
  std::optional<bool> pointer_in_window;
  bool minimised = false;        // the window is iconified: nothing of it is seen
  double ui_time = 0;            // seconds since the window opened
  bool os_dark = true;           // the desktop prefers a dark look
  bool input_active = false;     // a key, a button or an input event this frame
  bool close_requested = false;  // the user asked the window to close
  // The previous frame as drawn, when the frame asked for it (RGBA, top row first).
  std::optional<RgbaImage> screenshot;
  bool decorated = false;        // the system draws the title bar (--decorated)
  // The monitor's content scale (2 on a HiDPI screen), which the UI follows
  // while the user's scale is at its default.
  float content_scale = 1.0f;
  bool maximised = false;        // the window is maximised now
  // The key presses and typed characters since the previous frame, in
  // arrival order (the toolkit sees only which keys are down).
  std::span<const KeyEvent> keys;
};

// What the frame asks of the shell.
struct FrameOutcome {
  std::chrono::milliseconds next_frame_within{100};
  bool cancel_close_and_minimise = false;
  // Read this frame back once drawn and hand it in with the next one.
  bool want_screenshot = false;
  // A map tool waits for a click: the pointer is a crosshair over the window.
  bool crosshair_cursor = false;
  // What the drawn chrome and the menu asked of the window.
  WindowRequests window;
  // A pane's map layers must be drawn again: the window cannot keep the
  // frame it shows even when the toolkit draws what it drew last time.
  bool map_layers_redraw = false;
  // Where those layers change what the window shows (points), when every
  // pane that redraws tells (a loop's step onto kept pictures); none with a
  // redraw: everywhere. It may be empty: the pictures differ in no pixel.
  std::optional<DrawnArea> map_layers_area;
  // While the panes' loops play from kept pictures: which pictures the
  // frame shows (the same for the same), so the shell can keep the window
  // as it showed them; 0 otherwise.
  std::uint64_t map_pictures = 0;
};

FrameOutcome update_frame(App& app, const FrameInput& input);

// What the first frame's pane data step would ask for (each pane's day
// listing and newest volume), asked now: the window calls it before its
// window and GL context exist, so the volume downloads and decodes while
// they come up. The first frame's own step then finds those requests under
// way and asks nothing twice.
void start_requests_before_window(App& app);

// Before the first frame, once the window is up: the radar answers that came
// meanwhile taken as the first frame's intake takes them, and each pane's
// sweep image asked for off the frame, so the first frame, drawn after the
// rasteriser's warm-up, finds it built and shows the sweep.
void take_answers_before_first_frame(App& app);

// The frame's first steps and the phases the record alone decides, for
// tests: the wake-up after the machine slept or a return of focus, and a
// link handed over by a later start (taken in the frame its word wakes). A wake is a sleep longer than kWakeGap between two frames: the
// boot clock ran that much further than the steady clock. A slow frame
// moves both alike and is none.
inline constexpr std::chrono::milliseconds kWakeGap{3000};
inline constexpr double kReleaseCheckDelaySeconds = 30.0;

// The settings window's voice download: to the data folder on the blocking
// pool, or the status line's "no data directory to download into".
void start_voice_download(App& app);
// Starts the release check unless one has been started in this run.
void start_release_check(App& app);
// Turns queued background failures into one error toast per task name.
void drain_task_errors(App& app, Instant now);
// The theme step (style rebuilt when its inputs changed) and the UI scale.
void apply_theme_and_scale(App& app, bool os_dark, float content_scale = 1.0f);
// The zoom the UI is drawn at: the user's scale, or while it stands at its
// default (1), the monitor's content scale; both held to the scale's range.
float ui_zoom_for(float ui_scale, float content_scale);

}  // namespace gustline
