// The radar pipeline against the fragment maths done on the CPU, and a few
// pixels worked out by hand.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <tuple>

#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/render/fragment_reference.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

constexpr std::uint32_t kRows = 720;
constexpr std::uint32_t kGates = 100;

// Codes that change from gate to gate and row to row, with no-data and
// range-folded gates scattered through.
std::vector<std::uint8_t> pattern_codes() {
  std::vector<std::uint8_t> c(kRows * kGates);
  for (std::uint32_t row = 0; row < kRows; ++row)
    for (std::uint32_t g = 0; g < kGates; ++g) {
      std::uint32_t v = 2 + (row / 9 * 7 + g * 13) % 254;
      if ((row / 30 + g / 10) % 7 == 3) v = 0;
      if ((row / 45 + g / 12) % 11 == 5) v = 1;
      c[row * kGates + g] = static_cast<std::uint8_t>(v);
    }
  return c;
}

// Opaque, distinct entries; entry 1 range-folded magenta at alpha 179;
// entries 2..20 below a display threshold (alpha 0). Rows 1 and 2 are tints.
std::array<std::uint8_t, 3 * 1024> pattern_lut() {
  std::array<std::uint8_t, 3 * 1024> lut{};
  for (int row = 0; row < 3; ++row)
    for (int i = 2; i < 256; ++i) {
      std::uint8_t* e = &lut[row * 1024 + i * 4];
      e[0] = static_cast<std::uint8_t>(row == 1 ? 20 : i);
      e[1] = static_cast<std::uint8_t>(row == 2 ? 30 : 255 - i);
      e[2] = static_cast<std::uint8_t>((i * 37) % 256);
      e[3] = i <= 20 ? 0 : 255;
    }
  for (int row = 0; row < 3; ++row) {
    std::uint8_t* e = &lut[row * 1024 + 4];
    e[0] = 255, e[1] = 0, e[2] = 255, e[3] = 179;
  }
  return lut;
}

RadarUpload make_upload(float lat, float lon, float first_gate_km, float interval_km, bool smoothing) {
  RadarUpload up;
  up.codes = pattern_codes();
  up.lut = pattern_lut();
  up.rows = kRows;
  up.gates = kGates;
  Radar& r = up.radar;
  r.radar_lat = lat;
  r.radar_lon = lon;
  r.first_gate_km = first_gate_km;
  r.gate_interval_km = interval_km;
  r.az_bins = kRows;
  r.gate_count = kGates;
  r.smoothing = smoothing ? 1.0f : 0.0f;
  up.quad = radar_map_quad(first_gate_km, interval_km, kGates, lat, lon);
  return up;
}

// A camera centred on the site that shows `km_across` of ground at the equator.
Camera site_camera(float lat, float lon, double km_across) {
  const double world_across = km_across / 40030.1736;
  const double s = 2.0 / world_across;
  return {static_cast<float>(mercator_x(lon)), static_cast<float>(mercator_y(lat)), static_cast<float>(s),
          static_cast<float>(-s)};
}

// A record tinted by a class grid of nx x ny cells over west, north, east, south.
Radar with_class_grid(Radar r, const std::array<float, 6>& grid) {
  r.tint = 1;
  std::tie(r.flag_nx, r.flag_ny, r.flag_west, r.flag_north, r.flag_east, r.flag_south) =
      std::tuple(grid[0], grid[1], grid[2], grid[3], grid[4], grid[5]);
  return r;
}

// Each look of the sweep (a program of its own): smoothed 1, storm-relative
// 2, tinted by a class grid 4, in every combination.
class RadarPipeline : public ::testing::TestWithParam<int> {};

