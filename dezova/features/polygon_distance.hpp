#pragma once
// How far a place is from an area feature: 0 inside it, else the distance to
// its nearest edge on a flat projection around the place. Alert radii of saved
// places and home spots are compared against this.

#include "dezova/features/geo_feature.hpp"

namespace dezova {

// Kilometres from (lon, lat) to the polygon: 0 inside (point_in_polygon_ring),
// else the nearest point of any ring edge, with 111.194927 km per degree and
// longitude differences scaled by the cosine of the point's latitude (at
// least 0.01, so the poles still measure). Rings are closed by their own last
// point; no closing edge is added. +infinity when nothing can be measured.
double distance_to_polygon(const Polygon& rings, double lon, double lat);

}  // namespace dezova
