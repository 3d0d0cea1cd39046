/*
 * Checks the bright-band finder on synthetic sweeps. Each test plants a known number of gates in a
 * matching pair of correlation and reflectivity images, then looks at whether a band is found and
 * at what height. Most counts sit at or just under the 200 gates a height class needs, so a single
 * rule decides each outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;
using test::set_code;

// Codes 2 to 255 span the image's range linearly: 214 / 253 * 1.05 = 0.888, and below -32 + 124 /
// 253 * 127 = 30.2.
constexpr std::uint8_t kMeltingCc = 216;    // 0.888
constexpr std::uint8_t kModerateDbz = 126;  // 30.2 dBZ
// At 2.4 degrees the beam is in the 2.00-2.25 km class from gate 172 (45.125 km) to 192,
// and in the 2.25-2.50 km class from gate 193 to 213.
constexpr std::size_t kClass8 = 172;
constexpr std::size_t kClass9 = 193;

// A correlation and a reflectivity image of the same shape and elevation, so a planted gate has
// its partner at the same row and gate.
struct Tilt {
  SweepImage cc, ref;
  explicit Tilt(float elevation_deg, test::ImageShape s = {}) {
    s.elevation_deg = elevation_deg;
    cc = blank_image(Moment::CorrelationCoefficient, s);
    ref = blank_image(Moment::Reflectivity, s);
  }
  // n gates, 20 per row from `first_gate`, from row `row0` on.
  void plant(std::size_t n, std::size_t first_gate, std::size_t row0 = 0, std::size_t per_row = 20,
             std::uint8_t cc_code = kMeltingCc, std::uint8_t ref_code = kModerateDbz) {
    for (std::size_t i = 0; i < n; ++i) {
      set_code(cc, row0 + i / per_row, first_gate + i % per_row, cc_code);
      set_code(ref, row0 + i / per_row, first_gate + i % per_row, ref_code);
    }
  }
  std::optional<BrightBand> find() const {
    const std::vector<SweepImage> ccs = {cc}, refs = {ref};
    return find_bright_band_height(ccs, refs);
  }
};

TEST(BrightBand, TheFullestClassOf200GatesGivesTheHeight) {
  Tilt t(2.4f);
  // The first and last planted gates, 172 and 191, must both fall in class 8 (2.00 to 2.25 km), or
  // the 200 gates would be split between classes.
  ASSERT_EQ(static_cast<int>(beam_height_km(gate_range_km(t.cc, kClass8), 2.4) * 4), 8);
  ASSERT_EQ(static_cast<int>(beam_height_km(gate_range_km(t.cc, kClass8 + 19), 2.4) * 4), 8);
  t.plant(200, kClass8);
  t.plant(150, kClass9, 100);
  const auto band = t.find();
  ASSERT_TRUE(band);
  // The height is the middle of the winning class, not the mean height of its gates.
  EXPECT_DOUBLE_EQ(band->height_km, 2.125);
  EXPECT_EQ(band->gates, 200u);
  EXPECT_NEAR(band->mean_cc, code_value(Moment::CorrelationCoefficient, kMeltingCc), 1e-6);

  Tilt short_of(2.4f);
  short_of.plant(199, kClass8);
  EXPECT_FALSE(short_of.find());

  // Equal counts: the higher class.
  t.plant(200, kClass9, 100);
  // Planting from row 100 again overwrites the 150 gates there, so class 9 holds 200 and truly
  // ties with class 8.
  ASSERT_TRUE(t.find());
  EXPECT_DOUBLE_EQ(t.find()->height_km, 2.375);
}

TEST(BrightBand, CorrelationAndReflectivityBounds) {
  struct Case {
    const char* what;
    float cc_lo, cc_hi, ref_lo, ref_hi;  // image ranges
    std::uint8_t cc_code, ref_code;
    bool found;
  };
  // The nearest codes on either side of each bound in the default ranges. For 45 dBZ, code 155
  // reads 44.8 and code 156 reads 45.3.
  const auto cc_step_below_070 = test::highest_code_below(Moment::CorrelationCoefficient, 0.70f);
  const auto cc_step_at_097 = test::lowest_code_at_least(Moment::CorrelationCoefficient, 0.97f);
  const auto ref_step_below_20 = test::highest_code_below(Moment::Reflectivity, 20.0f);
  const auto ref_step_above_45 =
      static_cast<std::uint8_t>(test::highest_code_below(Moment::Reflectivity, 45.0f) + 1);
  // An exact bound is made an end of the image's range, since code 2 reads as the minimum and 255
  // as the maximum. Correlation takes in 0.70 but not 0.97; reflectivity takes in both 20 and 45.
  const Case cases[] = {
      {"correlation exactly 0.70", 0.70f, 1.05f, -32, 95, 2, kModerateDbz, true},
      {"correlation exactly 0.97", 0.97f, 1.05f, -32, 95, 2, kModerateDbz, false},
      {"correlation a step below 0.70", 0, 1.05f, -32, 95, cc_step_below_070, kModerateDbz, false},
      {"correlation a step at 0.97", 0, 1.05f, -32, 95, cc_step_at_097, kModerateDbz, false},
      {"reflectivity exactly 20", 0, 1.05f, 20, 45, kMeltingCc, 2, true},
      {"reflectivity exactly 45", 0, 1.05f, 20, 45, kMeltingCc, 255, true},
      {"reflectivity a step below 20", 0, 1.05f, -32, 95, kMeltingCc, ref_step_below_20, false},
      {"reflectivity a step above 45", 0, 1.05f, -32, 95, kMeltingCc, ref_step_above_45, false},
      {"range-folded correlation", 0, 1.05f, -32, 95, 1, kModerateDbz, false},
      {"range-folded reflectivity", 0, 1.05f, -32, 95, kMeltingCc, 1, false},
  };
  for (const Case& c : cases) {
    Tilt t(2.4f);
    t.cc.value_min = c.cc_lo;
    t.cc.value_max = c.cc_hi;
    t.ref.value_min = c.ref_lo;
    t.ref.value_max = c.ref_hi;
    // Exactly 200 gates share one code pair, so they all pass or all fail together.
    t.plant(200, kClass8, 0, 20, c.cc_code, c.ref_code);
    EXPECT_EQ(t.find().has_value(), c.found) << c.what;
  }
}

TEST(BrightBand, RangeAndHeightLimits) {
  // At 10 degrees: gate 0 at 19.75 km (3.45 km up) never counts, gate 1 at 20.0 km does.
  for (std::size_t gate : {0u, 1u}) {
    Tilt t(10.0f, {.gates = 10, .first_gate_km = 19.75f});
    // One gate in each of 200 rows puts them all at the same range. Gates 0 and 1 both lie in the
    // 3.25 to 3.50 km class, so only the 20 km range limit tells them apart.
    t.plant(200, gate, 0, 1);
    EXPECT_EQ(t.find().has_value(), gate == 1) << gate;
    if (gate == 1) {
      EXPECT_DOUBLE_EQ(t.find()->height_km, 3.375);
    }
  }
  // Beams above 6 km (10 degrees from 34.5 km) and below 0.5 km (0.5 degrees inside 33 km)
  // never count, however many gates.
  Tilt high(10.0f, {.gates = 200, .first_gate_km = 35.0f});
  high.plant(1000, 0, 0, 200);
  // Height grows with range, so the nearest gate being above the limit shows that all are.
  EXPECT_GE(beam_height_km(35.0, 10.0), 6.0);
  EXPECT_FALSE(high.find());
  Tilt low(0.5f, {.gates = 40, .first_gate_km = 20.0f});
  low.plant(1000, 0, 0, 40);
  // The gates run from 20.0 to 29.75 km, so the range limit does not exclude them, and the beam is
  // still too low at 30 km, beyond the last one.
  EXPECT_LT(beam_height_km(30.0, 0.5), 0.5);
  EXPECT_FALSE(low.find());
}

TEST(BrightBand, ReflectivityPartnerIsTheFirstWithin015Degrees) {
  Tilt t(2.4f);
  t.plant(200, kClass8);
  // 0.1 degrees from the correlation tilt, so it is accepted as partner although it holds no data;
  // the 2.6 degree image is 0.2 away and is not.
  SweepImage empty_near = blank_image(Moment::Reflectivity, {.elevation_deg = 2.5f});
  SweepImage full_far = t.ref;
  full_far.elevation_deg = 2.6f;
  const std::vector<SweepImage> ccs = {t.cc};
  EXPECT_TRUE(find_bright_band_height(ccs, std::vector{full_far, t.ref}));
  // The blank image comes first and is taken, even though t.ref matches the elevation exactly.
  EXPECT_FALSE(find_bright_band_height(ccs, std::vector{empty_near, t.ref}));
  EXPECT_FALSE(find_bright_band_height(ccs, std::vector{full_far}));
  EXPECT_FALSE(find_bright_band_height(ccs, std::span<const SweepImage>{}));

  // Images of other moments in the list are passed over; gates of several tilts add up.
  SweepImage not_cc = t.cc;
  // The codes stay as planted, so only the moment can rule this image out.
  not_cc.moment = Moment::DifferentialReflectivity;
  const std::vector<SweepImage> refs = {t.ref};
  EXPECT_FALSE(find_bright_band_height(std::vector{not_cc}, refs));
  Tilt half(2.4f);
  half.plant(100, kClass8);
  // Each tilt brings 100 gates, too few alone, and both use the same reflectivity image.
  const auto two = find_bright_band_height(std::vector{half.cc, half.cc}, std::vector{half.ref});
  ASSERT_TRUE(two);
  EXPECT_EQ(two->gates, 200u);
}

}  // namespace
}  // namespace dezova
