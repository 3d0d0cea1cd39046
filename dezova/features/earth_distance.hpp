#pragma once
// Distances on the earth between points given as longitude and latitude in
// degrees: the great circle between two points, and from a point to a
// polygon's outline.

#include <limits>

#include "dezova/features/geo_feature.hpp"

namespace dezova {

// Mean earth diameter of the alert and rule distances, km.
inline constexpr double kEarthDiameterKm = 12742.0176;
inline constexpr double kKmPerMile = 1.609344;

// Haversine great-circle distance in km on a sphere of `diameter_km`.
double great_circle_km(double lon1, double lat1, double lon2, double lat2,
                       double diameter_km = kEarthDiameterKm);

// 0 inside the first ring and outside every later ring (even-odd; rings of
// fewer than three points contain nothing); otherwise the smallest distance to
// any ring edge in a local flat projection (111.194927 km per degree,
// longitudes shortened by the cosine of the point's latitude, at least 0.01).
// Infinity without rings.
double distance_to_polygon(const Polygon& rings, double lon, double lat);

}  // namespace dezova
