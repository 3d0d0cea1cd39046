// Warning and outlook polygons as one overlay mesh, checked by the area the
// triangles of each colour cover, in pixels of the build zoom.

#include "app/render/feature_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/render/mercator.hpp"

namespace {

using namespace gustline;
using dezova::GeoFeature;

// Areas are compared in pixels: a world coordinate runs from 0 to 1 across the map, so multiplying
// by kWorldPx gives pixels at this zoom.
constexpr double kFeatureMeshZoom = 4;
constexpr double kWorldPx = 4096;  // 256 x 2^4
constexpr double kHalf = 0.8;      // half the outline width, in pixels

// Fill and outline have different alphas (128 and 255) because alpha is how area_px tells their
// triangles apart.
const dezova::Rgba kFill{0, 0, 255, 128};
const dezova::Rgba kStroke{255, 255, 255, 255};

// The ring is closed: the first corner is repeated as a fifth point. Corners run south-west,
// south-east, north-east, north-west.
dezova::Ring feature_mesh_box(double west, double south, double east, double north) {
  return {{west, south}, {east, south}, {east, north}, {west, north}, {west, south}};
}

GeoFeature feature_mesh_feature(dezova::Polygon rings) {
  GeoFeature f;
  f.rings = std::move(rings);
  f.fill = kFill;
  f.stroke = kStroke;
  return f;
}

// Summed area, in pixels, of the triangles whose first vertex has the alpha given.
double area_px(const OverlayGeometry& m, float alpha) {
  // The absolute cross product makes the sum independent of winding, but triangles that overlap
  // are counted twice. An index past the vertices makes at() throw, which fails the test.
  double sum = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto& a = m.vertices.at(m.indices[t]);
    if (std::abs(a.color[3] - alpha) > 1e-6f) continue;
    const auto& b = m.vertices.at(m.indices[t + 1]).world;
    const auto& c = m.vertices.at(m.indices[t + 2]).world;
    const double cross =
        (b[0] - a.world[0]) * (c[1] - a.world[1]) - (b[1] - a.world[1]) * (c[0] - a.world[0]);
    sum += std::abs(cross) / 2 * kWorldPx * kWorldPx;
  }
  return sum;
}

constexpr float kFillAlpha = 128.0f / 255.0f;

TEST(FeatureMesh, FillCoversTheBoxAndTheMitredOutlineItsEdges) {
  const auto m = tessellate_polygon_features({feature_mesh_feature({feature_mesh_box(-98, 35, -97, 36)})},
                                             kFeatureMeshZoom);
  // Mercator keeps a longitude-latitude box a rectangle.
  const double w = (mercator_x(-97) - mercator_x(-98)) * kWorldPx;
  // World y grows southward, so the southern latitude is the minuend. Here w is about 11.38 px and
  // h about 13.98 px, giving a fill of about 159 px² and an outline sum of about 83.7 px².
  const double h = (mercator_y(35) - mercator_y(36)) * kWorldPx;
  // The fill is expected to span the whole box, not the box less the inner half of its outline.
  EXPECT_NEAR(area_px(m, kFillAlpha), w * h, 1e-3);
  // A band along every side plus a square mitre of half width at each corner.
  EXPECT_NEAR(area_px(m, 1.0f), 2 * (w + h) * 2 * kHalf + 4 * kHalf * kHalf, 1e-3);
  // No vertex may lie further west or east than half the outline width, with one percent of slack
  // for float rounding.
  for (const auto& v : m.vertices) {
    EXPECT_GE(v.world[0], mercator_x(-98) - 1.01 * kHalf / kWorldPx);
    EXPECT_LE(v.world[0], mercator_x(-97) + 1.01 * kHalf / kWorldPx);
  }
}

