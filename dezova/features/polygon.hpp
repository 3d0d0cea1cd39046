#pragma once
// Plane geometry on longitude and latitude as they stand (no wrapping at the
// antimeridian, no projection): containment with holes, ring overlap, and
// the features under a point, most important first.

#include <vector>

#include "dezova/features/geo_feature.hpp"

namespace dezova {

// Inside the outer ring and in none of the holes (even-odd rule; rings are
// closed implicitly; a ring of fewer than three points contains nothing, a
// hole of fewer than three points is ignored).
bool point_in_polygon_ring(const Polygon& polygon, double lon, double lat);

// True when the two (outer) rings overlap or touch.
bool polygons_intersect(const Ring& a, const Ring& b);

// Features whose rings contain the point, by descending kind priority
// (warning first, outlook last), equal priorities in input order.
std::vector<const GeoFeature*> features_at_point(const std::vector<GeoFeature>& features, double lon,
                                                 double lat);

// The priority used by features_at_point (6 warning ... 1 outlook).
int feature_kind_priority(FeatureKind kind);

}  // namespace dezova
