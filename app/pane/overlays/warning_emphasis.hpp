#pragma once
// Attention over warnings and model output: the pulsing outline of warnings
// of high impact, the projected path of a warned storm with its arrivals at
// the saved places, the ProbSevere labels and the forecast banner.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/records.hpp"
#include "dezova/features/geo_feature.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// Width and height of a text at a font size, as the painter lays it out.
using MeasureText = std::function<ScreenPoint(std::string_view text, float size)>;

struct WarningEmphasisInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool active = false;  // the active pane lists arrivals and shows the banner
  bool alerts_on = false;
  double time_seconds = 0;  // the toolkit's clock, for the pulse
  std::span<const dezova::GeoFeature> warnings;
  std::span<const Marker> markers;
  bool probsevere_on = false;
  std::span<const dezova::GeoFeature> probsevere;
  // The forecast banner, shown while the pane's fields hold the HRRR field.
  std::uint8_t hrrr_hour = 0;
  std::optional<std::chrono::sys_seconds> hrrr_valid;
  const date::time_zone* zone = nullptr;  // none: UTC
  MeasureText measure;
};

struct StormArrival {
  double minutes = 0;
  std::string text;
};

struct WarningEmphasisView {
  ShapeList shapes;
  bool pulse = false;                  // ask for a repaint in 60 ms
  std::vector<StormArrival> arrivals;  // sorted, all of them
};

WarningEmphasisView warning_emphasis_view(const WarningEmphasisInput& in);

// The arrival at `place` of a storm at `origin` moving toward `travel_deg`:
// within 22.5 degrees of its path and 0 to 90 minutes away.
std::optional<double> storm_arrival_minutes(const dezova::GeoPoint& origin, double travel_deg,
                                            double speed_kt, double place_lon, double place_lat);

}  // namespace gustline
