#pragma once
// The two tasks of a point picked on the map: its forecast, and the latest
// surface observation near it. Each blocks (run it on the runtime), sends at
// most one message on its own channel and asks for no repaint; a closed
// channel (the window started a newer task) drops the message.

#include <memory>
#include <string>
#include <variant>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/feeds/point_forecast.hpp"

namespace gustline {

// The forecast, or the text of the error that ended it.
using PointForecastMessage = std::variant<dezova::PointForecast, std::string>;
using PointForecastChannel = base::Channel<PointForecastMessage>;

struct PointObservation {
  std::string station_id;
  dezova::NwsObservation observation;
};
using PointObservationChannel = base::Channel<PointObservation>;

// Exactly one message: the forecast or its error text.
void run_point_forecast_task(const base::HttpClient& client, double latitude, double longitude,
                             std::shared_ptr<PointForecastChannel> sender,
                             const base::Clock& clock = base::clock());

// The nearest station's newest observation; nothing when there is none (a
// failed fetch is a debug line under gustline::app, an empty list is silent).
void run_point_observation_task(const base::HttpClient& client, double latitude, double longitude,
                                std::shared_ptr<PointObservationChannel> sender,
                                const base::Clock& clock = base::clock());

}  // namespace gustline