// The second feature is opaque grey so that its first vertex can't be mistaken for one of the
// half-transparent blue feature's.
TEST(FeatureMesh, ColoursAreLinearAndIndicesOffsetAcrossFeatures) {
  GeoFeature grey = feature_mesh_feature({feature_mesh_box(-90, 30, -89, 31)});
  grey.fill = {128, 128, 128, 255};
  const auto one = tessellate_polygon_features({feature_mesh_feature({feature_mesh_box(-98, 35, -97, 36)})},
                                               kFeatureMeshZoom);
  const auto two = tessellate_polygon_features(
      {feature_mesh_feature({feature_mesh_box(-98, 35, -97, 36)}), grey}, kFeatureMeshZoom);
  ASSERT_GT(two.vertices.size(), one.vertices.size());
  // The first vertex belongs to the fill, as its alpha shows. Colour channels are converted from
  // sRGB but alpha is only scaled: 128 becomes 0.216 as a colour and 0.502 as an alpha.
  const auto& first = two.vertices.front().color;
  EXPECT_FLOAT_EQ(first[0], 0);
  EXPECT_FLOAT_EQ(first[2], 1);
  EXPECT_NEAR(first[3], 0.502, 1e-3);
  // Features are appended in order, so the vertex count of the first feature alone is where the
  // second one starts.
  const auto& second = two.vertices[one.vertices.size()].color;
  EXPECT_NEAR(second[0], 0.216, 1e-3);
  EXPECT_FLOAT_EQ(second[3], 1);
  for (auto i : two.indices) ASSERT_LT(i, two.vertices.size());
  // Checking the upper bound alone would pass if the second feature's indices restarted at 0. Each
  // index after the first feature's must therefore also be at or above the first feature's vertex
  // count.
  std::size_t second_feature_indices = 0;
  for (std::size_t k = one.indices.size(); k < two.indices.size(); ++k)
    second_feature_indices += two.indices[k] >= one.vertices.size();
  EXPECT_EQ(second_feature_indices, two.indices.size() - one.indices.size());
}

// Both rings run the same way round, so the hole has to follow from the ring's place in the
// polygon and not from its winding.
TEST(FeatureMesh, AnInnerRingCutsAHole) {
  const auto m =
      tessellate_polygon_features({feature_mesh_feature({feature_mesh_box(-98, 35, -96, 37),
                                                         feature_mesh_box(-97.5, 35.5, -96.5, 36.5)})},
                                  kFeatureMeshZoom);
  const auto area = [](double w, double s, double e, double n) {
    return (mercator_x(e) - mercator_x(w)) * (mercator_y(s) - mercator_y(n)) * kWorldPx * kWorldPx;
  };
  EXPECT_NEAR(area_px(m, kFillAlpha), area(-98, 35, -96, 37) - area(-97.5, 35.5, -96.5, 36.5), 1e-3);
}

TEST(FeatureMesh, AnAcuteCornerIsBevelledWithinTheMitreLimit) {
  // A spike pointing east with a corner of about 6 degrees: its mitre would
  // reach about 19 half widths past the tip.
  const auto m = tessellate_polygon_features(
      {feature_mesh_feature({{{-99, 35}, {-95, 35.2}, {-99, 35.4}, {-99, 35}}})}, kFeatureMeshZoom);
  ASSERT_FALSE(m.indices.empty());
  // World x is never negative here, so 0 is a valid start for the maximum.
  double east = 0;
  for (const auto& v : m.vertices) east = std::max(east, static_cast<double>(v.world[0]));
  // Distance past the tip is measured in pixels eastward and may be at most the mitre limit times
  // half the width.
  EXPECT_LE((east - mercator_x(-95)) * kWorldPx, kFeatureMiterLimit * kHalf + 1e-3);
  EXPECT_GT(east, mercator_x(-95));  // the outline still goes round the tip
}

// Mercator y goes to infinity at 90 degrees north, so without a clamp the northern corners would
// have no finite position.
TEST(FeatureMesh, LatitudesPastTheProjectionAreClamped) {
  const auto m = tessellate_polygon_features({feature_mesh_feature({feature_mesh_box(-10, 80, 10, 90)})},
                                             kFeatureMeshZoom);
  ASSERT_FALSE(m.indices.empty());
  float top = 1;
  for (const auto& v : m.vertices) {
    ASSERT_TRUE(std::isfinite(v.world[1]));
    // Outline vertices (alpha 1) are left out because the outline reaches half its width beyond
    // the polygon, past the top of the world at y = 0.
    if (v.color[3] != 1.0f) top = std::min(top, v.world[1]);
  }
  EXPECT_NEAR(top, 0.0f, 1e-6f);
}

TEST(FeatureMesh, NothingToDrawGivesNoTriangles) {
  EXPECT_TRUE(tessellate_polygon_features({}, kFeatureMeshZoom).vertices.empty());
  // The cases are no rings, an empty ring, a single point, one point three times over, and two
  // points with a NaN latitude. None encloses an area, so neither fill nor outline may come out.
  for (const dezova::Polygon& rings : std::vector<dezova::Polygon>{
           {},
           {{}},
           {{{-97, 35}}},
           {{{-97, 35}, {-97, 35}, {-97, 35}}},
           {{{-97, 35}, {NAN, 36}}},
       }) {
    const auto m = tessellate_polygon_features({feature_mesh_feature(rings)}, kFeatureMeshZoom);
    EXPECT_TRUE(m.indices.empty()) << rings.size();
  }
}

}  // namespace
