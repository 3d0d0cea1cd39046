#pragma once
// What the video window of a direct camera stream shows: its title from the
// stream's name, the player's state in the picture's place until the first
// picture, and the stream's address. The window's content is the record's
// `video_window` (app/state/camera_views.hpp), whose player decodes on its
// own thread.

#include <optional>
#include <string>
#include <string_view>

#include "app/cam/camera_player.hpp"
#include "app/ui/widgets/card_picture.hpp"

namespace gustline {

struct AppUi;

inline constexpr float kVideoWindowWidth = 480;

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


// The window of the record's video stream: its texts and the picture its
// intake last took (none before the first).
struct VideoWindowFrame {
  VideoWindowView view;
  std::optional<DetailPicture> picture;
};
// None while the record holds no video window.
std::optional<VideoWindowFrame> video_window_frame(const AppUi& ui);

}  // namespace gustline
