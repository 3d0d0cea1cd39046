#pragma once
// The video window's content: the newest picture at the window's width, or a
// dark placeholder with the player's state before the first one, and under it
// "Open in browser" with the stream's address.

#include <optional>
#include <string>

#include "app/ui/video_window/video_window_view.hpp"
#include "app/ui/widgets/card_picture.hpp"

namespace gustline {

struct VideoWindowOutcome {
  bool open_in_browser = false;
  bool closed = false;
  bool operator==(const VideoWindowOutcome&) const = default;
};

// The window's content in the current window.
VideoWindowOutcome show_video_body(const VideoWindowView& view, const std::optional<DetailPicture>& picture);

struct DrawerState;
// The video window, a page of the side drawer; none while another page
// stands on it and nothing was closed. Its close comes back as `closed`.
std::optional<VideoWindowOutcome> draw_video_window(const VideoWindowFrame& frame, DrawerState& drawer);

}  // namespace gustline
