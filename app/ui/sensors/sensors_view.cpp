/*
 * Turns the nearest station's answer into the texts, cards and plot series of the Sensors page.
 * sensors_view_of picks the active pane's site, its time zone and the answer that belongs to it;
 * sensors_view then builds the failed, empty or full view. Readings are optional metric values and
 * pass through sensors_finite, so a missing number and a non-finite one look the same from there
 * on. Observations are taken as newest first.
 */
#include "app/ui/sensors/sensors_view.hpp"

#include <algorithm>
#include <cmath>

#include "app/alerts/feature_time.hpp"
#include "app/alerts/home_status.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"

namespace gustline {
namespace {

// The service's readings are read in 32-bit floats, in this order of operations.
float sensors_fahrenheit(float c) { return c * 9.0f / 5.0f + 32.0f; }
float sensors_mph(float kmh) { return kmh * 0.621371f; }

std::optional<float> sensors_finite(const std::optional<float>& v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

struct SensorsPlotSpec {
  const char* caption;
  SensorsReading reading;
  std::array<std::uint8_t, 3> colour;
};
// The page draws the plots in this order. Each caption names the unit that sensors_reading returns
// for its row, so the two must change together.
constexpr std::array<SensorsPlotSpec, 4> kSensorsPlots{{
    {"Temperature °F", SensorsReading::TemperatureF, {255, 140, 90}},
    {"Dewpoint °F", SensorsReading::DewpointF, {120, 200, 140}},
    {"Humidity %", SensorsReading::HumidityPct, {90, 170, 255}},
    {"Wind mph", SensorsReading::WindMph, {200, 200, 200}},
}};

}  // namespace

// 20 °C gives 68 °F and 20 km/h gives about 12.4 mph; humidity is passed on unconverted.
std::optional<float> sensors_reading(const dezova::NwsObservation& o, SensorsReading which) {
  switch (which) {
    case SensorsReading::TemperatureF:
      if (const auto c = sensors_finite(o.temperature)) return sensors_fahrenheit(*c);
      return std::nullopt;
    case SensorsReading::DewpointF:
      if (const auto c = sensors_finite(o.dewpoint)) return sensors_fahrenheit(*c);
      return std::nullopt;
    case SensorsReading::HumidityPct:
      return sensors_finite(o.relative_humidity);
    case SensorsReading::WindMph:
      if (const auto k = sensors_finite(o.wind_speed)) return sensors_mph(*k);
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<float> collect_observation_series(std::span<const dezova::NwsObservation> observations,
                                              SensorsReading which) {
  std::vector<float> out;
  // Walked backwards, so the series runs from oldest to newest. Missing values are dropped without
  // leaving a gap, so the same index in two series need not be the same observation. The second
  // finite test catches a reading that overflows to infinity in its conversion.
  for (auto it = observations.rbegin(); it != observations.rend(); ++it)
    if (const auto v = sensors_reading(*it, which); v && std::isfinite(*v)) out.push_back(*v);
  return out;
}

std::vector<ValueCard> observation_cards(const dezova::NwsObservation& o) {
  std::string wind = "—";
  if (const auto mph = sensors_reading(o, SensorsReading::WindMph)) {
    wind = format_optional_value(mph, 0, " mph");
    // The direction is added only to a known speed; without one the card stays a dash.
    if (const auto from = sensors_finite(o.wind_direction)) wind += " " + std::string(compass_point(*from));
  }
  std::string pressure = "—";
  // Pascals become millibars and inches of mercury: 101325 Pa is about 1013 mb and 29.92 inches.
  if (const auto pa = sensors_finite(o.barometric_pressure))
    pressure = format_optional_value(*pa / 100.0f, 0, " mb / ") + format_optional_value(*pa * 0.0002953f, 2, "\"");
  std::optional<float> sea_level;
  if (const auto pa = sensors_finite(o.sea_level_pressure)) sea_level = *pa / 100.0f;
  std::optional<float> gust;
  if (const auto k = sensors_finite(o.wind_gust)) gust = sensors_mph(*k);
  return {{"Humidity", format_optional_value(sensors_finite(o.relative_humidity), 0, "%")},
          {"Dewpoint", format_optional_value(sensors_reading(o, SensorsReading::DewpointF), 0, "°F")},
          {"Wind", wind},
          {"Gust", format_optional_value(gust, 0, " mph")},
          {"Pressure", pressure},
          {"Sea-level", format_optional_value(sea_level, 0, " mb")}};
}

SensorsView sensors_view(const SensorsResult* result, base::SysTime now, const date::time_zone* zone) {
  SensorsView v;
  if (!result) return v;
  if (const auto* error = std::get_if<std::string>(result)) {
    v.state = SensorsView::State::Failed;
    v.error = *error;
    return v;
  }
  const auto& station = std::get<dezova::NwsStationObservations>(*result);
  v.state = SensorsView::State::Station;
  v.station_id = station.station_id;
  v.name = station.name;
  // Returning here also guards the front() below, which is undefined on an empty list.
  if (station.observations.empty()) {
    v.no_observations = true;
    return v;
  }
  const dezova::NwsObservation& newest = station.observations.front();
  if (newest.timestamp) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - *newest.timestamp).count();
    // Whole minutes, rounded down: 150 s reads as 2. Anything under 60 s reads as 0, which also
    // covers a timestamp ahead of the clock, whose age is negative.
    const long long minutes = age < 60 ? 0 : age / 60;
    v.observed = "Observed " +
                 format_feature_time_and_gpx(std::chrono::floor<std::chrono::seconds>(*newest.timestamp), zone,
                                             false) +
                 " (" + std::to_string(minutes) + " min ago)";
  }
  // The large temperature and the cards come from the newest observation alone: a value missing
  // there is not filled from an older one, though the plots may still show its history.
  v.temperature = format_optional_value(sensors_reading(newest, SensorsReading::TemperatureF), 0, "°F");
  v.cards = observation_cards(newest);
  for (const auto& spec : kSensorsPlots)
    v.plots.push_back({spec.caption, collect_observation_series(station.observations, spec.reading), spec.colour});
  return v;
}


SensorsView sensors_view_of(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds) {
  // An active pane index past the end counts as no site instead of reading out of bounds.
  const std::optional<std::string> site =
      map.active_pane < map.panes.size() ? map.panes[map.active_pane].site : std::nullopt;
  const date::time_zone* zone = site_time_zone(site, settings.settings.time_display);
  const auto& slot = feeds.feeds.nearest_observation;
  // An answer for a site the pane has left is not this site's station.
  const SensorsResult* result = slot && slot->site == site ? &slot->result : nullptr;
  // The age is measured from the frame's own wall time, which keeps sensors_view free of any clock
  // reading and its result a matter of its arguments.
  return sensors_view(result, app.frame_times.wall, zone);
}

}  // namespace gustline
