#pragma once
// Normalized Web-Mercator: x 0 at 180° W to 1 at 180° E, y 0 at the north edge
// of the Mercator square to 1 at the south edge.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"

namespace gustline {

inline constexpr double kMercatorMaxLat = 85.05112878;

inline double mercator_x(double lon_deg) {
  return (lon_deg + 180.0) / 360.0;
}

// Latitudes beyond the Mercator square are clamped to its edge.
inline double mercator_y(double lat_deg) {
  const double lat = std::clamp(lat_deg, -kMercatorMaxLat, kMercatorMaxLat);
  const double s = std::sin(lat * base::kRadPerDeg);
  return 0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * std::numbers::pi);
}

}  // namespace gustline
