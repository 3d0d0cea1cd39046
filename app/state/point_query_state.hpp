#pragma once
// What the Sounding and Forecast tools keep between clicks: the balloon
// sounding asked for the Sounding point (its label, answer or error, and the
// one request in flight), and the Forecast point's answers cached by 0.05°
// cell with the requests in flight, each kept with the cell it was asked for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "app/settings/records.hpp"
#include "app/tasks/point_forecast_tasks.hpp"
#include "app/tasks/sounding_tasks.hpp"

namespace gustline {

struct ObservedSoundingState {
  std::string label;  // "72357 (Norman, OK) 20 May 12Z"; empty beyond 800 km
  std::optional<dezova::ModelSounding> sounding;
  std::optional<std::string> error;
  SoundingRequests results;  // a new request drops a late answer of the last
};

using ForecastCellKey = std::pair<std::int32_t, std::int32_t>;  // (lat × 20, lon × 20)
struct ForecastCellHash {
  std::size_t operator()(const ForecastCellKey& k) const {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.first)) << 32) |
                                      static_cast<std::uint32_t>(k.second));
  }
};

template <class T>
struct PointAnswerEntry {
  T value;
  std::chrono::steady_clock::time_point arrived{};
};

struct PointForecastLoading {
  bool operator==(const PointForecastLoading&) const = default;
};
// Loading, the forecast shown, or the error that ended its fetch.
using PointForecastSlot = std::variant<PointForecastLoading, dezova::PointForecast, std::string>;

struct PointForecastState {
  std::optional<LonLat> point;
  bool window_open = false;
  std::unordered_map<ForecastCellKey, PointAnswerEntry<PointObservation>, ForecastCellHash> observations;
  std::unordered_map<ForecastCellKey, PointAnswerEntry<dezova::PointForecast>, ForecastCellHash> forecasts;
  std::optional<PointForecastSlot> slot;
  std::shared_ptr<PointObservationChannel> observation_rx;
  ForecastCellKey observation_key{};
  std::shared_ptr<PointForecastChannel> forecast_rx;
  ForecastCellKey forecast_key{};
};

}  // namespace gustline
