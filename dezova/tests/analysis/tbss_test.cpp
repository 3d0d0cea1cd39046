#include <gtest/gtest.h>

#include <optional>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;
using test::fill_codes;
using test::ImageShape;
using test::set_code;

const float kTbssCore = DetectorTuning{}.tbss_core_dbz;                                  // 60 dBZ
const std::uint8_t kHail = test::lowest_code_at_least(Moment::Reflectivity, kTbssCore);  // 60.36
const std::uint8_t kShort = test::highest_code_below(Moment::Reflectivity, kTbssCore);   // 59.86
const std::uint8_t kStorm = test::lowest_code_at_least(Moment::Reflectivity, 20.0f);
const std::uint8_t kWeak = test::highest_code_below(Moment::Reflectivity, 20.0f);
const std::uint8_t kLowCc = test::highest_code_below(Moment::CorrelationCoefficient, 0.8f);
const std::uint8_t kHighCc = test::lowest_code_at_least(Moment::CorrelationCoefficient, 0.8f);

constexpr std::size_t kCoreGate = 100;   // 27.125 km
constexpr std::size_t kSpikeGate = 111;  // storm to gate 110, then the spike

struct Storm {
  SweepImage ref = blank_image(Moment::Reflectivity);
  SweepImage cc = blank_image(Moment::CorrelationCoefficient);

  // A storm on gates 90-110 of the row with its core at gate 100, then `spike_gates` of
  // weak echo with low correlation, then clean echo.
  void plant(std::size_t row, std::size_t spike_gates, std::uint8_t core = 0) {
    fill_codes(ref, row, 1, 90, 21, kStorm);
    set_code(ref, row, kCoreGate, core ? core : kHail);
    fill_codes(ref, row, 1, kSpikeGate, spike_gates, kWeak);
    fill_codes(cc, row, 1, kSpikeGate, spike_gates, kLowCc);
    fill_codes(cc, row, 1, kSpikeGate + spike_gates, 20, kHighCc);
  }
};

TEST(Tbss, FindsTheSpikeBehindTheCore) {
  Storm s;
  s.plant(300, 16);                       // 16 gates of 0.25 km: exactly 4 km
  set_code(s.cc, 300, 120, kLowCc - 30);  // the lowest correlation along it
  const auto found = detect_tbss(s.ref, s.cc, kTbssCore);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].core_dbz, code_value(Moment::Reflectivity, kHail));
  EXPECT_FLOAT_EQ(found[0].spike_km, 4.0f);
  EXPECT_FLOAT_EQ(found[0].min_cc, code_value(Moment::CorrelationCoefficient, kLowCc - 30));
  // Binned at the core, not along the spike.
  const GeoLatLon core = gate_location(s.ref.radar_lat, s.ref.radar_lon, 27.125, 150.0);
  EXPECT_NEAR(found[0].lat, core.lat, 1e-9);
  EXPECT_NEAR(found[0].lon, core.lon, 1e-9);

  EXPECT_TRUE(detect_tbss(s.ref, s.cc, code_value(Moment::Reflectivity, kHail) + 0.01f).empty());
}

TEST(Tbss, OneStepShortFindsNothing) {
  struct Case {
    const char* what;
    std::size_t spike_gates;
    std::uint8_t core;
    std::optional<std::uint8_t> cc_in_spike;  // written over the spike's middle gate
  };
  const Case cases[] = {
      {"core a code step below the threshold", 16, kShort, std::nullopt},
      {"spike of 3.75 km", 15, kHail, std::nullopt},
      {"correlation a code step too high", 16, kHail, kHighCc},
      {"correlation without data", 16, kHail, 0},
  };
  for (const Case& c : cases) {
    Storm s;
    s.plant(300, c.spike_gates, c.core);
    if (c.cc_in_spike) set_code(s.cc, 300, kSpikeGate + 8, *c.cc_in_spike);
    EXPECT_TRUE(detect_tbss(s.ref, s.cc, kTbssCore).empty()) << c.what;
  }
}