TEST_P(RadarPipeline, MatchesTheFragmentMathsAtAMidLatitudeSite) {
  const int look = GetParam();
  const bool smoothing = (look & 1) != 0;
  GUSTLINE_OFFSCREEN(off, 192);
  MapFrame f;
  f.radar = make_upload(41.6044f, -88.0844f, 2.125f, 1.0f, smoothing);
  if (look & 2) {
    f.radar->radar.srv = 1;
    f.radar->radar.motion_e = 9;
    f.radar->radar.motion_n = -4;
  }
  if (look & 4) {
    // A 3 x 2 class grid over the site's east: rain, snow and mixed cells.
    f.radar->precip_flags = {0, 1, 2, 2, 0, 1};
    f.radar->radar = with_class_grid(f.radar->radar, {3, 2, -88.5f, 42.4f, -86.9f, 40.9f});
  }
  f.draw_radar = true;
  f.camera = site_camera(41.6044f, -88.0844f, 220.0 * std::cos(41.6044 * 3.14159265 / 180.0));
  const RadarUpload up = *f.radar;
  const auto px = off.render(f);
  const auto c = test::compare_radar_with_reference(off, px, up, f.camera, smoothing ? 3 : 1);
  // The smoothed blend changes faster from pixel to pixel, so fewer are stable.
  EXPECT_GT(c.stable, 192u * 192u * 4 / 10);
  EXPECT_GT(c.drawn, 192u * 192u / 6);
  EXPECT_LE(c.mismatched, c.stable / 500) << c.mismatched << " of " << c.stable << " stable pixels differ";
}

INSTANTIATE_TEST_SUITE_P(EveryLook, RadarPipeline, ::testing::Range(0, 8));

// Equatorial site at (0, 0), first gate starting at 2 km, 1 km gates; the
// camera shows 256 km across 256 pixels, so pixel column c has its centre
// (c + 0.5 - 128) km east of the site and row r (128 - r - 0.5) km north.
class HandWorked : public ::testing::Test {
 protected:
  void SetUp() override {
    up_ = make_upload(0, 0, 2.0f, 1.0f, false);
    up_.codes[174 * kGates + 8] = 200;
    up_.codes[2 * kGates + 25] = 57;
    up_.codes[401 * kGates + 75] = 123;
    up_.codes[179 * kGates + 60] = 90;
    frame_.draw_radar = true;
    frame_.camera = site_camera(0, 0, 256.0);
  }
  Rgba entry(int i, int row = 0) const {
    const auto* e = &up_.lut[row * 1024 + i * 4];
    return {e[0], e[1], e[2], e[3]};
  }
  // The tint on, over a grid of two cells west to east over 0..1° E and 1° S..1° N.
  void tint_two_cells(std::vector<std::uint8_t> flags) {
    up_.precip_flags = std::move(flags);
    up_.radar.tint = 1;
    up_.radar.flag_nx = 2;
    up_.radar.flag_ny = 1;
    up_.radar.flag_west = 0.0f;
    up_.radar.flag_east = 1.0f;
    up_.radar.flag_north = 1.0f;
    up_.radar.flag_south = -1.0f;
    frame_.radar = up_;
  }
  RadarUpload up_;
  MapFrame frame_;
};

TEST_F(HandWorked, NearestPixels) {
  GUSTLINE_OFFSCREEN(off, 256);
  frame_.radar = up_;
  const auto px = off.render(frame_);
  // (138, 127): 10.5 km east, 0.5 km north. Range sqrt(10.5² + 0.5²) = 10.512 km,
  // gate (10.512 - 2) / 1 = 8.51 -> 8; azimuth atan2(10.5, 0.5) = 87.27° -> bin 174.5 -> row 174.
  EXPECT_EQ(off.at(px, 138, 127), entry(200));
  // (128, 100): 0.5 km east, 27.5 km north. Range 27.505 km -> gate 25; azimuth 1.04° -> row 2.
  EXPECT_EQ(off.at(px, 128, 100), entry(57));
  // (100, 200): 27.5 km west, 72.5 km south. Range 77.54 km -> gate 75;
  // azimuth 180 + atan(27.5 / 72.5) = 200.77° -> bin 401.5 -> row 401.
  EXPECT_EQ(off.at(px, 100, 200), entry(123));
  // (129, 128): 1.5 km east, 0.5 km south: range 1.58 km, before the first gate.
  EXPECT_EQ(off.at(px, 129, 128), test::kBackground);
}

