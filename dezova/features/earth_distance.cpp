#include "dezova/features/earth_distance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dezova {

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kKmPerDegree = 111.194927;

bool ring_contains(const Ring& ring, double lon, double lat) {
  if (ring.size() < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const auto [xi, yi] = ring[i];
    const auto [xj, yj] = ring[j];
    if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Distance from the origin to the segment a-b in the flat plane.
double segment_distance(double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(ax + t * dx, ay + t * dy);
}

}  // namespace

double great_circle_km(double lon1, double lat1, double lon2, double lat2, double diameter_km) {
  const double p1 = lat1 * kRad, p2 = lat2 * kRad;
  const double sp = std::sin((p2 - p1) / 2), sl = std::sin((lon2 - lon1) * kRad / 2);
  const double h = sp * sp + std::cos(p1) * std::cos(p2) * sl * sl;
  return diameter_km * std::asin(std::sqrt(std::min(h, 1.0)));
}

double distance_to_polygon(const Polygon& rings, double lon, double lat) {
  if (rings.empty()) return std::numeric_limits<double>::infinity();
  bool inside = ring_contains(rings.front(), lon, lat);
  for (std::size_t r = 1; inside && r < rings.size(); ++r)
    if (ring_contains(rings[r], lon, lat)) inside = false;
  if (inside) return 0.0;
  const double kx = kKmPerDegree * std::max(std::cos(lat * kRad), 0.01), ky = kKmPerDegree;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& a = ring[i];
      const auto& b = ring[(i + 1) % ring.size()];
      best = std::min(best, segment_distance((a.first - lon) * kx, (a.second - lat) * ky,
                                             (b.first - lon) * kx, (b.second - lat) * ky));
    }
  }
  return best;
}

}  // namespace dezova
