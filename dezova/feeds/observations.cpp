/*
 * Converts METAR reports into the common station form, deriving relative humidity and a calendar
 * time on the way. Optional readings stay absent when the report lacks them.
 */
#include "dezova/feeds/observations.hpp"

#include <algorithm>
#include <cmath>

namespace dezova {

namespace {

float observations_vapour_pressure(float x) {
  return 6.112f * std::exp(17.67f * x / (x + 243.5f));
}

// The calendar of the time type ends at year ±32767; times beyond it stay absent.
std::optional<std::chrono::sys_seconds> epoch_seconds(std::int64_t s) {
  using namespace std::chrono;
  // Floors towards the earlier day, so the remainder is 0 to 86399: -1 gives day -1 and second
  // 86399. Adding 1 before negating keeps the smallest 64-bit value from overflowing.
  const std::int64_t days = s >= 0 ? s / 86400 : -((-(s + 1)) / 86400) - 1;
  constexpr std::int64_t kMinDays = sys_days(year::min() / January / 1).time_since_epoch().count();
  constexpr std::int64_t kMaxDays = sys_days(year::max() / December / 31).time_since_epoch().count();
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  const std::int64_t rest = s - days * 86400;
  return sys_days(std::chrono::days(days)) + seconds(rest);
}

}  // namespace

// The cap holds the result at 100 when the dewpoint exceeds the temperature.
float relative_humidity_pct(float t, float td) {
  // The ratio first, so equal temperatures give exactly 100.
  return std::min(100.0f, 100.0f * (observations_vapour_pressure(td) / observations_vapour_pressure(t)));
}

// One station per report, in the same order; duplicates are not merged.
std::vector<StationObs> metar_observations_to_stations(const std::vector<MetarObs>& reports) {
  std::vector<StationObs> out;
  out.reserve(reports.size());
  for (const auto& m : reports) {
    StationObs s;
    s.station_id = m.station;
    s.name = m.name.empty() ? m.station : m.name;
    s.temperature_c = m.temperature;
    s.dewpoint_c = m.dewpoint;
    if (m.temperature && m.dewpoint) s.humidity_pct = relative_humidity_pct(*m.temperature, *m.dewpoint);
    s.wind_dir_deg = m.wind_dir;
    s.wind_kt = m.wind_speed;
    s.gust_kt = m.wind_gust;
    s.pressure_hpa = m.altimeter;
    s.elevation_m = m.elevation;
    s.lat = m.lat;
    s.lon = m.lon;
    // A time outside the calendar's range leaves observed_at empty, but the station is still kept.
    if (m.obs_time) s.observed_at = epoch_seconds(*m.obs_time);
    s.source = StationSource::Metar;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace dezova
