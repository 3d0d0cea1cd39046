/*
 * Checks that sample_sweep_image turns a longitude and latitude into the right gate, slant range,
 * azimuth and decoded value of a sweep image. Most tests pick a slant range and azimuth, convert
 * them to a geographic point with geometry worked out here independently, and sample the image
 * there. What comes back must match the chosen range and azimuth. The images are filled either
 * directly with known codes or through build_sweep_image from a synthetic scan.
 */
#include "dezova/analysis/sweep_sample.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/tests/radar_scan_fixtures.hpp"

namespace dezova {
namespace {

// Four thirds of the 6371 km radius that destination uses; only the beam height geometry takes
// this larger earth.
constexpr double kRe = 8494.666666666666;

// The point at ground distance `ground_km` from (lat0, lon0) along `az_deg`, on the 6371 km sphere.
std::pair<double, double> destination(double lat0, double lon0, double ground_km, double az_deg) {
  // The result is longitude first, the order at_slant unpacks and sample_sweep_image takes.
  const double d = ground_km / 6371.0, p0 = lat0 * base::kRadPerDeg, az = az_deg * base::kRadPerDeg;
  const double lat = std::asin(std::sin(p0) * std::cos(d) + std::cos(p0) * std::sin(d) * std::cos(az));
  const double lon = lon0 * base::kRadPerDeg + std::atan2(std::sin(az) * std::sin(d) * std::cos(p0),
                                                          std::cos(d) - std::sin(p0) * std::sin(lat));
  return {lon / base::kRadPerDeg, lat / base::kRadPerDeg};
}

// The ground distance at which a beam of elevation `elev_deg` has slant range `slant_km` (4/3 earth).
double ground_for_slant(double slant_km, double elev_deg) {
  // Bisection needs the root bracketed: for a beam at or above the horizon the slant range is
  // never shorter than the ground distance, so slant_km is a valid upper end. 200 halvings go well
  // past double precision.
  double lo = 0, hi = slant_km;
  for (int i = 0; i < 200; ++i) {
    const double g = (lo + hi) / 2, gamma = g / kRe;
    const double r = kRe * std::sin(gamma) / std::cos(elev_deg * base::kRadPerDeg + gamma);
    (r < slant_km ? lo : hi) = g;
  }
  return (lo + hi) / 2;
}

// A 720 x 200 image at 0.5 deg whose code at (row, gate) is 2 + (row + gate) % 250.
SweepImage sweep_sample_image() {
  SweepImage img;
  img.gate_count = 200;
  img.first_gate_km = 2.125f;
  img.gate_interval_km = 0.25f;
  img.radar_lat = 35.0f;
  img.radar_lon = -97.0f;
  img.elevation_deg = 0.5f;
  std::tie(img.value_min, img.value_max) = value_range(Moment::Reflectivity);
  img.codes.resize(720 * 200);
  // The codes run from 2 to 251, so no gate holds 0 (no data) or 1 (range folded) unless a test
  // writes it.
  for (std::size_t r = 0; r < 720; ++r)
    for (std::size_t g = 0; g < 200; ++g)
      img.codes[r * 200 + g] = static_cast<std::uint8_t>(2 + (r + g) % 250);
  return img;
}

std::optional<SweepSample> at_slant(const SweepImage& img, double slant_km, double az_deg) {
  const auto [lon, lat] =
      destination(img.radar_lat, img.radar_lon, ground_for_slant(slant_km, img.elevation_deg), az_deg);
  return sample_sweep_image(img, lon, lat);
}

TEST(SampleSweepImage, RadarItselfIsBeforeTheFirstGate) {
  const auto img = sweep_sample_image();
  EXPECT_EQ(sample_sweep_image(img, img.radar_lon, img.radar_lat), std::nullopt);
}

TEST(SampleSweepImage, DueNorthAt100KmIsSlightlyFurtherAlongTheBeam) {
  auto img = sweep_sample_image();
  // 200 gates end near 52 km, so the row is lengthened to reach 100 km. A uniform code makes the
  // value independent of the gate hit.
  img.gate_count = 2000;
  img.codes.assign(720 * 2000, 100);
  const double lat = 35.0 + 100.0 / 6371.0 / base::kRadPerDeg;
  const auto s = sample_sweep_image(img, -97.0, lat);
  ASSERT_TRUE(s);
  EXPECT_FLOAT_EQ(s->azimuth_deg, 0.0f);
  // With 0.5 deg elevation the slant range comes to about 100.02 km.
  EXPECT_GT(s->range_km, 100.0f);
  EXPECT_LT(s->range_km, 100.1f);
  EXPECT_FLOAT_EQ(*s->value, *decode_sweep_code(100, img.value_min, img.value_max));
  EXPECT_FALSE(s->range_folded);
}

TEST(SampleSweepImage, FirstGateRangeIsTheGateCentre) {
  const auto img = sweep_sample_image();
  // Slant range just short of and just past halfway between gate centres 10 and 11.
  struct Case {
    double slant_km;
    std::optional<std::size_t> gate;
  };
  // A gate owns half an interval either side of its centre: gates 10 and 11 meet at 4.75 km, and
  // the whole row covers 2.0 to 52.0 km.
  const Case cases[] = {
      {2.125 + 10 * 0.25, 10},
      {2.125 + 10.45 * 0.25, 10},
      {2.125 + 10.55 * 0.25, 11},
      {2.125 - 0.45 * 0.25, 0},
      {2.125 - 0.55 * 0.25, std::nullopt},
      {2.125 + 199.45 * 0.25, 199},
      {2.125 + 199.55 * 0.25, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto s = at_slant(img, c.slant_km, 123.4);
    ASSERT_EQ(s.has_value(), c.gate.has_value()) << c.slant_km;
    if (!s) continue;
    EXPECT_EQ(s->gate, *c.gate) << c.slant_km;
    // The range and azimuth are those of the point, not of the gate: 4.7375 km is reported as such
    // although gate 10 is centred on 4.625 km.
    EXPECT_NEAR(s->range_km, c.slant_km, 1e-4);
    EXPECT_NEAR(s->azimuth_deg, 123.4, 1e-4);
  }
}

TEST(SampleSweepImage, ReadsTheGateTheImageWasBuiltFrom) {
  // Each radial's gate g carries word 2 + (row + g) % 200, so a sample shows
  // which row and gate it came from.
  auto scan = scan_fixtures::full_scan({0.5f}, [](radar_archive::RadarRadial& r, std::size_t, int row) {
    std::vector<std::uint8_t> words;
    for (int g = 0; g < 300; ++g) words.push_back(static_cast<std::uint8_t>(2 + (row + g) % 200));
    r.reflectivity = scan_fixtures::moment8(words);
  });
  const auto img = build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(img) << img.error();
  for (int row : {0, 1, 17, 359, 700, 719}) {
    for (int g : {0, 1, 57, 299}) {
      // At the gate centre, and a third of a gate either side of it.
      for (double frac : {-0.33, 0.0, 0.33}) {
        const double slant = 2.125 + (g + frac) * 0.25;
        // Adding 0.25 deg aims at the middle of the half-degree row.
        const auto s = at_slant(*img, slant, 0.5 * row + 0.25);
        ASSERT_TRUE(s) << row << " " << g << " " << frac;
        EXPECT_EQ(s->gate, static_cast<std::size_t>(g));
        // Word to dBZ: row 17, gate 57 carries word 76, which is (76 - 66) / 2 = 5 dBZ. The
        // tolerance is one image code step, the 127 dB from -32 to 95 spread over codes 2 to 255.
        const float want = (static_cast<float>(2 + (row + g) % 200) - 66.0f) / 2.0f;
        EXPECT_NEAR(*s->value, want, 127.0 / 253.0);
      }
    }
  }
}

TEST(SampleSweepImage, CodeRuleAtTheEnds) {
  auto img = sweep_sample_image();
  const double slant = 2.125 + 40 * 0.25;
  const std::size_t row = 2 * 77;  // azimuth 77.25 deg
  // Captures img by reference, so each call changes the gate that the next at_slant reads.
  const auto set = [&](std::uint8_t code) { img.codes[row * img.gate_count + 40] = code; };
  set(255);
  EXPECT_FLOAT_EQ(*at_slant(img, slant, 77.25)->value, 95.0f);
  set(2);
  EXPECT_FLOAT_EQ(*at_slant(img, slant, 77.25)->value, -32.0f);
  set(1);
  auto s = at_slant(img, slant, 77.25);
  // A gate without a value still yields a sample; only range_folded tells code 1 from code 0.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->value, std::nullopt);
  EXPECT_TRUE(s->range_folded);
  set(0);
  s = at_slant(img, slant, 77.25);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->value, std::nullopt);
  EXPECT_FALSE(s->range_folded);
}

TEST(SampleSweepImage, DegenerateImagesGiveNothing) {
  auto img = sweep_sample_image();
  img.az_bins = 0;
  EXPECT_EQ(at_slant(img, 10.0, 45.0), std::nullopt);
  img = sweep_sample_image();
  // The point at 45 deg falls in row 90, index 18000 or more, beyond the 100 codes kept. Row 0,
  // gate 0 is index 0 and stays readable, so the limit applies to the code looked up, not to the
  // image as a whole.
  img.codes.resize(100);  // fewer codes than rows x gates
  EXPECT_EQ(at_slant(img, 10.0, 45.0), std::nullopt);
  EXPECT_TRUE(at_slant(img, 2.125, 0.1).has_value());  // row 0 is still there
}

}  // namespace
}  // namespace dezova