TEST(Tbss, TheCoreMustLieWithin150Km) {
  Storm s;
  s.plant(300, 16, kShort);
  set_code(s.ref, 300, 595, 250);  // a far stronger gate at 150.875 km does not count
  EXPECT_TRUE(detect_tbss(s.ref, s.cc, kTbssCore).empty());
  // A core at exactly 150 km is examined.
  SweepImage ref = blank_image(Moment::Reflectivity, {.gates = 40, .first_gate_km = 149.0f});
  SweepImage cc = blank_image(Moment::CorrelationCoefficient, {.gates = 40, .first_gate_km = 149.0f});
  set_code(ref, 10, 4, kHail);  // 150.0 km
  fill_codes(ref, 10, 1, 5, 35, kWeak);
  fill_codes(cc, 10, 1, 5, 35, kLowCc);  // and the spike runs on past 150 km to the row's end
  const auto found = detect_tbss(ref, cc, kTbssCore);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].spike_km, 35 * 0.25f);
}

TEST(Tbss, EdgeAndSpikeRules) {
  {
    // Storm echo to the last gate: no spike.
    Storm s;
    s.plant(300, 16);
    fill_codes(s.ref, 300, 1, kSpikeGate, 600 - kSpikeGate, kStorm);
    EXPECT_TRUE(detect_tbss(s.ref, s.cc, kTbssCore).empty());
  }
  {
    // A range-folded reflectivity gate inside the spike is weak echo and continues it.
    Storm s;
    s.plant(300, 16);
    set_code(s.ref, 300, kSpikeGate + 8, 1);
    ASSERT_EQ(detect_tbss(s.ref, s.cc, kTbssCore).size(), 1u);
    // No reflectivity data at all counts as weak echo too.
    fill_codes(s.ref, 300, 1, kSpikeGate, 16, 0);
    EXPECT_EQ(detect_tbss(s.ref, s.cc, kTbssCore).size(), 1u);
  }
  {
    // Correlation of exactly 0.8 ends the spike: a range where code 255 is 0.8.
    Storm s;
    s.plant(300, 16);
    s.cc.value_min = 0.3f;
    s.cc.value_max = 0.8f;
    ASSERT_EQ(*image_value(s.cc, 255), 0.8f);
    ASSERT_EQ(detect_tbss(s.ref, s.cc, kTbssCore).size(), 1u);
    set_code(s.cc, 300, kSpikeGate + 8, 255);
    EXPECT_TRUE(detect_tbss(s.ref, s.cc, kTbssCore).empty());
  }
  {
    // The spike ends where the correlation image ends.
    Storm s;
    s.plant(300, 16);
    s.cc = blank_image(Moment::CorrelationCoefficient, {.gates = kSpikeGate + 15});
    fill_codes(s.cc, 300, 1, kSpikeGate, 15, kLowCc);
    EXPECT_TRUE(detect_tbss(s.ref, s.cc, kTbssCore).empty());
  }
}

TEST(Tbss, TheNearerOfEqualCoresIsTheCore) {
  Storm s;
  s.plant(300, 16);
  set_code(s.ref, 300, 95, kHail);  // as strong as gate 100, and nearer
  const auto found = detect_tbss(s.ref, s.cc, kTbssCore);
  ASSERT_EQ(found.size(), 1u);
  const GeoLatLon core = gate_location(s.ref.radar_lat, s.ref.radar_lon, 25.875, 150.0);
  EXPECT_NEAR(found[0].lat, core.lat, 1e-9);
  EXPECT_NEAR(found[0].lon, core.lon, 1e-9);
}

TEST(Tbss, RadialsInOneBinMergeIntoOneRecord) {
  // Rows 300 and 301 at 27 km lie 0.24 km apart, in one bin.
  Storm s;
  s.plant(300, 16);
  s.plant(301, 24, kHail + 10);
  set_code(s.cc, 300, 115, 50);
  const auto found = detect_tbss(s.ref, s.cc, kTbssCore);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].core_dbz, code_value(Moment::Reflectivity, kHail + 10));
  EXPECT_FLOAT_EQ(found[0].spike_km, 6.0f);
  EXPECT_FLOAT_EQ(found[0].min_cc, code_value(Moment::CorrelationCoefficient, 50));

  // A weaker storm elsewhere comes second.
  s.plant(600, 16);
  const auto two = detect_tbss(s.ref, s.cc, kTbssCore);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_GT(two[0].core_dbz, two[1].core_dbz);
  EXPECT_TRUE(detect_tbss(blank_image(Moment::Reflectivity, {.rows = 0}), s.cc, kTbssCore).empty());
  EXPECT_TRUE(
      detect_tbss(s.ref, blank_image(Moment::CorrelationCoefficient, {.gates = 0}), kTbssCore).empty());
}

}  // namespace
}  // namespace dezova
