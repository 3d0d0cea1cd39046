#pragma once
// The video window of a direct camera stream: the newest picture at the
// window's width, or a dark placeholder with the player's state before the
// first one, and under it "Open in browser" with the stream's address.

#include <optional>
#include <string>
#include <string_view>

#include "app/cam/camera_player.hpp"
#include "app/ui/windows/feature_details.hpp"

namespace gustline {

struct VideoWindowView {
  std::string title;        // "📹 " and the name, "##" taken out
  std::string window_name;  // the title with an id of "video-window" and the address
  std::optional<std::string> placeholder;  // the state's text until the first picture
  std::string url;
};

// The placeholder's text for a player's state.
std::string video_placeholder_text(const CameraStatus& status);

VideoWindowView video_window_view(std::string_view name, std::string_view url, const CameraStatus& status,
                                  bool has_picture);

struct VideoWindowOutcome {
  bool open_in_browser = false;
  bool closed = false;
  bool operator==(const VideoWindowOutcome&) const = default;
};

// A dark box of the available width and `height` with `text` centred in it,
// where a camera's picture will stand.
void show_camera_placeholder(const std::string& text, float height);

// The window's content in the current window.
VideoWindowOutcome show_video_body(const VideoWindowView& view, const std::optional<DetailPicture>& picture);

}  // namespace gustline
