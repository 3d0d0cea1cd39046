#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;
using test::ImageShape;
using test::set_code;

// Outbound code 115 is -13.55 m/s; the weakest inbound code that still makes 25 m/s
// with it is 140 (+11.55 m/s, 25.10 apart); code 139 (+10.54) falls 0.9 m/s short.
constexpr std::uint8_t kAway = 115;
const std::uint8_t kToward =
    test::lowest_code_at_least(Moment::Velocity, code_value(Moment::Velocity, kAway) + 25.0f);

SweepImage velocity(ImageShape s = {}) {
  return blank_image(Moment::Velocity, s);
}

// Gate pairs between row `row` and the row after it (wrapping), at the given gates.
void plant_pairs(SweepImage& im, std::size_t row, std::vector<std::size_t> gates, std::uint8_t a,
                 std::uint8_t b) {
  for (std::size_t g : gates) {
    set_code(im, row, g, a);
    set_code(im, (row + 1) % im.az_bins, g, b);
  }
}

TEST(RotationCouplets, FindsTheCoupletWherePlanted) {
  SweepImage im = velocity();
  plant_pairs(im, 200, {200, 201, 202}, kToward, kAway);  // 52 km at azimuth 100.25
  const auto found = detect_rotation_couplets(im, test::weather_everywhere());
  ASSERT_EQ(found.size(), 1u);
  const RotationCouplet& c = found[0];
  EXPECT_EQ(c.gates, 3u);
  const float va = code_value(Moment::Velocity, kToward), vb = code_value(Moment::Velocity, kAway);
  EXPECT_FLOAT_EQ(c.vrot, (va - vb) * 0.5f);
  EXPECT_FLOAT_EQ(c.max_shear, va - vb);
  EXPECT_FLOAT_EQ(c.range_km, 52.375f);  // the middle gate
  const GeoLatLon mid = gate_location(im.radar_lat, im.radar_lon, 52.375, 100.25);
  EXPECT_NEAR(c.lat, mid.lat, 1e-5);
  EXPECT_NEAR(c.lon, mid.lon, 1e-5);

  // One code step weaker on one pair: two pairs left, no couplet.
  set_code(im, 200, 202, kToward - 1);
  EXPECT_TRUE(detect_rotation_couplets(im, test::weather_everywhere()).empty());
}

TEST(RotationCouplets, ShearAndSignRules) {
  struct Case {
    const char* what;
    float lo, hi;  // the image's value range; codes 2 and 255 stand for exactly these
    bool found;
  };
  const Case cases[] = {
      {"+12.5 and -12.5", -12.5f, 12.5f, true}, {"+12 and -12.9", -12.9f, 12.0f, false},
      {"0 and +30", 0.0f, 30.0f, false},        {"+5 and +40", 5.0f, 40.0f, false},
      {"-40 and -5", -40.0f, -5.0f, false},
  };
  for (const Case& c : cases) {
    SweepImage im = velocity();
    im.value_min = c.lo;
    im.value_max = c.hi;
    plant_pairs(im, 10, {300, 301, 302}, 255, 2);
    EXPECT_EQ(detect_rotation_couplets(im, test::weather_everywhere()).size(), c.found ? 1u : 0u) << c.what;
  }
}

TEST(RotationCouplets, RangesFrom15To150Km) {
  struct Case {
    float first_gate_km;
    std::size_t first_planted;
    bool found;
  };
  // Gates 0.25 km apart; three planted pairs from `first_planted` on.
  const Case cases[] = {
      {14.75f, 0, false},  // 14.75 km skipped: two pairs left
      {14.75f, 1, true},   // from exactly 15.0 km
      {149.5f, 0, true},   // up to exactly 150.0 km
      {149.5f, 1, false},  // 150.25 km ends the row
  };
  for (const Case& c : cases) {
    SweepImage im = velocity({.gates = 8, .first_gate_km = c.first_gate_km});
    plant_pairs(im, 360, {c.first_planted, c.first_planted + 1, c.first_planted + 2}, kToward, kAway);
    EXPECT_EQ(detect_rotation_couplets(im, test::weather_everywhere()).size(), c.found ? 1u : 0u)
        << c.first_gate_km << " " << c.first_planted;
  }
}

TEST(RotationCouplets, TheLastRowPairsWithTheFirst) {
  SweepImage im = velocity();
  plant_pairs(im, 719, {200, 201, 202}, kToward, kAway);
  const auto found = detect_rotation_couplets(im, test::weather_everywhere());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].lat, 35.0);  // due north of the site
  // Row 0 alone pairs only with row 1.
  SweepImage one = velocity();
  for (std::size_t g : {200u, 201u, 202u}) set_code(one, 0, g, kToward);
  EXPECT_TRUE(detect_rotation_couplets(one, test::weather_everywhere()).empty());
}

TEST(RotationCouplets, ExtremesComeFromAllPairsOfTheBin) {
  SweepImage im = velocity({.gates = 600, .first_gate_km = 50.0f});
  im.value_min = -20.0f;  // codes step by 40/253 m/s
  im.value_max = 20.0f;
  auto code = [](float v) { return static_cast<std::uint8_t>(2 + (v + 20.0f) / 40.0f * 253.0f + 0.5f); };
  auto value = [&](float v) { return *image_value(im, code(v)); };
  plant_pairs(im, 40, {10}, code(20.0f), code(-6.0f));
  plant_pairs(im, 40, {11}, code(6.0f), code(-20.0f));
  plant_pairs(im, 40, {12}, code(13.0f), code(-13.0f));
  const auto found = detect_rotation_couplets(im, test::weather_everywhere());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].vrot, (value(20.0f) - value(-20.0f)) * 0.5f);
  EXPECT_FLOAT_EQ(found[0].max_shear, std::max({value(20.0f) - value(-6.0f), value(6.0f) - value(-20.0f),
                                                value(13.0f) - value(-13.0f)}));
  EXPECT_FLOAT_EQ(found[0].range_km, 52.75f);
}

TEST(RotationCouplets, StrongestFirst) {
  SweepImage im = velocity();
  plant_pairs(im, 200, {200, 201, 202}, kToward, kAway);
  plant_pairs(im, 500, {400, 401, 402}, 230, 30);  // far stronger, 102 km to the west
  const auto found = detect_rotation_couplets(im, test::weather_everywhere());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_GT(found[0].vrot, found[1].vrot);
  EXPECT_LT(found[0].lon, -97.0);
  EXPECT_TRUE(detect_rotation_couplets(velocity({.rows = 0}), test::weather_everywhere()).empty());
  EXPECT_TRUE(detect_rotation_couplets(velocity({.gates = 0}), test::weather_everywhere()).empty());
}

}  // namespace
}  // namespace dezova
