#pragma once
// The point windows' share of the application record: the Forecast tool's
// popover (its point, the forecast, observation and river-gauge answers by
// 0.05° cell,
// the next-hour nowcast), the forecast discussion, and the observed balloon
// sounding beside the model sounding. One answer per request: a new request
// drops the receiving end of the last.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/records.hpp"
#include "app/tasks/point_forecast_tasks.hpp"
#include "app/tasks/point_tasks.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "base/channel.hpp"

namespace gustline {

// One minute of the next-hour strip: the reflectivity over the point (dBZ;
// minus infinity for no data or range folded), absent where the sweep has
// no gate there.
using NowcastSample = std::optional<float>;

struct PointForecastLoading {};
using PointForecastState = std::variant<PointForecastLoading, dezova::PointForecast, std::string>;

using ForecastCellKey = std::pair<std::int32_t, std::int32_t>;
struct ForecastCacheEntry {
  std::chrono::steady_clock::time_point arrived;
  dezova::PointForecast forecast;
};
struct ObservationCacheEntry {
  std::chrono::steady_clock::time_point arrived;
  PointObservation observation;
};
// The gauge look-up's answer as it came, a failure included.
struct GaugeCacheEntry {
  std::chrono::steady_clock::time_point arrived;
  PointGauge gauge;
};

struct PointWindowsState {
  // The Forecast popover's point and answers.
  std::optional<LonLat> forecast_point;
  PointForecastState forecast;
  std::shared_ptr<PointForecastChannel> forecast_rx;
  ForecastCellKey forecast_key{};
  std::map<ForecastCellKey, ForecastCacheEntry> forecast_cache;
  std::shared_ptr<PointObservationChannel> observation_rx;
  ForecastCellKey observation_key{};
  std::map<ForecastCellKey, ObservationCacheEntry> observation_cache;
  std::shared_ptr<PointGaugeChannel> gauge_rx;
  ForecastCellKey gauge_key{};
  std::map<ForecastCellKey, GaugeCacheEntry> gauge_cache;
  std::optional<std::string> nowcast_key;
  std::optional<std::vector<NowcastSample>> nowcast;
  // The forecast discussion (its window's open flag is the Afd tool window's).
  std::optional<dezova::ForecastDiscussion> discussion;
  std::optional<std::string> discussion_error;
  bool discussion_loading = false;
  std::shared_ptr<base::Channel<DiscussionReply>> discussion_rx;
  // The balloon sounding of the upper-air station nearest the sounding point.
  SoundingRequests observed_results;
  std::optional<dezova::ModelSounding> observed_sounding;
  std::optional<std::string> observed_sounding_error;
  std::string observed_sounding_label;
};

}  // namespace gustline
