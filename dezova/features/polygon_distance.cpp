/*
 * Measures from a place to a polygon by moving the place to the origin, scaling degrees to
 * kilometres and taking the smallest distance to an edge of any ring. Hole edges count too, so a
 * place within a hole gets its distance to the nearest edge, not 0.
 */
#include "dezova/features/polygon_distance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.hpp"
#include "dezova/features/polygon.hpp"

namespace dezova {

double distance_to_polygon(const Polygon& rings, double lon, double lat) {
  if (point_in_polygon_ring(rings, lon, lat)) return 0.0;
  constexpr double kKmPerDegree = 111.194927;
  // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is about 55.6
  // km. The floor keeps the scale above zero at the poles.
  const double kx = std::max(std::cos(lat * base::kRadPerDeg), 0.01);
  double best = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      const double ax = (ring[i].first - lon) * kx * kKmPerDegree;
      const double ay = (ring[i].second - lat) * kKmPerDegree;
      const double ex = (ring[i + 1].first - lon) * kx * kKmPerDegree - ax;
      const double ey = (ring[i + 1].second - lat) * kKmPerDegree - ay;
      const double len = ex * ex + ey * ey;
      // A degenerate edge measures as its first point.
      const double t = len <= std::numeric_limits<double>::epsilon()
                           ? 0.0
                           : std::clamp((-ax * ex - ay * ey) / len, 0.0, 1.0);
      // t is the nearest spot along the edge, held to 0..1 so that a place beyond an end measures
      // to that end. An edge from (3,-1) to (3,4) gives t = 0.2, the spot (3,0) and d = 3.
      const double d = std::hypot(ax + t * ex, ay + t * ey);
      if (d < best) best = d;  // false for NaN, which never wins
    }
  }
  return best;
}

}  // namespace dezova
