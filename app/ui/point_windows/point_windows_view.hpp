#pragma once
// What the point windows show: the discussion's text and state, the tropical
// products panel, the sounding and the Forecast popover, each absent while
// its window is shut; and the popover's next-hour nowcast, sampled along the
// storms' mean motion.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/overlays/radar_alerts.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/point_windows/forecast_window.hpp"
#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/point_windows/product_text.hpp"
#include "app/ui/point_windows/sounding_window.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct DiscussionView {
  const dezova::ForecastDiscussion* discussion = nullptr;
  bool fetching = false;
  const std::string* error = nullptr;
  const date::time_zone* zone = nullptr;
};

// Pointers into the record and the frame's copies: valid while the frame draws.
struct PointWindowsView {
  std::optional<DiscussionView> discussion;
  std::optional<TropicalPanelView> tropical;
  std::optional<PointSoundingView> sounding;
  std::optional<PointForecastView> forecast;
  // Where the popover opens: beside the click (top-left, points), else where ImGui puts it.
  std::optional<std::array<float, 2>> forecast_anchor;
};

// The windows open, from the unit's state, the feeds (the tropical storms)
// and the active pane (the time zone of its site).
PointWindowsView point_windows_view(const AppUi& ui, const AppMapState& map, const AppFeeds& feeds,
                                    const AppSettings& settings);

// "<volume>|<lon>,<lat>|<dir>,<speed>": what a nowcast was sampled for.
std::string nowcast_key_of(std::string_view volume, double lon, double lat, const CellMotion& motion);
// 61 samples, minute 0 at the point, each from where the motion brings the
// echo over the point that many minutes later; none at 1 kt or less.
std::optional<std::vector<NowcastSample>> sample_nowcast(const dezova::SweepImage& image, double lon, double lat,
                                                         const CellMotion& motion);

}  // namespace gustline
