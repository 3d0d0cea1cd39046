/*
 * Answers for one picked point: each task fetches on the calling thread, reduces the result to one
 * value and sends it if it was given a channel. The forecast and gauge tasks turn an error into a
 * message, while the observation task sends nothing. The gauge look-up fetches by a latitude and
 * longitude box and then filters by distance, because the corners of the box lie outside the
 * circle.
 */
#include "app/tasks/point_forecast_tasks.hpp"

#include <algorithm>
#include <cmath>

#include "base/log.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {

void run_point_forecast_task(const base::HttpClient& client, double latitude, double longitude,
                             std::shared_ptr<PointForecastChannel> sender, const base::Clock& clock,
                             dezova::NwsPointLookup* points) {
  auto forecast = dezova::fetch_point_forecast(client, latitude, longitude, clock, points);
  PointForecastMessage message = forecast ? PointForecastMessage(std::move(*forecast))
                                          : PointForecastMessage(std::move(forecast.error()));
  if (sender) (void)sender->send(std::move(message));
}

void run_point_observation_task(const base::HttpClient& client, double latitude, double longitude,
                                std::shared_ptr<PointObservationChannel> sender, const base::Clock& clock,
                                dezova::NwsPointLookup* points) {
  auto station = dezova::fetch_nearest_station_observation(client, latitude, longitude, clock, points);
  if (!station) {
    base::log_debug("gustline::app", "point obs unavailable: {}", station.error());
    return;
  }
  // front() below needs an entry; the first one is taken as the newest.
  if (station->observations.empty()) return;
  if (sender)
    (void)sender->send(
        PointObservation{std::move(station->station_id), std::move(station->observations.front())});
}

PointGaugeBox point_gauge_box(double latitude, double longitude) {
  // A degree of latitude is 111.2 km on the mean earth; a degree of
  // longitude shrinks with its cosine (held at 0.01 so a polar point still
  // asks a box, not the whole world).
  const double dlat = kPointGaugeRadiusKm / 111.19;
  // At latitude 60 the cosine is 0.5, so 0.27 degrees of latitude become 0.54 of longitude. At a
  // pole the floor gives about 27, so the cap of 30 takes effect only for a radius above some 33
  // km.
  const double dlon = std::min(dlat / std::max(std::cos(latitude * base::kRadPerDeg), 0.01), 30.0);
  return {std::max(latitude - dlat, -90.0), longitude - dlon, std::min(latitude + dlat, 90.0), longitude + dlon};
}

std::optional<std::pair<std::size_t, double>> nearest_point_gauge(std::span<const dezova::RiverGauge> gauges,
                                                                  double latitude, double longitude) {
  std::optional<std::pair<std::size_t, double>> best;
  for (std::size_t i = 0; i < gauges.size(); ++i) {
    // great_circle_km takes longitude before latitude, the reverse of this function's own
    // parameters.
    const double km = dezova::great_circle_km(longitude, latitude, gauges[i].lon, gauges[i].lat);
    if (!(km <= kPointGaugeRadiusKm)) continue;  // a gauge at a NaN position is never the nearest
    // The strict comparison keeps the earlier gauge when two are equally far.
    if (!best || km < best->second) best = std::pair{i, km};
  }
  return best;
}

void run_point_gauge_task(const base::HttpClient& client, double latitude, double longitude,
                          std::shared_ptr<PointGaugeChannel> sender) {
  const PointGaugeBox box = point_gauge_box(latitude, longitude);
  auto gauges = dezova::fetch_river_gauges(client, box.south, box.west, box.north, box.east);
  PointGauge answer;
  if (!gauges) {
    answer.error = std::move(gauges.error());
  } else if (const auto nearest = nearest_point_gauge(*gauges, latitude, longitude)) {
    // The index lets the gauge be moved out of the list, which is not read again.
    answer.gauge = std::move((*gauges)[nearest->first]);
    answer.distance_km = nearest->second;
  }
  if (sender) (void)sender->send(std::move(answer));
}

}  // namespace gustline
