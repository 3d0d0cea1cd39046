#include <gtest/gtest.h>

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

const std::uint8_t kDebrisCc = test::highest_code_below(Moment::CorrelationCoefficient, 0.80f);   // 0.7968
const std::uint8_t kCleanCc = test::lowest_code_at_least(Moment::CorrelationCoefficient, 0.80f);  // 0.8010
const std::uint8_t kStrongDbz = test::lowest_code_at_least(Moment::Reflectivity, 40.0f);          // 40.28
const std::uint8_t kWeakDbz = test::highest_code_below(Moment::Reflectivity, 40.0f);              // 39.78

struct Gate {
  std::size_t row, gate;
};

// Rows 100-101, gates 202-203 (azimuth 50 degrees, 52.6-52.9 km): four gates in one bin.
const std::vector<Gate> kBlock = {{100, 202}, {100, 203}, {101, 202}, {101, 203}};

struct Pair {
  SweepImage ref = blank_image(Moment::Reflectivity);
  SweepImage cc = blank_image(Moment::CorrelationCoefficient);

  void plant(const std::vector<Gate>& gates, std::uint8_t cc_code, std::uint8_t ref_code) {
    for (const Gate& g : gates) {
      set_code(cc, g.row, g.gate, cc_code);
      set_code(ref, g.row, g.gate, ref_code);
    }
  }
};

GeoLatLon location(const SweepImage& im, Gate g) {
  return gate_location(im.radar_lat, im.radar_lon, gate_range_km(im, g.gate),
                       row_start_azimuth_deg(g.row, im.az_bins));
}

// A couplet centred on a gate, as the rotation detector would report one there.
RotationCouplet couplet_at(const SweepImage& im, Gate g) {
  const GeoLatLon p = location(im, g);
  return {p.lat, p.lon, 3, 30.0f, 60.0f, gate_range_km(im, g.gate)};
}

// The detector over weather everywhere, with rotation at the given gates (the
// planted block's by default).
std::vector<TdsCluster> tds_of(const Pair& p, const std::vector<Gate>& rotation = {kBlock[0]}) {
  std::vector<RotationCouplet> couplets;
  for (const Gate& g : rotation) couplets.push_back(couplet_at(p.cc, g));
  return detect_tds(p.ref, p.cc, test::weather_everywhere(), couplets);
}

TEST(Tds, FindsTheClusterWherePlanted) {
  Pair p;
  p.plant(kBlock, kDebrisCc, kStrongDbz);
  set_code(p.cc, 101, 203, 40);  // one gate of much lower correlation
  double lat = 0, lon = 0;
  for (const Gate& g : kBlock) {
    ASSERT_EQ(detection_bin(location(p.cc, g).lat, location(p.cc, g).lon),
              detection_bin(location(p.cc, kBlock[0]).lat, location(p.cc, kBlock[0]).lon));
    lat += location(p.cc, g).lat / 4;
    lon += location(p.cc, g).lon / 4;
  }
  const auto found = tds_of(p);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].gates, 4u);
  EXPECT_FLOAT_EQ(found[0].min_cc, code_value(Moment::CorrelationCoefficient, 40));
  EXPECT_NEAR(found[0].lat, lat, 1e-9);
  EXPECT_NEAR(found[0].lon, lon, 1e-9);
  // 52 km out at azimuth 50: about 0.30 degrees north and 0.44 east of the site.
  EXPECT_NEAR(found[0].lat, 35.30, 0.01);
  EXPECT_NEAR(found[0].lon, -96.56, 0.01);
}

TEST(Tds, OneGateShortOfAnyThresholdLeavesTooFewForACluster) {
  struct Case {
    const char* what;
    std::uint8_t cc_code, ref_code;
  };
  const Case cases[] = {
      {"correlation a code step too high", kCleanCc, kStrongDbz},
      {"reflectivity a code step too weak", kDebrisCc, kWeakDbz},
      {"range-folded correlation", 1, kStrongDbz},
      {"range-folded reflectivity", kDebrisCc, 1},
      {"no reflectivity", kDebrisCc, 0},
  };
  for (const Case& c : cases) {
    Pair p;
    p.plant(kBlock, kDebrisCc, kStrongDbz);
    p.plant({kBlock[3]}, c.cc_code, c.ref_code);
    EXPECT_TRUE(tds_of(p).empty()) << c.what;
  }
  Pair p;
  p.plant({kBlock[0], kBlock[1], kBlock[2]}, kDebrisCc, kStrongDbz);
  EXPECT_TRUE(tds_of(p).empty()) << "three gates";
}

