// The Synoptic mesonet's latest readings around a point. The request asks for
// Celsius, knots and millibars, so only the elevation (feet) is converted.

#include <fmt/core.h>

#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/observations/stations.hpp"

namespace dezova {
namespace {

namespace sj = station_json;
constexpr double kFeetToMetres = 0.3048;

}  // namespace

// Each variable's reading is an object under the name plus "_value_1": "air_temp" is looked up as
// "air_temp_value_1", and {"value": 21.4} there gives 21.4. A null `observations`, an entry that
// is no object, or a value that is neither number nor decimal text gives nothing.
std::optional<float> read_synoptic_value(const base::json::Value* observations, std::string_view variable) {
  const auto* m = sj::member(observations, std::string(variable) + "_value_1");
  if (!m || !m->is_object()) return std::nullopt;
  const auto v = sj::number_or_text(sj::member(m, "value"));
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

// Id, latitude and longitude are required, the readings are not. `obs` may stay null to the end,
// since the lookups pass null on as an absent value.
std::optional<StationObs> read_synoptic_station(const base::json::Value& e) {
  if (!e.is_object()) return std::nullopt;
  const base::json::Value* obs = sj::member(&e, "OBSERVATIONS");
  StationObs s;
  s.temperature_c = read_synoptic_value(obs, "air_temp");
  s.dewpoint_c = read_synoptic_value(obs, "dew_point_temperature");
  // The station is dated by its temperature entry, or by its wind speed when it has no such entry.
  // The choice rests on the entry being there, not on its date: a temperature entry with an
  // unreadable "date_time" leaves observed_at empty.
  const auto* stamped = sj::member(obs, "air_temp_value_1");
  if (!stamped) stamped = sj::member(obs, "wind_speed_value_1");
  s.observed_at = sj::rfc3339_seconds(sj::text_member(stamped, "date_time"));
  auto id = sj::text_member(&e, "STID");
  if (!id) return std::nullopt;
  s.station_id = std::move(*id);
  auto name = sj::text_member(&e, "NAME");
  s.name = name && !name->empty() ? std::move(*name) : s.station_id;
  // Coordinates and elevation are accepted as numbers or as text, so "40.71" works like 40.71.
  const auto lat = sj::number_or_text(sj::member(&e, "LATITUDE"));
  const auto lon = sj::number_or_text(sj::member(&e, "LONGITUDE"));
  if (!lat || !lon) return std::nullopt;
  s.lat = *lat;
  s.lon = *lon;
  s.humidity_pct = read_synoptic_value(obs, "relative_humidity");
  if (!s.humidity_pct && s.temperature_c && s.dewpoint_c)
    s.humidity_pct = relative_humidity_pct(*s.temperature_c, *s.dewpoint_c);
  s.wind_dir_deg = read_synoptic_value(obs, "wind_direction");
  s.wind_kt = read_synoptic_value(obs, "wind_speed");
  s.gust_kt = read_synoptic_value(obs, "wind_gust");
  s.pressure_hpa = read_synoptic_value(obs, "sea_level_pressure");
  if (!s.pressure_hpa) s.pressure_hpa = read_synoptic_value(obs, "pressure");
  // Multiplied as double and narrowed afterwards: 5280 feet give about 1609 m.
  if (auto ft = sj::number_or_text(sj::member(&e, "ELEVATION")))
    s.elevation_m = static_cast<float>(*ft * kFeetToMetres);
  s.source = StationSource::Mesonet;
  return s;
}

// Unreadable text or a missing "STATION" array gives an empty list, which the fetch below returns
// as a success, just like an area without stations. An unusable station is dropped alone.
std::vector<StationObs> parse_synoptic_observations(std::string_view text) {
  const auto doc = sj::parse_value_or_null(text);
  const auto* stations = doc.array_at("STATION");
  std::vector<StationObs> out;
  if (!stations) return out;
  for (const auto& e : *stations)
    if (auto s = read_synoptic_station(e)) out.push_back(std::move(*s));
  return out;
}

base::Result<std::vector<StationObs>> fetch_synoptic_observations(const base::HttpClient& client,
                                                                  const std::string& token, double lat,
                                                                  double lon, int radius, int limit) {
  // Refused before a request is built, so an empty token costs no network traffic.
  if (token.empty()) return base::fail("no Synoptic token");
  FeedRequest r;
  r.url = fmt::format("{}/v2/stations/latest", service::kSynoptic);
  // The radius entry joins point and distance, as in "40.7128,-74.0060,60". The units entry must
  // stay in step with read_synoptic_station, which stores temperature, wind and pressure
  // unconverted (one millibar is one hectopascal); with other units the numbers would land in
  // wind_kt and pressure_hpa at the wrong scale.
  r.query = {
      {"token", token},
      {"radius", fmt::format("{},{},{}", number_text_fixed(lat, 4), number_text_fixed(lon, 4), radius)},
      {"within", "30"},
      {"status", "active"},
      {"limit", std::to_string(limit)},
      {"vars",
       "air_temp,dew_point_temperature,relative_humidity,wind_speed,wind_direction,wind_gust,"
       "sea_level_pressure"},
      {"units", "metric,speed|kts,pres|mb"}};
  auto text = fetch_feed_text(client, r);
  if (!text) return base::fail(text.error());
  return parse_synoptic_observations(*text);
}

}  // namespace dezova
