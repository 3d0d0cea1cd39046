// Tempest stations reached by the user's access token: the station list, then
// each station's latest observation.

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/observations/stations.hpp"

namespace dezova {
namespace {

namespace sj = station_json;
constexpr float kMinutesPerHour = 60.0f;
// The calendar of std::chrono::year: later or earlier readings have no date.
constexpr std::int64_t kMostUnixSeconds = std::int64_t{32767} * 31556952;

std::optional<float> tempest_narrowed(const base::json::Value* value, std::string_view key) {
  const auto v = sj::number_member(value, key);
  return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
}

}  // namespace

// Coordinates are required here because read_tempest_observation falls back on them when the
// observation reply has none.
std::optional<TempestStation> read_tempest_station(const base::json::Value& value) {
  // A whole number of zero or more; a float names no station.
  const auto* id = sj::member(&value, "station_id");
  const auto* n = id ? id->as_number() : nullptr;
  // The kind test is also what makes reading n->u below valid.
  if (!n || n->kind != base::json::Number::Kind::U64) return std::nullopt;
  const auto lat = sj::number_member(&value, "latitude"), lon = sj::number_member(&value, "longitude");
  if (!lat || !lon) return std::nullopt;
  TempestStation s;
  s.station_id = n->u;
  s.latitude = *lat;
  s.longitude = *lon;
  s.name = sj::text_member(&value, "name").value_or("Tempest");
  return s;
}

std::vector<TempestStation> parse_tempest_station_list(std::string_view text) {
  const auto doc = sj::parse_value_or_null(text);
  const auto* list = doc.array_at("stations");
  std::vector<TempestStation> out;
  if (!list) return out;
  for (const auto& e : *list)
    if (auto s = read_tempest_station(e)) out.push_back(std::move(*s));
  return out;
}

// Joins two levels of the reply: readings come from the first element of "obs", while name,
// position and elevation come from the top level. Name and position fall back to the station
// list's entry, so a result has them even when the reply does not; elevation has no fallback and
// may stay empty.
std::optional<StationObs> read_tempest_observation(std::string_view text, const TempestStation& station) {
  const auto doc = sj::parse_value_or_null(text);
  const auto* list = doc.array_at("obs");
  if (!list || list->empty()) return std::nullopt;
  // `o` points into `doc`, so `doc` has to live as long as the reads below.
  const base::json::Value* o = &list->front();

  StationObs s;
  s.temperature_c = tempest_narrowed(o, "air_temperature");
  s.dewpoint_c = tempest_narrowed(o, "dew_point");
  // The id is the one the list gave, not one from the reply, so it matches the station that was
  // asked for.
  s.station_id = std::to_string(station.station_id);
  s.name = sj::text_member(&doc, "station_name").value_or(station.name);
  s.lat = sj::number_member(&doc, "latitude").value_or(station.latitude);
  s.lon = sj::number_member(&doc, "longitude").value_or(station.longitude);
  // The limit is 32767 mean Gregorian years of 31556952 seconds, about 1.03e12. A time in
  // milliseconds, such as 1700000000000, lies above it: the report is then kept, but without a
  // time.
  if (const auto t = o->integer_at("timestamp"); t && *t <= kMostUnixSeconds && *t >= -kMostUnixSeconds)
    s.observed_at = std::chrono::sys_seconds(std::chrono::seconds(*t));
  s.humidity_pct = tempest_narrowed(o, "relative_humidity");
  if (!s.humidity_pct && s.temperature_c && s.dewpoint_c)
    s.humidity_pct = relative_humidity_pct(*s.temperature_c, *s.dewpoint_c);
  s.wind_dir_deg = tempest_narrowed(o, "wind_direction");
  // Wind arrives in metres per second: 10 becomes about 19.4 knots.
  if (auto v = tempest_narrowed(o, "wind_avg")) s.wind_kt = *v * base::kKnotsPerMetrePerSecondF;
  if (auto v = tempest_narrowed(o, "wind_gust")) s.gust_kt = *v * base::kKnotsPerMetrePerSecondF;
  s.pressure_hpa = tempest_narrowed(o, "sea_level_pressure");
  // The fallback is the pressure at the station's own height, which reads lower the higher it
  // stands, by roughly 1 hPa per 8 m near sea level.
  if (!s.pressure_hpa) s.pressure_hpa = tempest_narrowed(o, "station_pressure");
  // The reading is taken as one minute's fall, so 0.1 mm gives a rate of 6 mm/h.
  if (auto v = tempest_narrowed(o, "precip")) s.precip_mm_h = *v * kMinutesPerHour;
  s.elevation_m = tempest_narrowed(&doc, "elevation");
  s.source = StationSource::Tempest;
  return s;
}

// Makes one fetch for the list and then one per station, in turn. A failed list ends in an empty
// result and a failed station is passed over, so only the log tells a failure from an account
// without stations.
std::vector<StationObs> fetch_tempest_observations(const base::HttpClient& client, const std::string& token) {
  std::vector<StationObs> out;
  FeedRequest list;
  list.url = fmt::format("{}/stations", service::kTempest);
  list.query = {{"token", token}};
  auto text = fetch_feed_text(client, list);
  if (!text) {
    base::log_warn(kStationsLogTarget, "tempest stations: {}", text.error());
    return out;
  }
  for (const auto& station : parse_tempest_station_list(*text)) {
    FeedRequest one;
    // The id is an unsigned integer by now, so it adds nothing but digits to the path.
    one.url = fmt::format("{}/observations/station/{}", service::kTempest, station.station_id);
    one.query = {{"token", token}};
    auto reply = fetch_feed_text(client, one);
    if (!reply) {
      base::log_warn(kStationsLogTarget, "tempest station {}: {}", station.station_id, reply.error());
      continue;
    }
    if (auto obs = read_tempest_observation(*reply, station)) out.push_back(std::move(*obs));
  }
  return out;
}

}  // namespace dezova
