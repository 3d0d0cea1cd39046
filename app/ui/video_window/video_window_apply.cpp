/*
 * Brings the player's picture into the video window and carries out the window's clicks, doing
 * nothing once the window is gone.
 */
#include "app/ui/video_window/video_window_apply.hpp"

#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {

void take_video_frame(AppUi& app, AppServices& services) {
  if (!app.video_window) return;
  VideoWindow& video = *app.video_window;
  if (auto frame = take_new_camera_frame(video.player, video.seen_frame))
    video.texture = services.ui_textures.load("video", *frame);
  // Asked on every call while the window exists, new frame or not: 0.033 s gives about 30 looks a
  // second.
  request_ui_frame_within(0.033);
}

void apply_video_window_outcome(AppUi& app, const VideoWindowOutcome& outcome, ActionHost& host) {
  if (outcome.open_in_browser && app.video_window) {
    const std::string& url = app.video_window->url;
    if (base::is_http_url(url))
      host.open_address(url);
    else
      base::log_warn("gustline::ui::video_window", "open stream URL failed: could not open {}: not a web address",
                     url);
  }
  // Stays last: an outcome with both flags set still needs the window's address for the browser.
  if (outcome.closed) app.video_window.reset();
}

}  // namespace gustline
