// Distances from places to polygons, worked by hand on the flat projection
// (111.194927 km a degree, longitudes shrunk by the place's cos latitude).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dezova/features/polygon_distance.hpp"

namespace {

constexpr double kKm = 111.194927;

TEST(PolygonDistance, InsideIsZeroOutsideIsTheNearestEdge) {
  // A square 1 degree on a side at the equator, with a hole in the middle.
  const dezova::Ring outer{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const dezova::Ring hole{{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}, {0.4, 0.4}};
  const dezova::Polygon square{outer, hole};
  const auto kx = [](double lat) { return std::cos(lat * 0.017453292519943295); };
  struct Case {
    double lon, lat, km;
  } cases[] = {
      {0.2, 0.2, 0.0},                                // inside
      {0.5, 0.5, 0.1 * kx(0.5) * kKm},                // in the hole: out to its nearer (side) edge
      {2.0, 0.5, 1.0 * kx(0.5) * kKm},                // east of the square, square to its edge
      {-1.0, -1.0, std::hypot(kx(-1.0), 1.0) * kKm},  // off a corner: the corner itself (the clamp)
      {0.5, 3.0, 2.0 * kKm},                          // north
  };
  for (const auto& c : cases)
    EXPECT_NEAR(dezova::distance_to_polygon(square, c.lon, c.lat), c.km, 1e-6) << c.lon << "," << c.lat;
}

TEST(PolygonDistance, LongitudesShrinkAtThePlacesLatitude) {
  // A meridian edge one degree east of a place at 60 N: half a degree's worth.
  const dezova::Polygon edge{{{1, 59}, {1, 61}}};
  EXPECT_NEAR(dezova::distance_to_polygon(edge, 0, 60), std::cos(60 * 0.017453292519943295) * kKm, 1e-6);
  // At the pole the scale never falls below 0.01.
  EXPECT_NEAR(dezova::distance_to_polygon({{{1, 90}, {1, 90.0001}}}, 0, 90), 0.01 * kKm, 1e-3);
}

TEST(PolygonDistance, NothingToMeasureIsInfinite) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(dezova::distance_to_polygon({}, 0, 0), inf);
  EXPECT_EQ(dezova::distance_to_polygon({{{3, 3}}, {{4, 4}}}, 0, 0), inf);
  // A degenerate edge (both ends the same point) measures to that point.
  EXPECT_NEAR(dezova::distance_to_polygon({{{0, 1}, {0, 1}}}, 0, 0), kKm, 1e-9);
}

}  // namespace
