// Road cameras of the state transport department: one status file per
// district, read for the cameras inside a box.

#include <array>

#include <fmt/core.h>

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

using base::json::Value;
using station_json::member;

// The label names the district in log lines and begins the ids of its cameras; the path is
// appended to the service address.
struct District {
  std::string_view label;
  std::string_view path;
};

// Requests go out in this order and the cameras are returned in it. Changing a label also changes
// the ids built from it.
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

// Returns an owned string, empty when the member is missing.
std::string trimmed_text(const Value& object, std::string_view key) {
  return std::string(trim_whitespace(object.string_at(key).value_or("")));
}

// The coordinate is read from a text member and trimmed before parsing, so " 34.05 " gives 34.05.
// A null location or a missing member gives nullopt.
std::optional<double> dotcams_coordinate(const Value* location, std::string_view key) {
  const auto text = location ? location->string_at(key) : std::nullopt;
  if (!text) return std::nullopt;
  return base::parse_f64(trim_whitespace(*text));
}

// The feed's addresses must be web addresses proper: "http" alone as a prefix
// would let "httpx:" or "http-foo" through.
std::optional<std::string> camera_address(const Value* object, std::string_view key) {
  auto url = json_http_url_field(object, key);
  if (!url || !base::is_http_url(*url)) return std::nullopt;
  return url;
}

}  // namespace

// Builds the cameras of one district file. Unreadable text or a missing "data" array gives an
// empty list, and an entry without its "cctv" or "location" object is skipped by itself.
std::vector<TrafficCamera> read_dot_cameras(std::string_view text, std::string_view label) {
  std::vector<TrafficCamera> out;
  const Value root = station_json::parse_value_or_null(text);
  const auto* data = root.array_at("data");
  if (!data) return out;
  for (const Value& e : *data) {
    const Value* cctv = e.object_at("cctv");
    if (!cctv) continue;
    // Compared as text: only the word "false" removes a camera, and one without the member is
    // kept.
    if (cctv->string_at("inService") == "false") continue;
    const Value* location = cctv->object_at("location");
    if (!location) continue;
    const auto lat = dotcams_coordinate(location, "latitude");
    const auto lon = dotcams_coordinate(location, "longitude");
    // The pair 0, 0 is taken as a position that was not filled in. A single zero does not drop the
    // camera.
    if (!lat || !lon || (*lat == 0 && *lon == 0)) continue;
    const Value* image = member(cctv, "imageData");
    TrafficCamera c;
    c.id = fmt::format("{}:{}", label, trimmed_text(*cctv, "index"));
    c.source = std::string(label);
    c.location_name = trimmed_text(*location, "locationName");
    c.nearby_place = trimmed_text(*location, "nearbyPlace");
    // Both addresses are optional; a camera with neither is still listed with its place and
    // position.
    c.stream_url = camera_address(image, "streamingVideoURL");
    c.image_url = camera_address(member(image, "static"), "currentImageURL");
    c.lat = *lat;
    c.lon = *lon;
    out.push_back(std::move(c));
  }
  return out;
}

// Asks the districts one after another, since the files cover a whole district and take no box.
// The box is applied here, after reading.
std::vector<TrafficCamera> fetch_dot_cameras(const base::HttpClient& client, double west, double south,
                                             double east, double north) {
  std::vector<TrafficCamera> out;
  // Coarse rectangle around the state that saves twelve requests when the box lies outside it. For
  // example, a box whose southern edge is at 43 returns at once. Overlapping the rectangle does
  // not mean a camera will be found.
  if (south > 42.5 || west > -113.5 || east < -125.0 || north < 32.0) return out;
  for (const auto& d : kDistricts) {
    FeedRequest req;
    req.url = std::string(service::kRoadCameras) + std::string(d.path);
    auto body = fetch_feed_text(client, req);
    if (body) {
      // Turns a web page reply into a failed result, so that it takes the same log-and-skip path
      // below as a failed request.
      if (auto html = refuse_html_page(*body, d.label); !html) body = base::fail(html.error());
    }
    if (!body) {
      base::log_warn(kDotcamsLogTarget, "{} cameras: {}", d.label, body.error());
      continue;
    }
    // Edges count as inside. The comparison expects west <= east and south <= north; with either
    // pair reversed no camera matches.
    for (auto& c : read_dot_cameras(*body, d.label))
      if (c.lon >= west && c.lon <= east && c.lat >= south && c.lat <= north) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace dezova
