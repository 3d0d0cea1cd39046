#include "app/tiles/camera_still.hpp"

#include "app/tiles/basemap.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::string_view kCameraStillLog = "gustline::stationlayer";

base::Result<RgbaImage> fetch_still(const base::HttpClient& client, const std::string& url) {
  // Camera hosts, like tile servers, turn away agents that look like scripts.
  auto response = client.get(url, {{"User-Agent", tile_user_agent()}});
  if (!response) return base::fail(std::move(response.error()));
  if (auto status = base::http_status_error(*response, url)) return base::fail(std::move(*status));
  return decode_image(response->body);
}

}  // namespace

void fetch_camera_still(CameraStillJob job) {
  auto image = fetch_still(*job.client, job.url);
  if (!image) {
    // Still addresses may carry a key in their query.
    base::log_warn(kCameraStillLog, "camera still {}: {}", loggable_tile_url(job.url), image.error());
    return;
  }
  job.result_tx->send(CameraStill{std::move(job.url), std::move(*image)});
  if (job.repaint) job.repaint();
}

}  // namespace gustline
