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
  return diameter_km * std::asin(std::sqrt(std::min(h, 1.0)));
}

}  // namespace dezova
