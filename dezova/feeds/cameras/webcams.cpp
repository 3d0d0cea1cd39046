// Aviation weather cameras and the public webcam directory.

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// A missing member and a value that holds no boolean both count as false.
bool is_true(const Value* v) {
  return v && v->boolean().value_or(false);
}

// Returns a copy of the text, or nullopt when the value is null, is not a string or is not an http
// or https address.
std::optional<std::string> web_address(const Value* value) {
  const std::string* s = value ? value->as_string() : nullptr;
  if (!s || !base::is_http_url(*s)) return std::nullopt;
  return *s;
}

// A camera without a readable id is dropped. Missing name and direction become empty text, while a
// missing bearing stays unset, so it is not mistaken for 0 degrees.
std::optional<Webcam> read_faa_camera(const Value& c) {
  const auto id = json_uint64(member(&c, "cameraId"));
  if (!c.is_object() || !id) return std::nullopt;
  Webcam w;
  w.id = *id;
  w.name = c.string_at("cameraName").value_or("");
  w.direction = c.string_at("cameraDirection").value_or("");
  if (const auto b = c.number_at("cameraBearing")) w.bearing = static_cast<float>(*b);
  // Maintenance is folded into the same flag, so callers see one state for both causes.
  w.out_of_order = is_true(member(&c, "cameraOutOfOrder")) || is_true(member(&c, "cameraInMaintenance"));
  return w;
}

}  // namespace

// Collects the usable sites with their cameras. A reply without a "payload" array gives an empty
// list; sites are dropped when they lack a position, are inactive or under maintenance, or end up
// with no camera.
std::vector<WebcamSite> read_faa_weathercams(std::string_view text) {
  std::vector<WebcamSite> out;
  const Value root = station_json::parse_value_or_null(text);
  const auto* payload = root.array_at("payload");
  if (!payload) return out;
  for (const Value& s : *payload) {
    const auto lat = s.number_at("latitude");
    const auto lon = s.number_at("longitude");
    if (!lat || !lon) continue;
    // Compares an optional with false, so only an explicit false drops the site; a missing flag
    // lets it through.
    if (s.boolean_at("siteActive") == false) continue;
    // Maintenance of a site removes it whole, whereas maintenance of a single camera merely marks
    // that camera.
    if (is_true(member(&s, "siteInMaintenance"))) continue;
    const auto* cameras = s.array_at("cameras");
    if (!cameras) continue;
    WebcamSite site;
    for (const Value& c : *cameras)
      if (auto cam = read_faa_camera(c)) site.cameras.push_back(std::move(*cam));
    // Upholds the rule that a site's camera list holds at least one entry, also when the array was
    // present but none of its cameras could be read.
    if (site.cameras.empty()) continue;
    // A missing id becomes 0, so 0 does not identify a site.
    site.id = json_uint64(member(&s, "siteId")).value_or(0);
    site.name = s.string_at("siteName").value_or("");
    site.identifier = s.string_at("siteIdentifier").value_or("");
    site.icao = s.string_at("icao").value_or("");
    site.region = s.string_at("state").value_or("");
    site.lat = *lat;
    site.lon = *lon;
    out.push_back(std::move(site));
  }
  return out;
}

// The service takes two corners, south-west and then north-east, each with latitude first:
// "30,-100|40,-90". The parameters arrive in a different order, west before south.
base::Result<std::vector<WebcamSite>> fetch_faa_weathercams(const base::HttpClient& client, double west,
                                                            double south, double east, double north) {
  FeedRequest req;
  req.url = std::string(service::kWeatherCamsApi) + "/sites";
  req.query = {{"zoom", "10"},
               {"bounds", fmt::format("{},{}|{},{}", number_text(south), number_text(west),
                                      number_text(north), number_text(east))}};
  req.headers = {{"Referer", std::string(service::kWeatherCamsSite)}, {"Accept", "application/json"}};
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  if (auto html = refuse_html_page(*body, "the weather camera service"); !html)
    return base::fail(html.error());
  return read_faa_weathercams(*body);
}

