#pragma once
// How far a place is from a polygon, in kilometres on a flat projection
// around the place: 0 inside, otherwise the distance to the nearest edge.

#include "dezova/features/geo_feature.hpp"

namespace dezova {

// +infinity when there is no edge to measure (no rings, single-point rings).
double distance_to_polygon(const Polygon& rings, double lon, double lat);

}  // namespace dezova