TEST(Tds, ExactThresholds) {
  // Ranges chosen so code 2 is exactly the threshold value.
  Pair p;
  p.plant(kBlock, 2, 2);
  p.ref.value_min = 40.0f;  // exactly 40 dBZ: accepted
  p.cc.value_min = 0.7999f;
  EXPECT_EQ(tds_of(p).size(), 1u);
  p.cc.value_min = 0.80f;  // exactly 0.80: rejected
  EXPECT_TRUE(tds_of(p).empty());
}

TEST(Tds, GatesUpTo150KmAreExamined) {
  // Gates at 149.25, 149.5, 149.75, 150.0 and 150.25 km.
  const ImageShape shape{.gates = 5, .first_gate_km = 149.25f};
  for (std::size_t first : {0u, 1u}) {
    Pair p{blank_image(Moment::Reflectivity, shape), blank_image(Moment::CorrelationCoefficient, shape)};
    for (std::size_t g = first; g < first + 4; ++g) p.plant({{300, g}}, kDebrisCc, kStrongDbz);
    EXPECT_EQ(tds_of(p, {{300, 2}}).size(), first == 0 ? 1u : 0u) << first;
  }
}

TEST(Tds, LargestClustersFirst) {
  Pair p;
  p.plant(kBlock, kDebrisCc, kStrongDbz);
  // Six gates 80 km out to the south-south-west, in one bin.
  p.plant({{400, 314}, {400, 315}, {400, 316}, {401, 314}, {401, 315}, {401, 316}}, kDebrisCc, kStrongDbz);
  const auto found = tds_of(p, {kBlock[0], {400, 315}});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].gates, 6u);
  EXPECT_EQ(found[1].gates, 4u);
  EXPECT_LT(found[0].lat, 35.0);
}

TEST(Tds, ReflectivityIsMatchedByRangeNotGateIndex) {
  Pair p;
  p.plant(kBlock, kDebrisCc, 0);
  // Half-kilometre reflectivity gates from 2.0 km: 52.625 and 52.875 km round to gates 101
  // and 102 (50.625 / 0.5 = 101.25, 50.875 / 0.5 = 101.75).
  p.ref = blank_image(Moment::Reflectivity, {.gates = 300, .first_gate_km = 2.0f, .gate_interval_km = 0.5f});
  for (std::size_t row : {100u, 101u}) {
    set_code(p.ref, row, 101, kStrongDbz);
    set_code(p.ref, row, 102, kStrongDbz);
  }
  EXPECT_EQ(tds_of(p).size(), 1u);
  set_code(p.ref, 101, 102, kWeakDbz);
  EXPECT_TRUE(tds_of(p).empty());
}

TEST(Tds, EmptyOrMismatchedImages) {
  Pair p;
  p.plant(kBlock, kDebrisCc, kStrongDbz);
  const WeatherScreen weather = test::weather_everywhere();
  const std::vector here{couplet_at(p.cc, kBlock[0])};
  SweepImage no_rows = blank_image(Moment::CorrelationCoefficient, {.rows = 0});
  EXPECT_TRUE(detect_tds(p.ref, no_rows, weather, here).empty());
  SweepImage no_gates = blank_image(Moment::Reflectivity, {.gates = 0});
  EXPECT_TRUE(detect_tds(no_gates, p.cc, weather, here).empty());
  // A reflectivity image too short to reach the cluster's gates, or with fewer rows,
  // reads as no data rather than out of its codes.
  SweepImage short_ref = blank_image(Moment::Reflectivity, {.gates = 150});
  for (auto& c : short_ref.codes) c = kStrongDbz;
  EXPECT_TRUE(detect_tds(short_ref, p.cc, weather, here).empty());
  SweepImage few_rows = blank_image(Moment::Reflectivity, {.rows = 50});
  for (auto& c : few_rows.codes) c = kStrongDbz;
  EXPECT_TRUE(detect_tds(few_rows, p.cc, weather, here).empty());
}

}  // namespace
}  // namespace dezova
