#include "dezova/features/polygon_distance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dezova/features/polygon.hpp"

namespace dezova {

double distance_to_polygon(const Polygon& rings, double lon, double lat) {
  if (point_in_polygon_ring(rings, lon, lat)) return 0.0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (rings.empty()) return kInf;
  constexpr double kKmPerDegree = 111.194927;
  // The east-west scale at the place's latitude serves every edge.
  const double kx = std::max(std::cos(lat * 0.017453292519943295), 0.01);
  double best = kInf;
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const double ax = (ring[i].first - lon) * kx * kKmPerDegree, ay = (ring[i].second - lat) * kKmPerDegree;
      const double bx = (ring[i + 1].first - lon) * kx * kKmPerDegree,
                   by = (ring[i + 1].second - lat) * kKmPerDegree;
      const double ex = bx - ax, ey = by - ay, len = ex * ex + ey * ey;
      const double t = len <= 2.220446049250313e-16 ? 0.0 : std::clamp((-ax * ex - ay * ey) / len, 0.0, 1.0);
      const double d = std::hypot(ax + t * ex, ay + t * ey);
      if (d < best) best = d;
    }
  }
  return best;
}

}  // namespace dezova
