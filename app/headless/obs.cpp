// --headless-obs [SITE]: the surface observations of the weather station that
// serves a radar site: who it is, its newest report in full, and the ranges of
// temperature, humidity and wind over every report fetched.

#include <cmath>
#include <limits>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/obs_text.hpp"
#include "base/number_text.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"

namespace gustline {

// A dash stands for an absent value, so a reading the station did not send can't be mistaken for
// 0.0.
constexpr std::string_view kMissing = "\u2014";

// Readings of 21.5 and 18.0 give "18.0..21.5 (n=2)".
std::string format_series_range(std::vector<float> values) {
  if (values.empty()) return std::string(kMissing);
  // The bounds start inverted, so the first number compared replaces both and needs no special
  // case.
  float low = std::numeric_limits<float>::infinity(), high = -low;
  for (float v : values) {
    if (std::isnan(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  return fmt::format("{}..{} (n={})", base::fixed_number(low, 1), base::fixed_number(high, 1), values.size());
}

namespace {

std::string obs_one_decimal(const std::optional<float>& v) {
  return v ? base::fixed_number(*v, 1) : std::string(kMissing);
}

// `field` is a pointer to an optional member, so one template serves every quantity. Reports
// without the field are dropped: three reports of which one lacks a temperature give n=2, not 3.
template <class Field>
std::vector<float> series(const std::vector<dezova::NwsObservation>& obs, Field field) {
  std::vector<float> out;
  for (const auto& o : obs)
    if (const auto& v = o.*field) out.push_back(*v);
  return out;
}

}  // namespace

base::Status run_headless_obs(const std::string& site) {
  // The lookup comes before the job frame, so an unknown site fails without a fetch.
  const auto* radar = dezova::find_radar_site(site);
  if (!radar) return base::fail(fmt::format("unknown site {}", site));
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto station = dezova::fetch_nearest_station_observation(frame.client(), radar->lat, radar->lon);
    if (!station) return base::fail(station.error());
    const auto& obs = station->observations;
    report("{} -> station {} ({}), {} obs", site, station->station_id, station->name, obs.size());
    // A station without reports is no failure: the latest line is left out and the three ranges
    // print as dashes.
    if (!obs.empty()) {
      // Nothing is sorted here, so "latest" relies on the fetch returning the newest report first.
      const auto& o = obs.front();
      // Seconds are cut off, not rounded: 17:53:42 prints as 17:53Z.
      const std::string when =
          o.timestamp ? fmt::format("{:%H:%M}Z", std::chrono::floor<std::chrono::minutes>(*o.timestamp)) : "";
      report("  latest {}: temp {}C dew {}C rh {}% wind {}km/h gust {} dir {} pres {}Pa", when,
             obs_one_decimal(o.temperature), obs_one_decimal(o.dewpoint),
             obs_one_decimal(o.relative_humidity), obs_one_decimal(o.wind_speed),
             obs_one_decimal(o.wind_gust), obs_one_decimal(o.wind_direction),
             obs_one_decimal(o.barometric_pressure));
    }
    using O = dezova::NwsObservation;
    report("  24h temp C {}", format_series_range(series(obs, &O::temperature)));
    report("  24h rh %   {}", format_series_range(series(obs, &O::relative_humidity)));
    report("  24h wind   {}", format_series_range(series(obs, &O::wind_speed)));
    return {};
  });
}

}  // namespace gustline
