/*
 * Checks how a grid of floats becomes one byte per cell plus a 256-entry RGBA table to colour
 * those bytes. Continuous ramps scale the value to a position t and use codes 2 to 255, leaving 0
 * and 1 transparent. Categorical kinds use the value itself as the code, and lightning follows a
 * rule of its own. Most tests wrap a few values with grid_of, run build_field_lut and compare the
 * codes, then read colours back with field_ramps_entry. Others call the table builders directly.
 */
#include "app/render/field_ramps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/render/mercator.hpp"

namespace gustline {
namespace {

// A single row as wide as the list, so code i in the result belongs to value i.
FieldGrid grid_of(const std::vector<float>& v, double north = 40, double south = 30) {
  return FieldGrid{v, v.size(), 1, -100, -90, north, south};
}

Rgba field_ramps_entry(const Lut256& lut, std::size_t i) {
  return {lut[4 * i], lut[4 * i + 1], lut[4 * i + 2], lut[4 * i + 3]};
}

// The rule is code = 2 + int(253 * t), with t the value's place in the ramp's range. A value below
// the range or NaN gives 0, and one above it gives 255.
TEST(FieldRamps, ContinuousIndexRule) {
  struct Case {
    GridOverlayKind kind;
    float x;
    int index;
  };
  // Some kinds convert or fold the value first. Rotation, shear and wind use the magnitude, so -10
  // and 10 share code 44. Snowfall of 0.0254 m is 1 inch on a log scale from 0.1 to 24: t is about
  // 0.420, so the code is 2 + 106 = 108. Wind of -20 m/s is 38.9 knots, t about 0.452, code 116.
  // Cape keeps its sign, so minus infinity gives 0.
  const std::vector<Case> cases = {
      {GridOverlayKind::Rotation, 10, 44},
      {GridOverlayKind::Rotation, -10, 44},
      {GridOverlayKind::Rotation, 3.9f, 0},
      {GridOverlayKind::Rotation, 4, 2},
      {GridOverlayKind::Rotation, 500, 255},
      {GridOverlayKind::AzShear, -40, 255},
      {GridOverlayKind::PrecipRate, 0.2f, 0},
      {GridOverlayKind::PrecipRate, 100, 255},
      {GridOverlayKind::PrecipRate, 5, 128},
      {GridOverlayKind::PrecipRate, NAN, 0},
      {GridOverlayKind::GlobalMslp, 101325, 170},  // 1013.25 hPa, t ≈ 0.666
      {GridOverlayKind::Snowfall, 0.0254f,
       2 + static_cast<int>(253 * (std::log10(1.0f) - std::log10(0.1f)) /
                            (std::log10(24.0f) - std::log10(0.1f)))},
      {GridOverlayKind::GlobalWind10m, -20, 2 + static_cast<int>(253 * (20 * 1.943844f - 5) / 75)},
      {GridOverlayKind::Cape, -INFINITY, 0},
      {GridOverlayKind::Cape, INFINITY, 255},
  };
  for (const auto& c : cases) {
    auto up = build_field_lut(c.kind, grid_of({c.x}));
    ASSERT_EQ(up.codes.size(), 1u);
    EXPECT_EQ(up.codes[0], c.index) << static_cast<int>(c.kind) << " x=" << c.x;
    EXPECT_EQ(up.kind, c.kind);
  }
}

TEST(FieldRamps, CategoricalRule) {
  // Values are truncated to whole codes (3.9 becomes 3) and held to 0 to 255 (300 becomes 255, -5
  // becomes 0), with NaN as 0.
  auto up = build_field_lut(GridOverlayKind::PrecipType, grid_of({91, 2, 300, NAN, -5, 3.9f}));
  EXPECT_EQ(up.codes, (std::vector<std::uint8_t>{91, 2, 255, 0, 0, 3}));
  EXPECT_EQ(field_ramps_entry(up.lut, 91), (Rgba{80, 220, 120, 200}));
  EXPECT_EQ(field_ramps_entry(up.lut, 3), (Rgba{90, 150, 240, 200}));
  // Code 2 is a colour in a continuous table but here is just a category without one, so it stays
  // transparent.
  EXPECT_EQ(field_ramps_entry(up.lut, 2)[3], 0);
  EXPECT_EQ(field_ramps_entry(up.lut, 255)[3], 0);
  EXPECT_EQ(field_ramps_entry(up.lut, 0)[3], 0);
  // Counting over the whole table catches a colour put at a code that the checks above don't name.
  int visible = 0;
  for (std::size_t i = 0; i < 256; ++i) visible += field_ramps_entry(up.lut, i)[3] != 0;
  EXPECT_EQ(visible, 7);

  auto hca = build_field_lut(GridOverlayKind::Hca, grid_of({150}));
  EXPECT_EQ(field_ramps_entry(hca.lut, 150), (Rgba{240, 150, 200, 200}));
}

TEST(FieldRamps, KindsWithoutRampAreTransparent) {
  for (auto kind : {GridOverlayKind::Mrms, GridOverlayKind::Hrrr, GridOverlayKind::Mosaic,
                    GridOverlayKind::CompositeLocal, GridOverlayKind::ModelDiff}) {
    // The codes still match the grid in number, but each is 0 whatever the value.
    auto up = build_field_lut(kind, grid_of({1, 50, 1000}));
    EXPECT_EQ(up.codes, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(up.lut, Lut256{});
    EXPECT_EQ(field_ramp(kind), nullptr);
  }
}

TEST(FieldRamps, EveryRampedKindHasAWellFormedRamp) {
  int ramps = 0;
  for (std::size_t k = 0; k < kGridOverlayKindCount; ++k) {
    const auto* r = field_ramp(static_cast<GridOverlayKind>(k));
    if (!r) continue;
    ++ramps;
    EXPECT_FALSE(r->name.empty());
    // Only continuous ramps have stops and a range, so a ramp of another shape is checked for its
    // name alone.
    if (const auto* c = std::get_if<ContinuousRamp>(&r->shape)) {
      ASSERT_FALSE(c->stops.empty());
      // With stops at exactly 0 and 1, every t in range lies between two of them.
      EXPECT_EQ(c->stops.front().position, 0.0f) << r->name;
      EXPECT_EQ(c->stops.back().position, 1.0f) << r->name;
      EXPECT_LT(c->min, c->max) << r->name;
    }
  }
  EXPECT_EQ(ramps, 31);  // 37 kinds less 5 coloured elsewhere and lightning
  // The two kinds return the same ramp object, not equal copies.
  EXPECT_EQ(field_ramp(GridOverlayKind::Mesh), field_ramp(GridOverlayKind::HailMehs));
}

TEST(FieldRamps, LutFromStops) {
  // A lone stop has no neighbour to blend with, so its colour fills entries 2 to 255 wherever it
  // is placed.
  const FieldRampStop one[] = {{0.3f, {10, 20, 30}}};
  auto lut = lut_from_ramp_stops(one, 77);
  EXPECT_EQ(field_ramps_entry(lut, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(field_ramps_entry(lut, 1), (Rgba{0, 0, 0, 0}));
  for (std::size_t i = 2; i < 256; ++i) ASSERT_EQ(field_ramps_entry(lut, i), (Rgba{10, 20, 30, 77}));

  // Channels are truncated, not rounded: halfway from 0 to 255 is 127.
  const FieldRampStop two[] = {{0, {0, 255, 0}}, {1, {255, 0, 1}}};
  auto g = lut_from_ramp_stops(two, 255);
  EXPECT_EQ(field_ramps_entry(g, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(field_ramps_entry(g, 255), (Rgba{255, 0, 1, 255}));
  // Entry i stands for t = (i - 2) / 253, so entry 2 is 0 and entry 255 is 1. Entry 128 is t =
  // 0.498: red is 126.996, cut to 126, and green is 128.004, cut to 128.
  const float t = 126.0f / 253.0f;
  EXPECT_EQ(field_ramps_entry(g, 128)[0], static_cast<int>(255 * t));
  EXPECT_EQ(field_ramps_entry(g, 128)[1], static_cast<int>(255 - 255 * t));

  // Stops that start above 0 keep the first colour below them; a gap past the
  // last stop takes the last colour.
  const FieldRampStop inner[] = {{0.5f, {100, 0, 0}}, {0.6f, {200, 0, 0}}};
  auto in = lut_from_ramp_stops(inner, 255);
  EXPECT_EQ(field_ramps_entry(in, 2)[0], 100);
  EXPECT_EQ(field_ramps_entry(in, 255)[0], 200);
  // Coincident stops do not divide by zero.
  const FieldRampStop same[] = {{0, {1, 1, 1}}, {0, {9, 9, 9}}, {1, {9, 9, 9}}};
  EXPECT_EQ(field_ramps_entry(lut_from_ramp_stops(same, 255), 2), (Rgba{1, 1, 1, 255}));
}

TEST(FieldRamps, SpeedRampIsShared) {
  const auto& a = speed_ramp_lut();
  // Equal addresses show that one table is kept and handed out, not rebuilt on each call.
  EXPECT_EQ(&a, &speed_ramp_lut());
  EXPECT_EQ(field_ramps_entry(a, 2), (Rgba{120, 165, 205, 255}));
  EXPECT_EQ(field_ramps_entry(a, 255), (Rgba{230, 95, 200, 255}));
  EXPECT_EQ(field_ramps_entry(a, 1)[3], 0);
}

TEST(FieldRamps, Lightning) {
  auto up = build_field_lut(GridOverlayKind::Lightning, grid_of({0, -1, 1, NAN, 0.01f, 100}));
  EXPECT_EQ(up.kind, GridOverlayKind::Lightning);
  EXPECT_EQ(up.codes, (std::vector<std::uint8_t>{0, 0, 217, 0, 2, 255}));
  // Unlike the other ramps, entry 0 is transparent white and entry 1 is already opaque.
  EXPECT_EQ(field_ramps_entry(up.lut, 0), (Rgba{255, 255, 255, 0}));
  EXPECT_EQ(field_ramps_entry(up.lut, 1)[3], 255);
  EXPECT_EQ(field_ramps_entry(up.lut, 255), (Rgba{230, 60, 200, 255}));
  // Entry 166: t = 0.651 lies in the last segment.
  const float f = (166.0f / 255.0f - 0.65f) / 0.35f;
  EXPECT_EQ(field_ramps_entry(up.lut, 166)[2], static_cast<int>(40 + 160 * f));
}

TEST(FieldRamps, QuadAndUniform) {
  std::vector<float> v(6, 1.0f);
  // Three columns by two rows, followed by the west, east, north and south edges in degrees.
  FieldGrid g{v, 3, 2, -110, -80, 89, 20};
  auto up = build_field_lut(GridOverlayKind::Cape, g);
  EXPECT_EQ(up.nx, 3u);
  EXPECT_EQ(up.ny, 2u);
  EXPECT_FLOAT_EQ(up.quad[0], (-110.0f + 180) / 360);
  EXPECT_FLOAT_EQ(up.quad[2], (-80.0f + 180) / 360);
  EXPECT_NEAR(up.quad[1], 0.0, 1e-6);  // 89° N is clamped to the top of the square
  EXPECT_FLOAT_EQ(up.quad[3], static_cast<float>(mercator_y(20)));
  // The record keeps the true 89 degrees although the quad was clamped: cells are looked up by
  // latitude from the record, while the quad only bounds what is drawn.
  EXPECT_EQ(up.mrms.lat_north, 89.0f);
  EXPECT_EQ(up.mrms.lon_east, -80.0f);
  EXPECT_EQ(up.mrms.nx, 3.0f);
  EXPECT_EQ(up.mrms.ny, 2.0f);
  EXPECT_EQ(up.mrms.opacity, 1.0f);
  EXPECT_EQ(up.mrms._pad5, 0.0f);
}

}  // namespace
}  // namespace gustline
