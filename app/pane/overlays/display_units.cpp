#include "app/pane/overlays/display_units.hpp"

#include <cmath>

#include <fmt/core.h>

namespace gustline {

ScreenUnit screen_distance_unit(VelocityUnit units) {
  switch (units) {
    case VelocityUnit::MetersPerSecond:
      return {"km", 1.0};
    case VelocityUnit::Mph:
      return {"mi", 1.0 / 1.609344};
    case VelocityUnit::Knots:
      break;
  }
  return {"nm", 1.0 / 1.852};
}

ScreenUnit screen_speed_unit(VelocityUnit units) {
  switch (units) {
    case VelocityUnit::MetersPerSecond:
      return {"m/s", 1.0};
    case VelocityUnit::Mph:
      return {"mph", 2.236936};
    case VelocityUnit::Knots:
      break;
  }
  return {"kt", 1.943844};
}

std::string screen_distance_text(double km, VelocityUnit units) {
  const ScreenUnit u = screen_distance_unit(units);
  const double v = km * u.per_base;
  return std::fabs(v) < 10 ? fmt::format("{:.1f} {}", v, u.text) : fmt::format("{:.0f} {}", v, u.text);
}

std::string screen_height_text(double km, VelocityUnit units) {
  if (units == VelocityUnit::MetersPerSecond) return fmt::format("{:.1f} km", km);
  return fmt::format("{:.0f} ft", km * 3280.84);
}

std::string screen_speed_text(double metres_per_second, VelocityUnit units) {
  const ScreenUnit u = screen_speed_unit(units);
  return fmt::format("{:.1f} {}", metres_per_second * u.per_base, u.text);
}

}  // namespace gustline
