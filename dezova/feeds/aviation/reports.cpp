// METAR reports and terminal forecasts of the aviation weather data service.

#include <fmt/core.h>

#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// Keeps a missing reading apart from a reading of 0, and narrows the value to float.
std::optional<float> float_member(const Value& object, std::string_view key) {
  const auto v = object.number_at(key);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

// The order is south, west, north, east: a box from 30 to 40 north and 100 to 90 west gives
// "30,-100,40,-90". Swapping values here would ask for another area.
std::string aviation_bbox_text(const LatLonBox& box) {
  return fmt::format("{},{},{},{}", number_text(box.south), number_text(box.west), number_text(box.north),
                     number_text(box.east));
}

// Common request path of the METAR, forecast, pilot report and hazard fetchers. `path` is joined
// directly to the service address, so it has to bring its leading slash.
base::Result<std::string> fetch_aviation_data(const base::HttpClient& client, std::string_view path,
                                              base::HttpHeaders query) {
  FeedRequest req;
  req.url = std::string(service::kAviationWeather) + std::string(path);
  req.query = std::move(query);
  auto body = fetch_feed_text(client, req);
  if (!body) return body;
  // Turns a web page sent in place of data into an error. Without this, read_metar_reports and
  // read_taf_reports would take it for an empty result, since they report no parse failures.
  if (auto html = refuse_html_page(*body, "the aviation weather service"); !html)
    return base::fail(html.error());
  return body;
}

// Has no way to report an error: text that does not parse and a root that is not an array both
// give an empty list, the same as a reply with no stations.
std::vector<MetarObs> read_metar_reports(std::string_view text) {
  std::vector<MetarObs> out;
  const Value root = station_json::parse_value_or_null(text);
  const auto* reports = root.as_array();
  if (!reports) return out;
  for (const Value& e : *reports) {
    if (const auto* o = e.as_object(); !o || o->empty()) continue;
    const auto lat = e.number_at("lat");
    const auto lon = e.number_at("lon");
    // A position is the one requirement; the other fields may be missing.
    if (!lat || !lon) continue;
    MetarObs m;
    m.obs_time = e.integer_at("obsTime");
    m.station = e.string_at("icaoId").value_or("");
    m.name = e.string_at("name").value_or("");
    m.flight_category = e.string_at("fltCat").value_or("");
    m.raw_text = e.string_at("rawOb").value_or("");
    m.temperature = float_member(e, "temp");
    m.dewpoint = float_member(e, "dewp");
    m.wind_dir = float_member(e, "wdir");
    m.wind_gust = float_member(e, "wgst");
    m.altimeter = float_member(e, "altim");
    m.elevation = float_member(e, "elev");
    m.lat = *lat;
    m.lon = *lon;
    // Unlike the other readings, a missing wind speed becomes 0, so it cannot be told apart from
    // calm.
    m.wind_speed = float_member(e, "wspd").value_or(0.0f);
    out.push_back(std::move(m));
    // The limit applies to accepted reports, as the check follows the push.
    if (out.size() == kMaxMetarReports) break;
  }
  return out;
}

base::Result<std::vector<MetarObs>> fetch_metar_reports(const base::HttpClient& client,
                                                        const LatLonBox& box) {
  auto body =
      fetch_aviation_data(client, "/api/data/metar", {{"bbox", aviation_bbox_text(box)}, {"format", "json"}});
  if (!body) return base::fail(body.error());
  return read_metar_reports(*body);
}

std::vector<MetarObs> clone_metar_obs(const std::vector<MetarObs>& reports) {
  return reports;
}

// Reserves once for the combined size, then moves. `source` ends up empty and must not be the same
// vector as `target`.
void append_metar_obs(std::vector<MetarObs>& target, std::vector<MetarObs>&& source) {
  target.reserve(target.size() + source.size());
  for (auto& m : source) target.push_back(std::move(m));
  source.clear();
}

// Keeps one raw forecast per station, keyed by its identifier. Entries lacking the station or the
// text are skipped, and unreadable input gives an empty map.
TafMap read_taf_reports(std::string_view text) {
  TafMap out;
  const Value root = station_json::parse_value_or_null(text);
  const auto* forecasts = root.as_array();
  if (!forecasts) return out;
  for (const Value& e : *forecasts) {
    if (!e.is_object()) continue;
    const std::string station(e.string_at("icaoId").value_or(""));
    const std::string raw(e.string_at("rawTAF").value_or(""));
    if (station.empty() || raw.empty()) continue;
    // A forecast marked as not the most recent only fills a gap.
    const auto most_recent = e.integer_at("mostRecent");
    // An explicit 0 is needed to yield; a missing flag counts as current. For one station, an
    // entry flagged 0 and one flagged 1 therefore end with the latter in either order.
    if (most_recent == 0 && out.contains(station)) continue;
    // Among entries not marked as older, the last one in the reply replaces the earlier ones.
    out.insert_or_assign(station, raw);
  }
  return out;
}

base::Result<TafMap> fetch_taf_reports(const base::HttpClient& client, const LatLonBox& box) {
  auto body =
      fetch_aviation_data(client, "/api/data/taf", {{"bbox", aviation_bbox_text(box)}, {"format", "json"}});
  if (!body) return base::fail(body.error());
  return read_taf_reports(*body);
}

}  // namespace dezova
