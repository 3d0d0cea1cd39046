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
  double time_seconds = 0;  // the frame's clock, for the pulse
  // Steps of the outline's pulse per second; 0 holds the outline still.
  double pulse_steps_per_second = 0;
  std::span<const dezova::GeoFeature> warnings;
  std::span<const Marker> markers;
  bool probsevere_on = false;
  std::span<const dezova::GeoFeature> probsevere;
  // The forecast banner, shown while the pane's fields hold the HRRR field.
  std::uint8_t hrrr_hour = 0;
  std::optional<std::chrono::sys_seconds> hrrr_valid;
  const date::time_zone* zone = nullptr;  // none: UTC
  // The bottom of the pane's moment row as it stands on screen; the banner
  // and the arrival list start below it. None: the pane shows no row.
  std::optional<float> controls_bottom;
  MeasureText measure;
};

struct StormArrival {
  double minutes = 0;
  std::string text;
};

struct WarningEmphasisView {
  ShapeList shapes;
  bool pulse = false;  // an outline of high impact is drawn
  // Seconds until the outline's next step, while it pulses.
  std::optional<double> next_step_in;
  std::vector<StormArrival> arrivals;  // sorted, all of them
};

WarningEmphasisView warning_emphasis_view(const WarningEmphasisInput& in);

// The pulse breathes once in kPulsePeriodSeconds (in four steps at least, so
// more slowly at a low rate), its width going 2 to 4 and back in whole steps, so a frame between two steps draws what the last did
// and the window paints nothing. Steps per second: none while the window is
// out of sight or out of focus or animation is reduced, fewer on the
// battery saver.
inline constexpr double kPulsePeriodSeconds = 1.2;
struct PulseConditions {
  bool focused = true, minimised = false, motion_reduced = false, battery_saver = false;
};
double pulse_steps_per_second(const PulseConditions& c);
// The outline's width at `time_seconds` at that rate (3, the middle, when still).
float pulse_width(double time_seconds, double steps_per_second);

// The arrival at `place` of a storm at `origin` moving toward `travel_deg`:
// within 22.5 degrees of its path and 0 to 90 minutes away.
std::optional<double> storm_arrival_minutes(const dezova::GeoPoint& origin, double travel_deg,
                                            double speed_kt, double place_lon, double place_lat);

}  // namespace gustline
