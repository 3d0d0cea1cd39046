#include "dezova/features/polygon_distance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using dezova::distance_to_polygon;
using dezova::Polygon;
using dezova::Ring;

constexpr double kKm = 111.194927;

Ring closed_square(double x0, double y0, double x1, double y1) {
  return Ring{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

TEST(DistanceToPolygon, MeasuresOnTheFlatProjectionAroundThePoint) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Polygon rings;
    double lon, lat, km;
  };
  const Polygon holed{closed_square(0, 0, 10, 10), closed_square(4, 4, 6, 6)};
  const Case cases[] = {
      {"inside the outer ring, outside the hole", holed, 2, 2, 0.0},
      {"inside the hole: the hole's nearest edge", holed, 5, 4.5, 0.5 * kKm},
      {"no rings", {}, 0, 0, inf},
      {"one degree west of a north-south edge at the equator", {{{1, -1}, {1, 1}}}, 0, 0, kKm},
      {"one degree of longitude from a vertex at 60 north",
       {{{1, 60}, {1, 61}}},
       0,
       60,
       kKm * std::cos(M_PI / 3)},
      {"at the pole the longitude scale is 0.01", {{{10, 90}, {10, 91}}}, 0, 90, 10 * 0.01 * kKm},
      {"an edge whose ends coincide is a point", {{{0, 2}, {0, 2}}}, 0, 0, 2 * kKm},
      {"rings of single points measure nothing", {{{0, 2}}, {{3, 3}}}, 0, 0, inf},
  };
  for (const auto& c : cases) {
    const double d = distance_to_polygon(c.rings, c.lon, c.lat);
    if (std::isinf(c.km))
      EXPECT_TRUE(std::isinf(d) && d > 0) << c.what << ": " << d;
    else
      EXPECT_NEAR(d, c.km, 1e-9 * std::max(1.0, c.km)) << c.what;
  }
}

TEST(DistanceToPolygon, NoClosingEdgeIsAddedAndNaNPointsNeverWin) {
  // Open ring (0,0)-(2,0)-(2,2): (0.5, 1.5) lies 0.7 degrees from the missing
  // edge (2,2)-(0,0); the nearest given edge is the east one.
  const Polygon open{{{0, 0}, {2, 0}, {2, 2}}};
  EXPECT_NEAR(distance_to_polygon(open, 0.5, 1.5), 1.5 * kKm * std::cos(1.5 * M_PI / 180), 1e-9);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Polygon with_nan{{{nan, nan}, {0, 1}}, {{0, 3}, {1, 3}}};
  EXPECT_NEAR(distance_to_polygon(with_nan, 0, 0), 3 * kKm, 1e-9);
}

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
