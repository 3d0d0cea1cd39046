/*
 * Works out the cross-section window's panel size, header, moment choice and axes without keeping
 * state. For the axes, each span goes through xsection_ticks, which takes a round step from
 * xsection_tick_step and turns its multiples into labelled fractions of the span. A span that
 * yields no step yields no ticks.
 */
#include "app/ui/radar_tools/xsection_axes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace gustline {

PanelSize xsection_panel_size(float available_width) {
  const float w = std::max(available_width, 200.0f);
  return {w, std::min(260.0f, std::max(120.0f, 0.4f * w))};
}

void pick_xsection_moment(dezova::Moment& selected, bool& changed, dezova::Moment clicked) {
  if (clicked == selected) return;
  selected = clicked;
  changed = true;
}

std::string xsection_header_text(double length_km, float top_km) {
  return fmt::format("Length {:.0f} km · top {:.0f} km", length_km, top_km);
}

double xsection_tick_step(double span, int max_ticks) {
  if (!(span > 0) || !std::isfinite(span) || max_ticks < 1) return 0;
  // For 18 over 5 ticks the rough step is 3.6 and the power 1, so 5 is the first multiple to reach
  // it.
  const double rough = span / max_ticks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    // A hair of slack, so 10 km over 5 ticks is a step of 2, not 5.
    if (m * power >= rough * (1 - 1e-9)) return m * power;
  return 10 * power;
}

namespace {

std::vector<XsectionTick> xsection_ticks(double span, int max_ticks) {
  std::vector<XsectionTick> out;
  const double step = xsection_tick_step(span, max_ticks);
  // Without this return a step of 0 would keep v at 0 and the loop below would never end.
  if (step <= 0) return out;
  const bool whole = step >= 1;
  for (int i = 0;; ++i) {
    const double v = i * step;
    if (v > span * (1 + 1e-9)) break;
    out.push_back({static_cast<float>(std::min(v / span, 1.0)),
                   whole ? fmt::format("{:.0f}", v) : fmt::format("{:.1f}", v)});
  }
  return out;
}

}  // namespace

XsectionHeightUnit xsection_height_unit(VelocityUnit velocity) {
  return velocity == VelocityUnit::MetersPerSecond ? XsectionHeightUnit::Km : XsectionHeightUnit::Kft;
}

XsectionAxes xsection_axes(double length_km, float top_km, XsectionHeightUnit unit, int max_height_ticks,
                           int max_distance_ticks) {
  constexpr double kFeetPerKm = 3280.839895;
  XsectionAxes axes;
  const bool kft = unit == XsectionHeightUnit::Kft;
  axes.height_unit = kft ? "kft" : "km";
  axes.distance_unit = "km";
  // Converted before the ticks are chosen, so the steps are round in the unit shown: 18 km becomes
  // 59.1 kft, with ticks at 0, 20 and 40.
  const double top = kft ? double(top_km) * kFeetPerKm / 1000 : double(top_km);
  axes.heights = xsection_ticks(top, max_height_ticks);
  axes.distances = xsection_ticks(length_km, max_distance_ticks);
  return axes;
}

}  // namespace gustline
