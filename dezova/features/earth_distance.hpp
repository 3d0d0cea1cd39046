#pragma once
// Distances on the earth between points given as longitude and latitude in
// degrees: the great circle between two points (the distance from a point to
// a polygon is in polygon_distance.hpp).

#include <array>
#include <limits>

#include "dezova/features/geo_feature.hpp"
#include "dezova/features/polygon_distance.hpp"

namespace dezova {

// Mean earth diameter of the alert and rule distances, km.
inline constexpr double kEarthDiameterKm = 12742.0176;
inline constexpr double kKmPerMile = 1.609344;

// Haversine great-circle distance in km on a sphere of `diameter_km`.
double great_circle_km(double lon1, double lat1, double lon2, double lat2,
                       double diameter_km = kEarthDiameterKm);

// Great-circle end point (lon, lat) from a start, a bearing in degrees and a
// distance in km on a sphere of `diameter_km`; the longitude is not wrapped.
std::array<double, 2> destination_point(double lon, double lat, double bearing_deg, double km,
                                        double diameter_km = kEarthDiameterKm);


}  // namespace dezova
