#pragma once
// The point windows' own state: which of the "Forecast" popover, the "Point
// Sounding", the "Forecast Discussion" and the "Tropical products" windows
// are open, what each shows and
// the requests it waits on: the Forecast tool's point, its forecast,
// observation and river-gauge answers by 0.05° cell and the next-hour
// nowcast; the forecast discussion; the Sounding tool's point with its model
// and balloon soundings; the tropical window's storm, product kind and text.
// One answer per request: a new request drops the receiving end of the last.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "app/tasks/point_forecast_tasks.hpp"
#include "app/tasks/point_tasks.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"
#include "dezova/feeds/tropical/tropical.hpp"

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

inline constexpr std::uint8_t kTropicalAdvisory = 0;
inline constexpr std::uint8_t kTropicalDiscussion = 1;

struct PointWindowsState {
  bool discussion_open = false;  // the "Forecast Discussion" (WindowKind::Afd)
  bool forecast_open = false;
  bool sounding_open = false;
  bool tropical_open = false;
  bool show_observed_sounding = true;
  std::optional<std::string> selected_tropical_storm;
  std::uint8_t tropical_product_kind = 0;  // kTropicalAdvisory or kTropicalDiscussion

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
  // The reader pages written off the frame: each page's path, or why not.
  std::shared_ptr<base::Channel<base::Result<std::string>>> reader_pages =
      base::make_channel<base::Result<std::string>>();
  // The balloon sounding of the upper-air station nearest the sounding point.
  SoundingRequests observed_results;
  std::optional<dezova::ModelSounding> observed_sounding;
  std::optional<std::string> observed_sounding_error;
  std::string observed_sounding_label;
  // The Sounding tool's point and the model sounding asked for it (one
  // request at a time: a new one drops the answer of the last).
  std::optional<LonLat> sounding_point;
  std::uint8_t sounding_model_option = 0;
  SoundingRequests model_sounding_results;
  bool model_sounding_loading = false;
  std::optional<dezova::ModelSounding> model_sounding;
  std::optional<std::string> model_sounding_error;
  // The tropical product text the reader shows, asked for the same way.
  std::shared_ptr<base::Channel<dezova::ProductTextResult>> product_text_results;
  bool product_text_loading = false;
  std::optional<std::string> product_text_error;
  std::optional<dezova::ProductText> product_text;
};

// The open flag of `WindowKind::Afd` (none for another kind): every way that
// opens a window by its kind sets it.
inline bool* window_flag(PointWindowsState& s, WindowKind kind) {
  return kind == WindowKind::Afd ? &s.discussion_open : nullptr;
}

}  // namespace gustline
