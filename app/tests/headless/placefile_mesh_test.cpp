// Placefile items as overlay triangles, checked by what the triangles cover.

#include "app/headless/placefile_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/render/mercator.hpp"

namespace {

using namespace gustline;
namespace ps = dezova::placefile_shape;

constexpr double kPlacefileMeshZoom = 8;
constexpr double kPx = 1.0 / 65536;  // one pixel at zoom 8

dezova::PlacefileItem item(dezova::PlacefileShape shape,
                           std::optional<dezova::GeoPoint> anchor = std::nullopt) {
  return dezova::PlacefileItem{anchor, std::move(shape), std::nullopt, 999};
}

OverlayGeometry mesh_of(const std::vector<dezova::PlacefileItem>& items, float opacity = 1.0f) {
  std::vector<PlacefileOverlayEntry> entries;
  for (const auto& i : items) entries.push_back({&i, opacity});
  return build_placefile_overlay(entries, kPlacefileMeshZoom);
}

// How many triangles of the mesh hold the world point.
int coverage(const OverlayGeometry& m, double x, double y) {
  int n = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto& a = m.vertices.at(m.indices[t]).world;
    const auto& b = m.vertices.at(m.indices[t + 1]).world;
    const auto& c = m.vertices.at(m.indices[t + 2]).world;
    auto side = [&](const float* p, const float* q) {
      return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
    };
    const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    n += (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  }
  return n;
}

TEST(PlacefileMesh, StrokesAreAtLeastOnePixelWideWithRoundEnds) {
  const double y = mercator_y(35), x0 = mercator_x(-98), x1 = mercator_x(-97);
  for (const auto& [width, half_px] :
       std::vector<std::pair<float, double>>{{2, 1}, {0, 0.5}, {0.5, 0.5}, {6, 3}}) {
    const auto m = mesh_of({item(ps::Line{{{-98, 35}, {-97, 35}}, {255, 255, 255, 255}, width})});
    const double mid = (x0 + x1) / 2;
    EXPECT_GE(coverage(m, mid, y + (half_px - 0.1) * kPx), 1) << width;
    EXPECT_EQ(coverage(m, mid, y + (half_px + 0.1) * kPx), 0) << width;
    EXPECT_GE(coverage(m, mid, y - (half_px - 0.1) * kPx), 1) << width;
    // The round cap reaches half a width beyond the end, but not its corner.
    EXPECT_GE(coverage(m, x1 + (half_px * 0.8) * kPx, y), 1) << width;
    EXPECT_EQ(coverage(m, x1 + (half_px * 1.2) * kPx, y), 0) << width;
  }
  // A bend is joined round on its outer side: the corner point beyond the
  // bend, half a width away diagonally, is covered.
  const auto bend = mesh_of({item(ps::Line{{{-98, 35}, {-97, 35}, {-97, 34}}, {255, 255, 255, 255}, 20})});
  EXPECT_GE(coverage(bend, x1 + 6 * kPx, y - 6 * kPx), 1);
  EXPECT_EQ(coverage(bend, x1 + 9 * kPx, y - 9 * kPx), 0);
  EXPECT_TRUE(mesh_of({item(ps::Line{{}, {}, 1})}).indices.empty());
}

TEST(PlacefileMesh, PolygonsFillEvenOddWithHoles) {
  const auto m = mesh_of({item(ps::Polygon{{{{-98, 34}, {-96, 34}, {-96, 36}, {-98, 36}},
                                            {{-97.5, 34.5}, {-96.5, 34.5}, {-96.5, 35.5}, {-97.5, 35.5}}},
                                           {255, 0, 0, 255}})});
  const double y = mercator_y(35);
  EXPECT_EQ(coverage(m, mercator_x(-97), y), 0);     // the hole
  EXPECT_EQ(coverage(m, mercator_x(-97.75), y), 1);  // the ring, covered once
  EXPECT_EQ(coverage(m, mercator_x(-99), y), 0);
  // A self-intersecting bow tie fills both lobes.
  const auto bow = mesh_of({item(ps::Polygon{{{{-98, 34}, {-96, 36}, {-96, 34}, {-98, 36}}}, {1, 2, 3, 4}})});
  EXPECT_EQ(coverage(bow, mercator_x(-97.8), mercator_y(35)), 1);
  EXPECT_EQ(coverage(bow, mercator_x(-96.2), mercator_y(35)), 1);
  EXPECT_EQ(coverage(bow, mercator_x(-97), mercator_y(34.2)), 0);  // below the crossing: outside
  EXPECT_EQ(coverage(bow, mercator_x(-97.8), mercator_y(35.9)), 0);
}

TEST(PlacefileMesh, TrianglesAnchorsColoursAndAppending) {
  OverlayGeometry m;
  m.vertices.resize(5);
  const std::vector<dezova::PlacefileItem> items = {
      item(ps::Triangles{{{{10, 10}, {0, 0, 255, 128}},
                          {{0, 0}, {128, 128, 128, 255}},
                          {{0, 90}, {}},
                          {{-180, 90}, {}}}},
           dezova::GeoPoint{-97, 35}),
      item(ps::Triangles{{{{-180, 90}, {255, 255, 255, 255}}, {{0, -90}, {}}, {{180, 0}, {}}}}),
      item(ps::Text{"label", "", {-97, 35}, {}}),
      item(ps::Icon{"", {-97, 35}, std::nullopt, {}, 0}),
  };
  std::vector<PlacefileOverlayEntry> entries;
  for (const auto& i : items) entries.push_back({&i, 0.5f});
  build_placefile_mesh(m, entries, kPlacefileMeshZoom);
  ASSERT_EQ(m.vertices.size(), 5u + 4 + 3);  // texts and icons add nothing
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{5, 6, 7, 8, 9, 10, 11}));
  // (10, 10) in an object: ten pixels east and ten north of the anchor.
  const auto& v = m.vertices[5];
  EXPECT_NEAR(v.world[0], mercator_x(-97) + 10 * kPx, 1e-7);
  EXPECT_NEAR(v.world[1], mercator_y(35) - 10 * kPx, 1e-7);
  EXPECT_FLOAT_EQ(v.color[0], 0);
  EXPECT_FLOAT_EQ(v.color[2], 1);
  EXPECT_NEAR(v.color[3], 0.251, 0.001);
  EXPECT_NEAR(m.vertices[6].color[0], 0.216, 0.001);
  // Without an anchor: the Mercator square, latitude 90 clamped to its top.
  EXPECT_FLOAT_EQ(m.vertices[9].world[0], 0);
  EXPECT_NEAR(m.vertices[9].world[1], 0, 1e-9);
  EXPECT_FLOAT_EQ(m.vertices[10].world[1], 1);
  EXPECT_FLOAT_EQ(m.vertices[11].world[0], 1);
  EXPECT_FLOAT_EQ(srgb_byte_to_linear(255), 1);
  EXPECT_FLOAT_EQ(srgb_byte_to_linear(0), 0);
  EXPECT_NEAR(srgb_byte_to_linear(10), 10 / 255.0 / 12.92, 1e-7);
}

TEST(PlacefileMesh, NonFinitePointsAreLeftOut) {
  const double nan = std::nan("");
  const auto m =
      mesh_of({item(ps::Line{{{-98, 35}, {nan, 35}, {-97, 35}}, {255, 255, 255, 255}, 2}),
               item(ps::Polygon{{{{-98, 34}, {-96, nan}, {-96, 36}, {-98, 36}}}, {255, 0, 0, 255}})});
  for (const auto& v : m.vertices) {
    EXPECT_TRUE(std::isfinite(v.world[0]) && std::isfinite(v.world[1]));
  }
  EXPECT_GE(coverage(m, mercator_x(-97.5), mercator_y(35)), 1);
}

}  // namespace
