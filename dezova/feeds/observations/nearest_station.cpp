/*
 * Finds the weather at a point by following the weather service's replies: the point names a
 * station list, the list names stations, and each station gives its observations. Stations are
 * tried in list order, and the first with a fresh reading ends the search. If none is fresh, the
 * one whose first reading is latest is returned, so callers must look at the timestamp and not
 * take success as proof of recent data.
 */
#include "dezova/feeds/observations/nearest_station.hpp"

#include <fmt/core.h>

#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/nws_points.hpp"
#include "dezova/feeds/observations/station_json.hpp"

namespace dezova {
namespace {

using base::json::Value;

constexpr std::size_t kStationsTried = 3;
// Age limit for ending the search early; an older reading can still be returned as the fallback.
constexpr auto kFresh = std::chrono::hours(2);

// "temperature": {"value": 20.5, ...}; a number in any JSON form.
std::optional<float> quantity(const Value& props, const char* key) {
  const Value* q = props.object_at(key);
  const auto v = q ? q->number_at("value") : std::nullopt;
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// Leaves each unreadable or missing part empty. Properties that are no object give an observation
// with nothing set, which still takes its place in the list.
NwsObservation observation_of(const Value& props) {
  NwsObservation o;
  if (!props.is_object()) return o;
  if (const auto* t = props.find("timestamp"); t && t->is_string()) {
    if (auto parsed = base::parse_rfc3339(*t->as_string())) o.timestamp = *parsed;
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

// Keeps the reply's order, which matters because the search judges a station by its first entry
// alone.
std::vector<NwsObservation> observations_of(const Value& doc) {
  std::vector<NwsObservation> out;
  const auto* features = doc.array_at("features");
  if (!features) return out;
  for (const auto& f : *features) {
    const Value* props = f.find("properties");
    if (!props) continue;
    out.push_back(observation_of(*props));
  }
  return out;
}

}  // namespace

// A reply that does not parse gives an empty list, just like one without observations.
std::vector<NwsObservation> read_nws_observations(std::string_view geojson_text) {
  auto doc = station_json::parse_reply(geojson_text);
  return doc ? observations_of(*doc) : std::vector<NwsObservation>{};
}

base::Result<NwsStationObservations> fetch_nearest_station_observation(const base::HttpClient& client,
                                                                       double lat, double lon,
                                                                       const base::Clock& clock,
                                                                       NwsPointLookup* points) {
  // The lookup object is optional; without one the point is requested directly.
  auto point_text = points ? points->text(client, lat, lon) : fetch_nws_text(client, nws_points_url(lat, lon));
  if (!point_text) return base::fail(point_text.error());
  auto point = station_json::parse_reply(*point_text);
  if (!point) return base::fail(point.error());
  // A reply of another shape (an array, say) names no stations; it must not throw.
  const Value* stations_link = json_at_pointer(*point, "/properties/observationStations");
  if (!stations_link || !stations_link->is_string())
    return base::fail("no observation stations for this point");
  const std::string& stations_url = *stations_link->as_string();
  // The link comes from a reply, so it is followed only if it is on the service's own address. The
  // error text is cut at the first ? or # and leaves out the query.
  if (!is_nws_api_url(stations_url))
    return base::fail(fmt::format("the point's station list is not on {}: {}", service::kNwsApi,
                                  stations_url.substr(0, stations_url.find_first_of("?#"))));

  auto list_text = fetch_nws_text(client, stations_url);
  if (!list_text) return base::fail(list_text.error());
  auto list = station_json::parse_reply(*list_text);
  if (!list) return base::fail(list.error());
  const auto* features = list->array_at("features");
  if (!features) return base::fail("no nearby station");
  std::vector<NwsStationObservations> stations;
  for (const auto& f : *features) {
    // Counts stations taken, not entries seen, so an entry without an identifier uses up none of
    // the three places.
    if (stations.size() == kStationsTried) break;
    const Value* props = f.object_at("properties");
    if (!props) continue;
    const auto id = props->string_at("stationIdentifier");
    if (!id) continue;
    NwsStationObservations s;
    s.station_id = std::string(*id);
    if (const auto name = props->string_at("name")) s.name = std::string(*name);
    stations.push_back(std::move(s));
  }
  if (stations.empty()) return base::fail("no nearby station");

  // At 12:00 the cutoff is 10:00, and a reading from exactly 10:00 still counts as fresh.
  const auto cutoff = clock.now() - kFresh;
  std::optional<std::string> remembered;
  std::optional<NwsStationObservations> fallback;
  auto first_time = [](const NwsStationObservations& s) {
    // Empty both for a station without observations and for one whose first entry has no time.
    return s.observations.empty() ? std::nullopt : s.observations.front().timestamp;
  };
  for (auto& station : stations) {
    // The identifier came from a reply: it goes into the path as one segment.
    auto text = fetch_nws_text(client, fmt::format("{}/stations/{}/observations?limit=72", service::kNwsApi,
                                                   base::form_encode(station.station_id)));
    if (!text) {
      // A failed download does not end the search; the last such error is kept in case no station
      // answers.
      remembered = text.error();
      continue;
    }
    auto doc = station_json::parse_reply(*text);
    if (!doc) return base::fail(doc.error());
    station.observations = observations_of(*doc);
    const auto t = first_time(station);
    if (t && *t >= cutoff) return std::move(station);
    // The first station that answers is held even without observations, so a later one has
    // something to be compared with.
    if (!fallback) {
      fallback = std::move(station);
    } else {
      const auto held = first_time(*fallback);
      // A held station without a time gives way to any later one; otherwise only a strictly newer
      // reading replaces it, so on a tie the earlier in the list stays.
      if (!held || (t && *t > *held)) fallback = std::move(station);
    }
  }
  if (fallback) return std::move(*fallback);
  // Reached only when every download failed: the station list is not empty, and each station that
  // answered would have returned or set the fallback. So an error is always held here.
  return base::fail(*remembered);
}

}  // namespace dezova
