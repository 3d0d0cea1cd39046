/*
 * Solves both directions on a sphere, from two points to their distance and from one point, a
 * bearing and a distance to the end point, working in radians inside.
 */
#include "dezova/features/earth_distance.hpp"
#include "base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dezova {

double great_circle_km(double lon1, double lat1, double lon2, double lat2, double diameter_km) {
  const double p1 = lat1 * base::kRadPerDeg, p2 = lat2 * base::kRadPerDeg;
  const double sp = std::sin((p2 - p1) / 2), sl = std::sin((lon2 - lon1) * base::kRadPerDeg / 2);
  const double h = sp * sp + std::cos(p1) * std::cos(p2) * sl * sl;
  // Rounding can lift h slightly above 1 for nearly opposite points, and asin would then return
  // NaN.
  return diameter_km * std::asin(std::sqrt(std::min(h, 1.0)));
}

std::array<double, 2> destination_point(double lon, double lat, double bearing_deg, double km, double diameter_km) {
  const double p1 = lat * base::kRadPerDeg, l1 = lon * base::kRadPerDeg, th = bearing_deg * base::kRadPerDeg,
               d = km / (diameter_km / 2);
  const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(th));
  // atan2 keeps the quadrant, which a plain ratio would lose.
  const double l2 =
      l1 + std::atan2(std::sin(th) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
  return {l2 * base::kDegPerRad, p2 * base::kDegPerRad};
}

}  // namespace dezova
