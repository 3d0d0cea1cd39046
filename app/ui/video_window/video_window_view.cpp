/*
 * Builds the video window's texts and picture from the app record and a snapshot of the player's
 * state.
 */
#include "app/ui/video_window/video_window_view.hpp"

#include "app/state/app_ui.hpp"
#include "app/ui/widgets/card_picture.hpp"

namespace gustline {

std::string video_placeholder_text(const CameraStatus& status) {
  switch (status.state) {
    case CameraState::Offline:
      return "Stream offline: " + status.text;
    case CameraState::DecoderMissing:
      return "This stream is HLS — install ffmpeg to watch it here";
    // Every other state reads as connecting, since video_window_view asks for this text only while
    // there is no picture.
    default:
      return "Connecting…";
  }
}

VideoWindowView video_window_view(std::string_view name, std::string_view url, const CameraStatus& status,
                                  bool has_picture) {
  VideoWindowView v;
  v.title = "📹 " + strip_label_ids(name);
  // ImGui takes the id from "###" on, so the window stays the same one when its title changes.
  v.window_name = v.title + "###video-window" + std::string(url);
  if (!has_picture) v.placeholder = video_placeholder_text(status);
  v.url = std::string(url);
  return v;
}


std::optional<VideoWindowFrame> video_window_frame(const AppUi& ui) {
  if (!ui.video_window) return std::nullopt;
  const VideoWindow& video = *ui.video_window;
  VideoWindowFrame out{
      video_window_view(video.name, video.url, camera_status_snapshot(video.player), video.texture != nullptr), {}};
  // The same test as for has_picture above: the placeholder is set exactly when the picture stays
  // empty.
  if (video.texture)
    out.picture = DetailPicture{video.texture->handle.id(), static_cast<float>(video.texture->width),
                                static_cast<float>(video.texture->height)};
  return out;
}

}  // namespace gustline