TEST_F(HandWorked, RangeFoldedGateShowsNearestButNotSmoothed) {
  GUSTLINE_OFFSCREEN(off, 256);
  // Row 174, gate 8 made range folded; its neighbours no data.
  for (int row = 170; row < 180; ++row)
    for (int g = 5; g < 12; ++g) up_.codes[row * kGates + g] = 0;
  up_.codes[174 * kGates + 8] = 1;
  frame_.radar = up_;
  auto px = off.render(frame_);
  // Entry 1 = (255, 0, 255) at alpha 179 over (63, 63, 80): in linear light
  // R = 1.0 x 0.702 + 0.0497 x 0.298 = 0.717 -> 220; G = 0.0497 x 0.298 = 0.0148 -> 32 or 33;
  // B = 0.702 + 0.0802 x 0.298 = 0.726 -> 221; alpha 1.
  EXPECT_LE(test::max_channel_diff(off.at(px, 138, 127), Rgba{220, 33, 221, 255}), 1);

  up_.radar.smoothing = 1;
  frame_.radar = up_;
  px = off.render(frame_);
  EXPECT_EQ(off.at(px, 138, 127), test::kBackground);  // skipped like no data: all four neighbours invalid
}

TEST_F(HandWorked, EntriesBelowTheThresholdLeaveTheBackground) {
  GUSTLINE_OFFSCREEN(off, 256);
  up_.codes[174 * kGates + 8] = 15;  // alpha 0 in the table
  frame_.radar = up_;
  const auto px = off.render(frame_);
  EXPECT_EQ(off.at(px, 138, 127), test::kBackground);
}

TEST_F(HandWorked, SmoothedBlendInsideAGateKeepsItsOwnValue) {
  GUSTLINE_OFFSCREEN(off, 256);
  // A uniform block of code 100 around (row 174, gate 8): every neighbour the
  // blend reaches holds 100, so the colour is entry 100 exactly.
  for (int row = 168; row < 181; ++row)
    for (int g = 5; g < 12; ++g) up_.codes[row * kGates + g] = 100;
  up_.radar.smoothing = 1;
  frame_.radar = up_;
  const auto px = off.render(frame_);
  EXPECT_LE(test::max_channel_diff(off.at(px, 138, 127), entry(100)), 1);
}

TEST_F(HandWorked, StormMotionShiftsCodesButNotRangeFolded) {
  GUSTLINE_OFFSCREEN(off, 256);
  for (int g = 0; g < static_cast<int>(kGates); ++g) {
    up_.codes[174 * kGates + g] = 100;  // east of the site
    up_.codes[2 * kGates + g] = 1;      // north of the site
  }
  up_.radar.srv = 1;
  up_.radar.motion_e = 30;  // index units
  up_.radar.motion_n = 0;
  frame_.radar = up_;
  const auto px = off.render(frame_);
  // Azimuth 87.27°: 100 - 30 x sin(87.27°) = 100 - 29.966 = 70.03 -> entry 70.
  EXPECT_EQ(off.at(px, 138, 127), entry(70));
  // The range-folded gate north of the site keeps entry 1.
  EXPECT_LE(test::max_channel_diff(off.at(px, 128, 100), Rgba{220, 33, 221, 255}), 1);
}

TEST_F(HandWorked, ClassGridPicksTheTintRow) {
  GUSTLINE_OFFSCREEN(off, 256);
  // Class 7 (mixed) east of 0.5° E.
  tint_two_cells({0, 7});
  const auto px = off.render(frame_);
  // (138, 127) lies 10.5 km east, in the west cell: class 0, the user's row.
  EXPECT_EQ(off.at(px, 138, 127), entry(200, 0));
  // (190, 127): 62.5 km east = 0.562° E, the east cell: class 7 -> row 2.
  // Range 62.50 km -> gate 60; azimuth 89.54° -> row 179.
  EXPECT_EQ(off.at(px, 190, 127), entry(90, 2));
  // (100, 200) lies west of the grid: row 0.
  EXPECT_EQ(off.at(px, 100, 200), entry(123, 0));
}

TEST_F(HandWorked, MisfittingClassGridFallsBackToRain) {
  GUSTLINE_OFFSCREEN(off, 256);
  tint_two_cells({7, 7, 7});  // three bytes for a 2 x 1 grid
  const auto px = off.render(frame_);
  EXPECT_EQ(off.at(px, 190, 127), entry(90, 0));
}

}  // namespace
}  // namespace gustline
