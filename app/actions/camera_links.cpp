/*
 * Routes a link by its form: an empty one is dropped, a direct stream takes over the app's one
 * video window, and the rest reach the host's opener only as http or https addresses.
 */
#include "app/actions/camera_links.hpp"

#include <fmt/core.h>

#include "app/state/app_ui.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {

std::optional<std::string> open_externally(ActionHost& host, const std::string& target) {
  if (!base::is_http_url(target)) return fmt::format("could not open {}: not a web address", target);
  host.open_address(target);
  return std::nullopt;
}

void open_camera_link(AppUi& app, ActionHost& host, std::string title, std::string url) {
  if (url.empty()) return;
  if (camera_link_is_direct_stream(url)) {
    app.video_window.reset();  // stops the last stream and lets its picture go first
    // Started while `url` is still whole: the next line moves it into the window.
    CameraPlayer player = start_camera_player(url, app.camera_options);
    app.video_window.emplace(VideoWindow{nullptr, std::move(title), std::move(url), std::move(player), 0});
    return;
  }
  if (const auto error = open_externally(host, url)) base::log_warn("gustline::app", "open stream URL failed: {}", *error);
}

}  // namespace gustline
