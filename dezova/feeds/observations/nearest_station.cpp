#include "dezova/feeds/observations/nearest_station.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/exception_words.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/nws_points.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using json = nlohmann::json;

constexpr std::size_t kStationsTried = 3;
constexpr auto kFresh = std::chrono::hours(2);

base::Result<json> nearest_station_parse_reply(const std::string& text) {
  try {
    return dezova::parse_json(text);
  } catch (const json::exception& e) {
    return base::fail(base::exception_words(e));
  }
}

// "temperature": {"value": 20.5, ...}; a number in any JSON form.
std::optional<float> quantity(const json& props, const char* key) {
  const auto it = props.find(key);
  if (it == props.end() || !it->is_object()) return std::nullopt;
  const auto v = it->find("value");
  if (v == it->end() || !v->is_number()) return std::nullopt;
  return v->get<float>();
}

NwsObservation observation_of(const json& props) {
  NwsObservation o;
  if (!props.is_object()) return o;
  if (auto t = props.find("timestamp"); t != props.end() && t->is_string()) {
    if (auto parsed = base::parse_rfc3339(t->get<std::string>())) o.timestamp = *parsed;
  }
  o.temperature = quantity(props, "temperature");
  o.dewpoint = quantity(props, "dewpoint");
  o.relative_humidity = quantity(props, "relativeHumidity");
  o.wind_speed = quantity(props, "windSpeed");
  o.wind_gust = quantity(props, "windGust");
  o.wind_direction = quantity(props, "windDirection");
  o.barometric_pressure = quantity(props, "barometricPressure");
  o.sea_level_pressure = quantity(props, "seaLevelPressure");
  return o;
}

std::vector<NwsObservation> observations_of(const json& doc) {
  std::vector<NwsObservation> out;
  const auto features = doc.is_object() ? doc.find("features") : doc.end();
  if (!doc.is_object() || features == doc.end() || !features->is_array()) return out;
  for (const auto& f : *features) {
    if (!f.is_object()) continue;
    const auto props = f.find("properties");
    if (props == f.end()) continue;
    out.push_back(observation_of(*props));
  }
  return out;
}

}  // namespace

std::vector<NwsObservation> read_nws_observations(std::string_view geojson_text) {
  auto doc = nearest_station_parse_reply(std::string(geojson_text));
  return doc ? observations_of(*doc) : std::vector<NwsObservation>{};
}

base::Result<NwsStationObservations> fetch_nearest_station_observation(const base::HttpClient& client,
                                                                       double lat, double lon,
                                                                       const base::Clock& clock,
                                                                       NwsPointLookup* points) {
  auto point_text = points ? points->text(client, lat, lon) : fetch_nws_text(client, nws_points_url(lat, lon));
  if (!point_text) return base::fail(point_text.error());
  auto point = nearest_station_parse_reply(*point_text);
  if (!point) return base::fail(point.error());
  // A reply of another shape (an array, say) names no stations; it must not throw.
  const json* stations_link = json_at_pointer(*point, "/properties/observationStations");
  if (!stations_link || !stations_link->is_string())
    return base::fail("no observation stations for this point");
  const auto stations_url = stations_link->get<std::string>();
  if (!is_nws_api_url(stations_url))
    return base::fail(fmt::format("the point's station list is not on {}: {}", service::kNwsApi,
                                  stations_url.substr(0, stations_url.find_first_of("?#"))));

  auto list_text = fetch_nws_text(client, stations_url);
  if (!list_text) return base::fail(list_text.error());
  auto list = nearest_station_parse_reply(*list_text);
  if (!list) return base::fail(list.error());
  if (!list->is_object() || !list->contains("features") || !(*list)["features"].is_array())
    return base::fail("no nearby station");
  std::vector<NwsStationObservations> stations;
  for (const auto& f : (*list)["features"]) {
    if (stations.size() == kStationsTried) break;
    if (!f.is_object() || !f.contains("properties") || !f["properties"].is_object()) continue;
    const auto& props = f["properties"];
    const auto id = props.find("stationIdentifier");
    if (id == props.end() || !id->is_string()) continue;
    NwsStationObservations s;
    s.station_id = id->get<std::string>();
    if (auto name = props.find("name"); name != props.end() && name->is_string())
      s.name = name->get<std::string>();
    stations.push_back(std::move(s));
  }
  if (stations.empty()) return base::fail("no nearby station");

  const auto cutoff = clock.now() - kFresh;
  std::optional<std::string> remembered;
  std::optional<NwsStationObservations> fallback;
  auto first_time = [](const NwsStationObservations& s) {
    return s.observations.empty() ? std::nullopt : s.observations.front().timestamp;
  };
  for (auto& station : stations) {
    // The identifier came from a reply: it goes into the path as one segment.
    auto text = fetch_nws_text(client, fmt::format("{}/stations/{}/observations?limit=72", service::kNwsApi,
                                                   base::form_encode(station.station_id)));
    if (!text) {
      remembered = text.error();
      continue;
    }
    auto doc = nearest_station_parse_reply(*text);
    if (!doc) return base::fail(doc.error());
    station.observations = observations_of(*doc);
    const auto t = first_time(station);
    if (t && *t >= cutoff) return std::move(station);
    if (!fallback) {
      fallback = std::move(station);
    } else {
      const auto held = first_time(*fallback);
      if (!held || (t && *t > *held)) fallback = std::move(station);
    }
  }
  if (fallback) return std::move(*fallback);
  return base::fail(*remembered);
}

}  // namespace dezova