// Turns a directory entry into a site holding a single camera, with the same id on both. Entries
// without a location object or either coordinate are skipped.
std::vector<WebcamSite> parse_webcam_directory(std::string_view bytes) {
  std::vector<WebcamSite> out;
  const Value root = station_json::parse_value_or_null(bytes);
  const auto* webcams = root.array_at("webcams");
  if (!webcams) return out;
  for (const Value& e : *webcams) {
    const Value* location = member(&e, "location");
    if (!location || !location->is_object()) continue;
    const auto lat = location->number_at("latitude");
    const auto lon = location->number_at("longitude");
    if (!lat || !lon) continue;
    const std::uint64_t id = json_uint64(member(&e, "webcamId")).value_or(0);
    const std::string title(e.string_at("title").value_or(""));
    WebcamSite site;
    // An untitled entry with id 42 is shown as "Webcam 42". The camera's own name below keeps the
    // plain title and stays empty in that case.
    site.name = title.empty() ? fmt::format("Webcam {}", id) : title;
    site.region = location->string_at("country").value_or("");
    site.link = web_address(member(member(&e, "urls"), "detail"));
    site.id = id;
    site.lat = *lat;
    site.lon = *lon;
    Webcam cam;
    cam.name = title;
    cam.id = id;
    const Value* current = member(member(&e, "images"), "current");
    // Tries the image sizes in order of preference. The first key holding a string settles the
    // choice, even when web_address then refuses it; a missing or non-string member moves on to
    // the next key.
    for (const char* key : {"preview", "thumbnail", "icon"}) {
      const Value* v = member(current, key);
      if (v && v->is_string()) {
        cam.image_url = web_address(v);
        break;
      }
    }
    const auto status = e.string_at("status");
    // A missing status counts as working. Otherwise anything but "active", in upper or lower case,
    // marks the camera as out of order.
    cam.out_of_order = status && !base::ascii_iequals(*status, "active");
    site.cameras.push_back(std::move(cam));
    out.push_back(std::move(site));
  }
  return out;
}

// The box goes out as north, east, south, west, for example "40,-90,30,-100", which differs from
// the order the aviation services take. The request asks for at most 50 entries, the most popular
// first.
base::Result<std::vector<WebcamSite>> fetch_windy_webcams(const base::HttpClient& client,
                                                          std::string_view key, double west, double south,
                                                          double east, double north) {
  // Checked ahead of building the request, so nothing is sent without a key.
  if (key.empty()) return base::fail("no Windy API key");
  FeedRequest req;
  req.url = std::string(service::kWebcamDirectory) + "/webcams/api/v3/webcams";
  req.query = {{"bbox", fmt::format("{},{},{},{}", number_text(north), number_text(east), number_text(south),
                                    number_text(west))},
               {"include", "images,location,urls"},
               {"limit", "50"},
               {"sortKey", "popularity"},
               {"sortDirection", "desc"}};
  req.headers = {{"x-windy-api-key", std::string(key)}, {"Accept", "application/json"}};
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  if (auto html = refuse_html_page(*body, "the webcam directory"); !html) return base::fail(html.error());
  return parse_webcam_directory(*body);
}

// A failure of the first source leaves its part empty and the second is still asked.
// `report_failure` is called without a null check, so the caller must pass a function.
std::vector<WebcamSite> fetch_webcam_layer(const base::HttpClient& client, std::string_view windy_key,
                                           double west, double south, double east, double north,
                                           SourceFailure report_failure) {
  std::vector<WebcamSite> out;
  if (auto faa = fetch_faa_weathercams(client, west, south, east, north))
    out = std::move(*faa);
  else
    report_failure("FAA webcams", faa.error());
  // Having no key is a normal setting here. Returning early keeps the missing-key error of
  // fetch_windy_webcams from being reported as a failure.
  if (windy_key.empty()) return out;
  auto directory = fetch_windy_webcams(client, windy_key, west, south, east, north);
  if (!directory) {
    report_failure("Windy webcams", directory.error());
    return out;
  }
  // Appended after the aviation cameras; sites found in both sources are not merged.
  for (auto& s : *directory) out.push_back(std::move(s));
  return out;
}

}  // namespace dezova
