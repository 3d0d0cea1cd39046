/*
 * Tests points against rings by counting edge crossings, and rings against each other by bounding
 * box, containment and then edge pairs. A polygon's first ring is its outline and the later ones
 * are holes, while the ring overlap test takes two bare rings and knows no holes. The lookup of
 * features under a point filters with the containment test and then orders the hits by kind.
 * Nothing is kept between calls.
 */
#include "dezova/features/polygon.hpp"

#include <algorithm>
#include <cmath>

namespace dezova {
namespace {

// Counts the edges crossed by a ray going east from the point; an odd count means inside. In the
// square (0,0), (4,0), (4,4), (0,4) the point (1,2) has only the edge at x = 4 to its east, so it
// flips once.
bool inside_ring(const Ring& ring, double lon, double lat) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  bool inside = false;
  // j trails i by one and starts at the last point, so the closing edge is tested first.
  std::size_t j = n - 1;
  for (std::size_t i = 0; i < n; j = i++) {
    const auto [xi, yi] = ring[i];
    const auto [xj, yj] = ring[j];
    // A vertex exactly at lat counts as above for neither edge, so a ray through it is not counted
    // twice where the ring passes through. Horizontal edges fail the test, which keeps the divisor
    // below from being zero.
    if ((lat < yi) != (lat < yj)) {
      const double xc = (lat - yi) * (xj - xi) / (yj - yi) + xi;
      if (lon < xc) inside = !inside;
    }
  }
  return inside;
}

struct Box {
  // The bounds start inside out, so the first real coordinate replaces both ends.
  double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
};

Box bounds(const Ring& r) {
  Box b;
  for (auto [x, y] : r) {
    // fmin/fmax skip NaN, so a NaN coordinate never becomes a bound.
    b.min_x = std::fmin(b.min_x, x);
    b.max_x = std::fmax(b.max_x, x);
    b.min_y = std::fmin(b.min_y, y);
    b.max_y = std::fmax(b.max_y, y);
  }
  return b;
}

// Cross product: positive when r lies left of the way from p to q, negative when right, zero when
// the three are in line. For (0,0), (2,0), (1,1) it is 2.
double side(const GeoPoint& p, const GeoPoint& q, const GeoPoint& r) {
  return (q.first - p.first) * (r.second - p.second) - (q.second - p.second) * (r.first - p.first);
}

// Tells whether p is on the edge only once side() has given zero; otherwise p may merely be in the
// edge's box. The ends count as on it.
bool within_edge_box(const GeoPoint& p, const GeoPoint& e1, const GeoPoint& e2) {
  return p.first >= std::min(e1.first, e2.first) && p.first <= std::max(e1.first, e2.first) &&
         p.second >= std::min(e1.second, e2.second) && p.second <= std::max(e1.second, e2.second);
}

}  // namespace

bool point_in_polygon_ring(const Polygon& polygon, double lon, double lat) {
  if (polygon.empty() || polygon.front().size() < 3) return false;
  if (!inside_ring(polygon.front(), lon, lat)) return false;
  for (std::size_t h = 1; h < polygon.size(); ++h)
    if (inside_ring(polygon[h], lon, lat)) return false;  // rings under 3 points never contain
  return true;
}

bool polygons_intersect(const Ring& a, const Ring& b) {
  const std::size_t n = a.size(), m = b.size();
  if (n < 3 || m < 3) return false;
  const Box ba = bounds(a), bb = bounds(b);
  // The comparisons are strict, so boxes that merely share a border go on to the exact tests.
  if (ba.min_y > bb.max_y || ba.max_y < bb.min_y || ba.min_x > bb.max_x || ba.max_x < bb.min_x) return false;
  // One vertex is enough: if no edges meet and one ring lies within the other, all its vertices
  // are inside. Every other overlap shows up in the edge pairs below.
  if (inside_ring(b, a[0].first, a[0].second)) return true;
  if (inside_ring(a, b[0].first, b[0].second)) return true;
  for (std::size_t k = 0; k < n; ++k) {
    const GeoPoint& a1 = a[k];
    const GeoPoint& a2 = a[(k + 1) % n];
    for (std::size_t j = 1; j <= m; ++j) {
      const GeoPoint& b1 = b[j - 1];
      const GeoPoint& b2 = b[j % m];
      const double o1 = side(b1, b2, a1), o2 = side(b1, b2, a2);
      const double o3 = side(a1, a2, b1), o4 = side(a1, a2, b2);
      // A crossing needs the ends of each edge on different sides of the other edge.
      if (((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0))) return true;
      // Catches touching corners and edges that overlap along one line, where a side value is
      // zero.
      if ((o1 == 0 && within_edge_box(a1, b1, b2)) || (o2 == 0 && within_edge_box(a2, b1, b2)) ||
          (o3 == 0 && within_edge_box(b1, a1, a2)) || (o4 == 0 && within_edge_box(b2, a1, a2)))
        return true;
    }
  }
  return false;
}

int feature_kind_priority(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::Warning: return 6;
    case FeatureKind::Statement:
    case FeatureKind::ProbSevere: return 5;
    case FeatureKind::Advisory: return 4;
    case FeatureKind::Watch:
    case FeatureKind::WatchBox:
    case FeatureKind::Tfr: return 3;
    case FeatureKind::MesoDiscussion:
    case FeatureKind::TropicalCone:
    case FeatureKind::Sigmet: return 2;
    case FeatureKind::Outlook: return 1;
  }
  // Reached only by a value outside the cases above; it sorts after every listed kind.
  return 0;
}

// The pointers refer to elements of the caller's vector, so they last only as long as it lives and
// is not reallocated.
std::vector<const GeoFeature*> features_at_point(const std::vector<GeoFeature>& features, double lon,
                                                 double lat) {
  std::vector<const GeoFeature*> out;
  for (const auto& f : features) {
    if (!point_in_polygon_ring(f.rings, lon, lat)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(&f);
  }
  std::stable_sort(out.begin(), out.end(), [](const GeoFeature* a, const GeoFeature* b) {
    return feature_kind_priority(a->kind) > feature_kind_priority(b->kind);
  });
  return out;
}

}  // namespace dezova
