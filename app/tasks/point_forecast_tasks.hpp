#pragma once
// The three tasks of a point picked on the map: its forecast, the latest
// surface observation near it and the river gauge nearest it. Each blocks (run it on the runtime), sends at
// most one message on its own channel and asks for no repaint; a closed
// channel (the window started a newer task) drops the message.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "dezova/feeds/nws_points.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/feeds/point_forecast.hpp"
#include "dezova/feeds/river/river.hpp"

namespace gustline {

// The forecast, or the text of the error that ended it.
using PointForecastMessage = std::variant<dezova::PointForecast, std::string>;
using PointForecastChannel = base::Channel<PointForecastMessage>;

struct PointObservation {
  std::string station_id;
  dezova::NwsObservation observation;
};
using PointObservationChannel = base::Channel<PointObservation>;

// Exactly one message: the forecast or its error text. Both tasks read the
// point's metadata through `points` when given, so the forecast and the
// observation of one click ask for it once.
void run_point_forecast_task(const base::HttpClient& client, double latitude, double longitude,
                             std::shared_ptr<PointForecastChannel> sender,
                             const base::Clock& clock = base::clock(), dezova::NwsPointLookup* points = nullptr);

// The nearest station's newest observation; nothing when there is none (a
// failed fetch is a debug line under gustline::app, an empty list is silent).
void run_point_observation_task(const base::HttpClient& client, double latitude, double longitude,
                                std::shared_ptr<PointObservationChannel> sender,
                                const base::Clock& clock = base::clock(),
                                dezova::NwsPointLookup* points = nullptr);

// What the gauge look-up of a point found: the nearest river gauge within
// kPointGaugeRadiusKm with its distance, none when no gauge is that near, or
// the text of the error that ended the look-up.
struct PointGauge {
  std::optional<std::string> error;
  std::optional<dezova::RiverGauge> gauge;
  double distance_km = 0;
  bool operator==(const PointGauge&) const = default;
};
using PointGaugeChannel = base::Channel<PointGauge>;

inline constexpr double kPointGaugeRadiusKm = 30.0;

// The box (south, west, north, east) that holds the circle of the radius
// around the point; near the poles at most 60 degrees of longitude wide.
struct PointGaugeBox {
  double south = 0, west = 0, north = 0, east = 0;
};
PointGaugeBox point_gauge_box(double latitude, double longitude);

// The gauge nearest the point among those within the radius, with its
// distance in km; none when every gauge lies farther.
std::optional<std::pair<std::size_t, double>> nearest_point_gauge(std::span<const dezova::RiverGauge> gauges,
                                                                  double latitude, double longitude);

// Exactly one message: the nearest gauge, none, or the error text.
void run_point_gauge_task(const base::HttpClient& client, double latitude, double longitude,
                          std::shared_ptr<PointGaugeChannel> sender);

}  // namespace gustline
