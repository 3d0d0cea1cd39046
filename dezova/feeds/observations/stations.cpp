// Gathering the surface-observation layer's stations, and the personal
// weather station network.

#include "dezova/feeds/observations/stations.hpp"

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"

namespace dezova {
namespace {

namespace sj = station_json;

// Each station costs a fetch of its own, so this holds one call of fetch_pws_observations to 13
// fetches: the list and at most twelve stations.
constexpr std::size_t kPwsStations = 12;
constexpr float kKmhToKnots = 0.539957f;

std::optional<float> stations_narrowed(std::optional<double> v) {
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

}  // namespace

std::optional<float> read_number_field(const base::json::Value* value, std::string_view key) {
  return stations_narrowed(sj::number_member(value, key));
}

// Unreadable text, a missing "location" and a "stationId" that is no array all end in an empty
// list. Elements that are not strings are left out, so ["A", null, "B"] gives A and B. The order
// is kept, which matters because the fetch uses only the first twelve.
std::vector<std::string> parse_pws_station_ids(std::string_view text) {
  const auto doc = sj::parse_value_or_null(text);
  const auto* location = sj::member(&doc, "location");
  const auto* ids = location ? location->array_at("stationId") : nullptr;
  std::vector<std::string> out;
  if (!ids) return out;
  for (const auto& id : *ids)
    if (const auto* s = id.as_string()) out.push_back(*s);
  return out;
}

// Reads only the first report of the reply. Without an id, a latitude or a longitude there is no
// result, as the station could not be named or placed; a missing reading just leaves its own field
// empty.
std::optional<StationObs> parse_pws_observations(std::string_view text) {
  const auto doc = sj::parse_value_or_null(text);
  const auto* list = doc.array_at("observations");
  if (!list || list->empty()) return std::nullopt;
  const base::json::Value* o = &list->front();
  const base::json::Value* metric = sj::member(o, "metric");
  // A "metric" of another type counts as missing, so the reads below get null and leave their
  // fields empty.
  if (metric && !metric->is_object()) metric = nullptr;

  StationObs s;
  s.temperature_c = read_number_field(metric, "temp");
  s.dewpoint_c = read_number_field(metric, "dewpt");
  s.humidity_pct = read_number_field(o, "humidity");
  // A reported humidity wins. The computed one needs both temperature and dew point, so this step
  // has to follow their reads.
  if (!s.humidity_pct && s.temperature_c && s.dewpoint_c)
    s.humidity_pct = relative_humidity_pct(*s.temperature_c, *s.dewpoint_c);
  auto id = sj::text_member(o, "stationID");
  if (!id) return std::nullopt;
  s.station_id = std::move(*id);
  auto hood = sj::text_member(o, "neighborhood");
  // An empty neighborhood counts as none and the id stands in, which is why station_id must be
  // filled before this line.
  s.name = hood && !hood->empty() ? std::move(*hood) : s.station_id;
  const auto lat = sj::number_member(o, "lat"), lon = sj::number_member(o, "lon");
  if (!lat || !lon) return std::nullopt;
  s.lat = *lat;
  s.lon = *lon;
  s.observed_at = sj::rfc3339_seconds(sj::text_member(o, "obsTimeUtc"));
  s.wind_dir_deg = read_number_field(o, "winddir");
  // The reply is in km/h and the field in knots: 36 becomes about 19.4. Converting only a present
  // value keeps calm (0) apart from no reading.
  if (auto v = read_number_field(metric, "windSpeed")) s.wind_kt = *v * kKmhToKnots;
  if (auto v = read_number_field(metric, "windGust")) s.gust_kt = *v * kKmhToKnots;
  s.pressure_hpa = read_number_field(metric, "pressure");
  s.precip_mm_h = read_number_field(metric, "precipRate");
  s.elevation_m = read_number_field(metric, "elev");
  s.source = StationSource::PersonalWeatherStation;
  return s;
}

std::vector<StationObs> fetch_pws_observations(const base::HttpClient& client, double lat, double lon,
                                               const std::string& key) {
  std::vector<StationObs> out;
  FeedRequest near;
  near.url = fmt::format("{}/v3/location/near", service::kWeatherUnderground);
  // Four decimals place the point to about 11 m of latitude.
  near.query = {{"geocode", fmt::format("{},{}", number_text_fixed(lat, 4), number_text_fixed(lon, 4))},
                {"product", "pws"},
                {"format", "json"},
                {"apiKey", key}};
  auto found = fetch_feed_text(client, near);
  if (!found) {
    base::log_warn(kStationsLogTarget, "wu stations near {},{}: {}", base::plain_number(lat),
                   base::plain_number(lon), found.error());
    return out;
  }
  auto ids = parse_pws_station_ids(*found);
  // The size test matters: resize on a shorter list would pad it with empty ids, and the loop
  // would ask for each of them.
  if (ids.size() > kPwsStations) ids.resize(kPwsStations);
  for (const auto& id : ids) {
    FeedRequest one;
    one.url = fmt::format("{}/v2/pws/observations/current", service::kWeatherUnderground);
    one.query = {{"stationId", id}, {"format", "json"}, {"units", "m"}, {"apiKey", key}};
    auto text = fetch_feed_text(client, one);
    if (!text) {
      base::log_warn(kStationsLogTarget, "wu station {}: {}", id, text.error());
      // A failed station costs only itself; the ones already read stay and the loop goes on.
      continue;
    }
    if (auto obs = parse_pws_observations(*text)) out.push_back(std::move(*obs));
  }
  return out;
}

std::vector<StationObs> fetch_station_observations(const base::HttpClient& client, double lat, double lon,
                                                   const std::vector<MetarObs>& metars,
                                                   const std::string& tempest_token,
                                                   const std::string& wu_key,
                                                   const std::string& synoptic_token) {
  auto out = metar_observations_to_stations(metars);
  // Takes the list by value and moves its elements, so their strings are not copied. The insert
  // may reallocate `out`, so hold no reference into it across calls.
  auto append = [&](std::vector<StationObs> more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  if (!tempest_token.empty()) append(fetch_tempest_observations(client, tempest_token));
  if (!wu_key.empty()) append(fetch_pws_observations(client, lat, lon, wu_key));
  if (!synoptic_token.empty()) {
    auto mesonet = fetch_synoptic_observations(client, synoptic_token, lat, lon);
    // The mesonet hands its failure back as a Result, so it is logged here; the Tempest and
    // personal station fetches log their own and return what they have.
    if (mesonet)
      append(std::move(*mesonet));
    else
      base::log_warn(kStationsLogTarget, "synoptic stations near {},{}: {}", base::plain_number(lat),
                     base::plain_number(lon), mesonet.error());
  }
  return out;
}

}  // namespace dezova
