#pragma once
// The one writer of the record for the video window: the player's newest
// frame becomes the window's "video" picture before the window draws (the
// player decodes on its own thread; taking its frame only copies it), "Open
// in browser" hands the address to the outside opener, and closing drops the
// window and with it the player and the picture.

#include "app/actions/action_host.hpp"
#include "app/ui/video_window/video_window_body.hpp"

namespace gustline {

struct AppServices;
struct AppUi;

// The player's frame when a new one came since the last upload; the window
// looks again soon, as the player's worker asks for no frame. No window, nothing.
void take_video_frame(AppUi& app, AppServices& services);

// An address that is not a web one is refused and logged, never opened.
void apply_video_window_outcome(AppUi& app, const VideoWindowOutcome& outcome, ActionHost& host);

}  // namespace gustline
