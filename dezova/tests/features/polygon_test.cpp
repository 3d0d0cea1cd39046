#include "dezova/features/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dezova::FeatureKind;
using dezova::GeoFeature;
using dezova::Polygon;
using dezova::Ring;

Ring polygon_square(double x0, double y0, double x1, double y1, bool closed = false) {
  Ring r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (closed) r.push_back(r.front());
  return r;
}

TEST(PointInPolygon, OpenAndClosedRingsAgreeEverywhere) {
  const Ring diamond_open{{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
  Ring diamond_closed = diamond_open;
  diamond_closed.push_back(diamond_open.front());
  for (double x = -2.5; x <= 2.5; x += 0.25)
    for (double y = -2.5; y <= 2.5; y += 0.25)
      EXPECT_EQ(dezova::point_in_polygon_ring({diamond_open}, x, y),
                dezova::point_in_polygon_ring({diamond_closed}, x, y))
          << x << "," << y;
  EXPECT_TRUE(dezova::point_in_polygon_ring({diamond_open}, 0.5, 0.5));
  EXPECT_FALSE(dezova::point_in_polygon_ring({diamond_open}, 1.6, 1.6));
}

TEST(PointInPolygon, RayThroughVerticesAndEdges) {
  // The ray from (-1, 0) crosses the vertex (0, 0) where the ring passes through it:
  // counted once, so the point inside is found.
  const Ring passes{{0, -1}, {0, 0}, {0, 1}, {3, 1}, {3, -1}};
  EXPECT_FALSE(dezova::point_in_polygon_ring({passes}, -1, 0));
  EXPECT_TRUE(dezova::point_in_polygon_ring({passes}, 1, 0));
  // A vertex the ring only touches (a spike down to y = 0) is counted zero or two times.
  const Ring touches{{0, 0}, {1, 2}, {-1, 2}};
  EXPECT_FALSE(dezova::point_in_polygon_ring({touches}, -1, 0));
  // On a counted edge (lon equal to the crossing) the strict test does not toggle.
  const Polygon sq{polygon_square(0, 0, 2, 2)};
  EXPECT_FALSE(dezova::point_in_polygon_ring(sq, 2, 1));  // right edge: lon == xc
  EXPECT_TRUE(dezova::point_in_polygon_ring(sq, 0, 1));   // on the left edge: only the right one toggles
}

TEST(PointInPolygon, HolesAndDegenerateRings) {
  const Polygon with_hole{polygon_square(0, 0, 10, 10), polygon_square(4, 4, 6, 6)};
  EXPECT_TRUE(dezova::point_in_polygon_ring(with_hole, 2, 2));
  EXPECT_FALSE(dezova::point_in_polygon_ring(with_hole, 5, 5));
  const Polygon two_point_hole{polygon_square(0, 0, 10, 10), Ring{{4, 4}, {6, 6}}};
  EXPECT_TRUE(dezova::point_in_polygon_ring(two_point_hole, 5, 5));
  EXPECT_FALSE(dezova::point_in_polygon_ring(Polygon{}, 0, 0));
  EXPECT_FALSE(dezova::point_in_polygon_ring(Polygon{Ring{{0, 0}, {1, 1}}}, 0.5, 0.5));
  // No wrapping: a ring written across the antimeridian is taken as written.
  const Polygon across{Ring{{179, 0}, {-179, 0}, {-179, 2}, {179, 2}}};
  EXPECT_TRUE(dezova::point_in_polygon_ring(across, 0, 1));
  EXPECT_FALSE(dezova::point_in_polygon_ring(across, 179.5, 1));
}

TEST(PolygonsIntersect, OverlapTouchContainmentAndApart) {
  const Ring a = polygon_square(0, 0, 2, 2);
  struct Case {
    const char* what;
    Ring b;
    bool overlap;
  } cases[] = {
      {"crossing", polygon_square(1, 1, 3, 3), true},
      {"shared edge", polygon_square(2, 0, 4, 2), true},
      {"shared corner", polygon_square(2, 2, 4, 4), true},
      {"inside", polygon_square(0.5, 0.5, 1.5, 1.5), true},
      {"around", polygon_square(-5, -5, 5, 5), true},
      {"apart by a hair", polygon_square(2.0000001, 0, 4, 2), false},
      {"apart diagonally", polygon_square(3, 3, 4, 4), false},
      {"too few points", Ring{{0, 0}, {1, 1}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dezova::polygons_intersect(a, c.b), c.overlap) << c.what;
    EXPECT_EQ(dezova::polygons_intersect(c.b, a), c.overlap) << c.what << " (swapped)";
  }
  // Boxes that overlap without the rings meeting: two triangles facing apart.
  const Ring t1{{0, 0}, {4, 0}, {0, 4}};
  const Ring t2{{4, 4}, {4, 1}, {1, 4}};
  EXPECT_FALSE(dezova::polygons_intersect(t1, t2));
  // A NaN coordinate never becomes a bound.
  Ring with_nan = polygon_square(1, 1, 3, 3);
  with_nan.push_back({std::nan(""), std::nan("")});
  EXPECT_TRUE(dezova::polygons_intersect(a, with_nan));
}

TEST(FeaturesAtPoint, MostImportantFirstTiesInInputOrder) {
  auto feature = [](FeatureKind k, std::string title, Ring ring) {
    GeoFeature f;
    f.kind = k;
    f.title = std::move(title);
    f.rings = {std::move(ring)};
    return f;
  };
  std::vector<GeoFeature> fs = {
      feature(FeatureKind::Outlook, "outlook", polygon_square(-10, -10, 10, 10)),
      feature(FeatureKind::Warning, "warning A", polygon_square(-1, -1, 1, 1)),
      feature(FeatureKind::Watch, "watch", polygon_square(-5, -5, 5, 5)),
      feature(FeatureKind::Warning, "far warning", polygon_square(20, 20, 21, 21)),
      feature(FeatureKind::Warning, "warning B", polygon_square(-2, -2, 2, 2)),
      GeoFeature{},  // no rings: never contains anything
  };
  auto hits = dezova::features_at_point(fs, 0, 0);
  std::vector<std::string> titles;
  for (auto* f : hits) titles.push_back(f->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"warning A", "warning B", "watch", "outlook"}));
  EXPECT_TRUE(dezova::features_at_point(fs, 50, 50).empty());

  // More than twenty hits still keep equal priorities in input order.
  std::vector<GeoFeature> many;
  for (int i = 0; i < 30; ++i)
    many.push_back(feature(i % 2 ? FeatureKind::Statement : FeatureKind::ProbSevere, std::to_string(i),
                           polygon_square(-1, -1, 1, 1)));
  many.push_back(feature(FeatureKind::Warning, "w", polygon_square(-1, -1, 1, 1)));
  auto all = dezova::features_at_point(many, 0, 0);
  ASSERT_EQ(all.size(), 31u);
  EXPECT_EQ(all[0]->title, "w");
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(all[i]->title, std::to_string(i - 1));
}

}  // namespace
