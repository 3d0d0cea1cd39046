/*
 * Runs one picture job from address to finished message: fetch through the cache, then report over
 * an ImageReply. The webcam job may first ask the camera service where the newest still is. Survey
 * photos and webcams answer with either a picture or a reason under the caller's key; placefile
 * icons use their address as the key and send a message only on success.
 */
#include "app/pictures/image_tasks.hpp"

#include <fmt/core.h>

#include "app/tasks/task_errors.hpp"
#include "base/log.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace gustline {
namespace {

constexpr std::string_view kImageTasksLog = "gustline::app";

}  // namespace

// The message goes out before the repaint request, so the frame drawn for that request can find
// it. A reply without a channel or a repaint function skips that step.
void ImageReply::send(std::string key, RgbaImage image) const {
  if (channel) (void)channel->send(ImageMessage{std::move(key), std::move(image), std::nullopt});
  if (repaint) repaint();
}

void ImageReply::fail(std::string key, std::string why) const {
  if (channel) (void)channel->send(ImageMessage{std::move(key), RgbaImage{}, std::move(why)});
  if (repaint) repaint();
}

void run_survey_photo_task(const ImageReply& reply, const base::HttpClient& client, const std::string& url,
                           const std::string& key) {
  auto image = fetch_cached_image(client, url, reply.cache(kFixedPictureMaxAge));
  if (!image) {
    base::log_warn(kImageTasksLog, "survey photo {} failed: {}", url, image.error());
    reply.fail(key, image.error());
    return;
  }
  reply.send(key, std::move(*image));
}

void run_placefile_icon_task(const ImageReply& reply, const base::HttpClient& client,
                             const std::string& url) {
  auto image = fetch_cached_image(client, url, reply.cache(kFixedPictureMaxAge));
  if (!image) {
    // A failed icon is logged with its address; no message goes out and no repaint is asked for.
    log_task_failure("Placefile icons", url + ": " + image.error());
    return;
  }
  reply.send(url, std::move(*image));
}

// An answer that does not parse, lacks the array or has an empty one gives none, as does a first
// element whose address is missing or not http or https. Later elements are not tried.
std::optional<std::string> latest_camera_image_address(std::string_view body) {
  const auto root = dezova::parse_json_value(body);
  const base::json::Value::Array* payload = root ? root->array_at("payload") : nullptr;
  if (!payload || payload->empty()) return std::nullopt;
  const auto uri = payload->front().string_at("imageUri");
  if (!uri) return std::nullopt;
  std::string address(*uri);
  if (!base::is_http_url(address)) return std::nullopt;
  return address;
}

void run_webcam_image_task(const ImageReply& reply, const base::HttpClient& client, const std::string& key,
                           const std::optional<std::string>& url, std::uint64_t camera) {
  std::optional<std::string> address = url;
  // A known address skips the lookup; the camera number is then unused.
  if (!address) {
    dezova::FeedRequest req;
    req.url = fmt::format("{}/cameras/{}/images/last/1", dezova::service::kWeatherCamsApi, camera);
    req.headers = {{"Referer", std::string(dezova::service::kWeatherCamsSite)},
                   {"Accept", "application/json"}};
    auto body = dezova::fetch_feed_text(client, req);
    if (!body) {
      base::log_warn(kImageTasksLog, "webcam {} lookup failed: {}", camera, body.error());
      reply.fail(key, body.error());
      return;
    }
    address = latest_camera_image_address(*body);
    if (!address) {
      base::log_info(kImageTasksLog, "camera {} has no recent image", camera);
      reply.fail(key, "the camera has no recent image");
      return;
    }
  }
  // A still keeps its address while its picture changes: keep it briefly.
  auto image = fetch_cached_image(client, *address, reply.cache(kStillPictureMaxAge));
  if (!image) {
    base::log_warn(kImageTasksLog, "webcam image {} failed: {}", *address, image.error());
    reply.fail(key, image.error());
    return;
  }
  reply.send(key, std::move(*image));
}

}  // namespace gustline
