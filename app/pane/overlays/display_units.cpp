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
  return {"nm", 1.0 / kKmPerNauticalMile};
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
  return {"kt", kKnotsPerMetrePerSecond};
}

ScreenUnit screen_aloft_unit(VelocityUnit units) {
  if (units == VelocityUnit::MetersPerSecond) return {"km", 0.3048};
  return {"kft", 1.0};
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

std::string screen_aloft_text(double kft, VelocityUnit units, int decimals) {
  const ScreenUnit u = screen_aloft_unit(units);
  return fmt::format("{:.{}f} {}", kft * u.per_base, decimals, u.text);
}

}  // namespace gustline
