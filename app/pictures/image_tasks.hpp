#pragma once
// The picture tasks of the map pane and the frame: a survey photo, a camera
// still (looked up by camera number when no address is known) and a
// placefile icon, each fetched through the picture cache and sent back to
// the frame over the image channel. Each blocks; spawn it on the runtime.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/image/image.hpp"
#include "app/pictures/image_cache.hpp"
#include "base/channel.hpp"
#include "base/http.hpp"

namespace gustline {

struct ImageMessage {
  std::string key;
  RgbaImage image;  // premultiplied alpha
  // Why no picture comes for the key (the image is then empty).
  std::optional<std::string> failure = std::nullopt;
};

using ImageChannel = base::Channel<ImageMessage>;

// The sending end and the window's repaint request.
struct ImageReply {
  std::shared_ptr<ImageChannel> channel;
  std::function<void()> repaint;
  std::function<PictureCache(std::chrono::seconds max_age)> cache = [](std::chrono::seconds max_age) {
    return PictureCache{default_picture_cache_folder(), max_age};
  };

  // Sends (a closed channel drops it), then asks for a repaint.
  void send(std::string key, RgbaImage image) const;
  // Sends the reason the key's picture will not come, then asks for a repaint.
  void fail(std::string key, std::string why) const;
};

void run_survey_photo_task(const ImageReply& reply, const base::HttpClient& client, const std::string& url,
                           const std::string& key);
void run_placefile_icon_task(const ImageReply& reply, const base::HttpClient& client, const std::string& url);
void run_webcam_image_task(const ImageReply& reply, const base::HttpClient& client, const std::string& key,
                           const std::optional<std::string>& url, std::uint64_t camera);

// The address of a camera's newest still in the camera service's answer:
// "imageUri" of the first element of "payload", when it is a web address.
std::optional<std::string> latest_camera_image_address(std::string_view body);

}  // namespace gustline
