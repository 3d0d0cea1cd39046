#include "app/tasks/point_forecast_tasks.hpp"

#include "base/log.hpp"

namespace gustline {

void run_point_forecast_task(const base::HttpClient& client, double latitude, double longitude,
                             std::shared_ptr<PointForecastChannel> sender, const base::Clock& clock) {
  auto forecast = dezova::fetch_point_forecast(client, latitude, longitude, clock);
  PointForecastMessage message = forecast ? PointForecastMessage(std::move(*forecast))
                                          : PointForecastMessage(std::move(forecast.error()));
  if (sender) (void)sender->send(std::move(message));
}

void run_point_observation_task(const base::HttpClient& client, double latitude, double longitude,
                                std::shared_ptr<PointObservationChannel> sender, const base::Clock& clock) {
  auto station = dezova::fetch_nearest_station_observation(client, latitude, longitude, clock);
  if (!station) {
    base::log_debug("gustline::app", "point obs unavailable: {}", station.error());
    return;
  }
  if (station->observations.empty()) return;
  if (sender)
    (void)sender->send(
        PointObservation{std::move(station->station_id), std::move(station->observations.front())});
}

}  // namespace gustline
