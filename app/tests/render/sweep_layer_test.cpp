// A sweep image drawn through the radar layer's upload builder.

#include <gtest/gtest.h>

#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

// 720 rows of 100 gates, every gate the same value; first gate centred at
// 2.5 km with 1 km gates, so the first gate spans 2..3 km.
dezova::SweepImage flat_sweep(std::uint8_t code) {
  dezova::SweepImage img;
  img.gate_count = 100;
  img.codes.assign(img.az_bins * img.gate_count, code);
  img.first_gate_km = 2.5f;
  img.gate_interval_km = 1.0f;
  img.value_min = -32;
  img.value_max = 95;
  img.moment = dezova::Moment::Reflectivity;
  return img;
}

ColorTable one_colour(Rgba c) {
  ColorTable t;
  t.stops = {ColorStop{-100, c, c, true}, ColorStop{200, c, c, true}};
  return t;
}

// The upload drawn over an equatorial site at 1 km a pixel of a 256-pixel
// view, centred in the target.
std::vector<std::uint8_t> draw_over_equatorial_site(test::Offscreen& off, const RadarUpload& up) {
  MapFrame f;
  f.radar = up;
  f.draw_radar = true;
  const double s = 2.0 / (256.0 / 40030.1736);
  f.camera = {0.5f, 0.5f, static_cast<float>(s), static_cast<float>(-s)};
  return off.render(f);
}

TEST(SweepLayer, FirstGateStartsHalfAGateBeforeItsCentre) {
  const auto img = flat_sweep(150);
  const auto up = build_radar_uniform_and_lut(img, one_colour({200, 40, 10, 255}), std::nullopt, false,
                                              std::nullopt, nullptr);
  EXPECT_FLOAT_EQ(up.radar.first_gate_km, 2.0f);
  EXPECT_EQ(up.rows, 720u);
  EXPECT_EQ(up.gates, 100u);
  // The quad reaches the far edge of the last gate: 2 + 100 km.
  const auto want = radar_map_quad(2.0f, 1.0f, 100, 0, 0);
  EXPECT_EQ(up.quad, want);

  // Equatorial site, 256 km across 256 pixels: pixel column c is centred
  // (c + 0.5 - 128) km east, row r (128 - r - 0.5) km north.
  test::Offscreen off(256);
  ASSERT_TRUE(off.ok()) << off.error();
  const auto px = draw_over_equatorial_site(off, up);
  // Opaque stops are drawn at alpha 217 of 255: (200, 40, 10) over (63, 63, 80).
  const Rgba drawn = off.at(px, 137, 124);
  EXPECT_NE(drawn, test::kBackground);
  // (129, 126): 1.5 km east and north, 2.12 km out: inside the first gate's half before its centre.
  EXPECT_EQ(off.at(px, 129, 126), drawn);
  // (129, 127): 1.5 km east, 0.5 km north, 1.58 km out: before the first gate.
  EXPECT_EQ(off.at(px, 129, 127), test::kBackground);
  // (229, 127): 101.5 km out, in the last gate; (231, 127) at 103.5 km is past it.
  EXPECT_EQ(off.at(px, 229, 127), drawn);
  EXPECT_EQ(off.at(px, 231, 127), test::kBackground);
}

TEST(SweepLayer, NoDataGatesAreTransparent) {
  auto img = flat_sweep(0);
  const auto up = build_radar_uniform_and_lut(img, one_colour({200, 40, 10, 255}), std::nullopt, false,
                                              std::nullopt, nullptr);
  test::Offscreen off(64);
  ASSERT_TRUE(off.ok()) << off.error();
  const auto px = draw_over_equatorial_site(off, up);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(off.at(px, x, y), test::kBackground) << x << "," << y;
}

TEST(SweepLayer, ShortCodesAreNotClaimed) {
  auto img = flat_sweep(150);
  img.codes.resize(img.codes.size() - 150);  // one and a half rows short
  const auto up = build_radar_uniform_and_lut(img, one_colour({200, 40, 10, 255}), std::nullopt, false,
                                              std::nullopt, nullptr);
  EXPECT_EQ(up.rows, 718u);
  EXPECT_EQ(up.codes.size(), 718u * 100u);
  EXPECT_EQ(up.radar.az_bins, 718.0f);
}

}  // namespace
}  // namespace gustline
