// Road cameras of the state transport department: one status file per
// district, read for the cameras inside a box.

#include <array>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"
#include "dezova/feeds/text_helpers.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

using nlohmann::json;
using station_json::member;

struct District {
  std::string_view label;
  std::string_view path;
};

constexpr std::array<District, 12> kDistricts{{
    {"Caltrans D1", "/data/d1/cctv/cctvStatusD01.json"},
    {"Caltrans D2", "/data/d2/cctv/cctvStatusD02.json"},
    {"Caltrans D3", "/data/d3/cctv/cctvStatusD03.json"},
    {"Caltrans D4", "/data/d4/cctv/cctvStatusD04.json"},
    {"Caltrans D5", "/data/d5/cctv/cctvStatusD05.json"},
    {"Caltrans D6", "/data/d6/cctv/cctvStatusD06.json"},
    {"Caltrans D7", "/data/d7/cctv/cctvStatusD07.json"},
    {"Caltrans D8", "/data/d8/cctv/cctvStatusD08.json"},
    {"Caltrans D9", "/data/d9/cctv/cctvStatusD09.json"},
    {"Caltrans D10", "/data/d10/cctv/cctvStatusD10.json"},
    {"Caltrans D11", "/data/d11/cctv/cctvStatusD11.json"},
    {"Caltrans D12", "/data/d12/cctv/cctvStatusD12.json"},
}};

std::string trimmed_text(const json* object, std::string_view key) {
  return std::string(trim_whitespace(json_text_or_empty(member(object, key))));
}

std::optional<double> dotcams_coordinate(const json* location, std::string_view key) {
  const json* v = member(location, key);
  if (!v || !v->is_string()) return std::nullopt;
  return base::parse_f64(trim_whitespace(v->get_ref<const std::string&>()));
}

// The feed's addresses must be web addresses proper: "http" alone as a prefix
// would let "httpx:" or "http-foo" through.
std::optional<std::string> camera_address(const json* object, std::string_view key) {
  auto url = json_http_url_field(object, key);
  if (!url || !base::is_http_url(*url)) return std::nullopt;
  return url;
}

}  // namespace

std::vector<TrafficCamera> read_dot_cameras(std::string_view text, std::string_view label) {
  std::vector<TrafficCamera> out;
  const json root = station_json::parse_or_null(text);
  const json* data = member(&root, "data");
  if (!data || !data->is_array()) return out;
  for (const json& e : *data) {
    const json* cctv = member(&e, "cctv");
    if (!cctv || !cctv->is_object()) continue;
    const json* in_service = member(cctv, "inService");
    if (in_service && in_service->is_string() && in_service->get_ref<const std::string&>() == "false")
      continue;
    const json* location = member(cctv, "location");
    if (!location || !location->is_object()) continue;
    const auto lat = dotcams_coordinate(location, "latitude");
    const auto lon = dotcams_coordinate(location, "longitude");
    if (!lat || !lon || (*lat == 0 && *lon == 0)) continue;
    const json* image = member(cctv, "imageData");
    TrafficCamera c;
    c.id = fmt::format("{}:{}", label, trimmed_text(cctv, "index"));
    c.source = std::string(label);
    c.location_name = trimmed_text(location, "locationName");
    c.nearby_place = trimmed_text(location, "nearbyPlace");
    c.stream_url = camera_address(image, "streamingVideoURL");
    c.image_url = camera_address(member(image, "static"), "currentImageURL");
    c.lat = *lat;
    c.lon = *lon;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<TrafficCamera> fetch_dot_cameras(const base::HttpClient& client, double west, double south,
                                             double east, double north) {
  std::vector<TrafficCamera> out;
  if (south > 42.5 || west > -113.5 || east < -125.0 || north < 32.0) return out;
  for (const auto& d : kDistricts) {
    FeedRequest req;
    req.url = std::string(service::kRoadCameras) + std::string(d.path);
    auto body = fetch_feed_text(client, req);
    if (body) {
      if (auto html = refuse_html_page(*body, d.label); !html) body = base::fail(html.error());
    }
    if (!body) {
      base::log_warn(kDotcamsLogTarget, "{} cameras: {}", d.label, body.error());
      continue;
    }
    for (auto& c : read_dot_cameras(*body, d.label))
      if (c.lon >= west && c.lon <= east && c.lat >= south && c.lat <= north) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace dezova
