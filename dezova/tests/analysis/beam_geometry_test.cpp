#include "dezova/analysis/beam_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "base/numeric.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;
using test::ImageShape;
using test::set_code;

// The beam as a vector from the earth's centre: the ground distance and height it
// reaches, worked out without the formulas under test.
struct BeamPoint {
  double ground_km, height_km;
};
BeamPoint beam_point(double r, double elevation_deg) {
  const double e = elevation_deg * base::kRadPerDeg;
  const double x = r * std::cos(e);
  const double y = kEffectiveEarthRadiusKm + r * std::sin(e);
  return {kEffectiveEarthRadiusKm * std::atan2(x, y), std::hypot(x, y) - kEffectiveEarthRadiusKm};
}

TEST(BeamGeometry, SlantRangeAndHeightAgreeWithTheBeamVector) {
  for (double e : {0.0, 0.5, 1.5, 6.4, 19.5}) {
    for (double s : {1.0, 50.1, 150.0, 300.0}) {
      const double r = slant_range_km(s, e);
      const BeamPoint p = beam_point(r, e);
      EXPECT_NEAR(p.ground_km, s, 1e-9) << e << " " << s;
      EXPECT_NEAR(beam_height_km(r, e), p.height_km, 1e-9) << e << " " << s;
    }
  }
  // The rule of thumb: a 0.5-degree beam is about 1.46 km up at 100 km.
  EXPECT_NEAR(beam_height_km(100.0, 0.5), 1.4612, 1e-3);
  EXPECT_DOUBLE_EQ(slant_range_km(0.0, 0.5), 0.0);
  // A vertical beam never reaches a ground distance: the range is the distance itself.
  EXPECT_DOUBLE_EQ(slant_range_km(10.0, 90.0 - 10.0 / kEffectiveEarthRadiusKm / base::kRadPerDeg), 10.0);
}

TEST(BeamGeometry, ImageValuesAndRanges) {
  SweepImage im = blank_image(Moment::Reflectivity);
  EXPECT_FALSE(image_value(im, 0));
  EXPECT_FALSE(image_value(im, 1));
  EXPECT_FLOAT_EQ(*image_value(im, 2), -32.0f);
  EXPECT_FLOAT_EQ(*image_value(im, 255), 95.0f);
  EXPECT_FLOAT_EQ(*image_value(im, 148), -32.0f + 146.0f / 253.0f * 127.0f);
  EXPECT_FLOAT_EQ(gate_range_km(im, 0), 2.125f);
  EXPECT_FLOAT_EQ(gate_range_km(im, 100), 27.125f);

  set_code(im, 719, 599, 77);
  EXPECT_EQ(image_code_or_none(im, 719, 599), 77);
  EXPECT_EQ(image_code_or_none(im, 720, 0), 0);  // past the last row
  EXPECT_EQ(image_code_or_none(im, 0, 600), 0);  // past the last gate
  EXPECT_EQ(image_code_or_none(im, std::numeric_limits<std::size_t>::max() / 300, 5), 0);
  im.codes.resize(10);  // fewer codes than the shape claims
  EXPECT_EQ(image_code_or_none(im, 1, 0), 0);
}

TEST(BeamGeometry, ImageValuesFollowTheSweepImageCodeRule) {
  // Every code of every moment reads back as the sweep image's own decoding gives it,
  // and as the detector tests plant it.
  for (Moment m : kAllMoments) {
    const SweepImage im = blank_image(m);
    for (int c = 2; c <= 255; ++c) {
      const auto code = static_cast<std::uint8_t>(c);
      const float v = *image_value(im, code);
      EXPECT_FLOAT_EQ(v, *decode_sweep_code(code, im.value_min, im.value_max)) << moment_label(m) << " " << c;
      EXPECT_EQ(v, code_value(m, code));
    }
  }
}

TEST(BeamGeometry, PartnerGateRoundsToTheNearestAndStaysInside) {
  SweepImage im = blank_image(Moment::CorrelationCoefficient, {.gates = 100, .first_gate_km = 2.0f});
  EXPECT_EQ(partner_gate_at_range(im, 2.0f), 0u);
  EXPECT_EQ(partner_gate_at_range(im, 2.124f), 0u);
  EXPECT_EQ(partner_gate_at_range(im, 2.125f), 1u);  // half a gate goes away from zero
  EXPECT_EQ(partner_gate_at_range(im, 1.876f), 0u);  // rounds to -0, still gate 0
  EXPECT_FALSE(partner_gate_at_range(im, 1.8f));     // rounds to -1
  EXPECT_EQ(partner_gate_at_range(im, 26.75f), 99u);
  EXPECT_FALSE(partner_gate_at_range(im, 27.0f));
  im.gate_interval_km = 0;
  EXPECT_FALSE(partner_gate_at_range(im, 2.0f));  // 0 / 0
  EXPECT_FALSE(partner_gate_at_range(im, 5.0f));
}

TEST(BeamGeometry, RowsOfDirections) {
  EXPECT_EQ(row_for_azimuth(0.0, 720), 0u);
  EXPECT_EQ(row_for_azimuth(360.0, 720), 0u);
  EXPECT_EQ(row_for_azimuth(359.9, 720), 719u);
  EXPECT_EQ(row_for_azimuth(0.49, 720), 0u);
  EXPECT_EQ(row_for_azimuth(0.5, 720), 1u);
  EXPECT_EQ(row_for_azimuth(-10.0, 720), 0u);
  EXPECT_EQ(row_for_azimuth(std::nan(""), 720), 0u);
  EXPECT_EQ(row_for_azimuth(725.0, 720), 10u);
  EXPECT_DOUBLE_EQ(row_start_azimuth_deg(719, 720), 359.5);
  EXPECT_DOUBLE_EQ(row_centre_azimuth_deg(719, 720), 359.75);
  EXPECT_DOUBLE_EQ(row_centre_azimuth_deg(0, 4), 45.0);
}

// Row 90 of each image holds code 2 + gate, so a sample's value tells the gate hit.
SweepImage gate_marked_image(float elevation_deg) {
  SweepImage im = blank_image(Moment::Reflectivity, {.gates = 240, .elevation_deg = elevation_deg});
  for (std::size_t g = 0; g < im.gate_count; ++g) set_code(im, 90, g, static_cast<std::uint8_t>(2 + g));
  return im;
}

TEST(BeamGeometry, ColumnSamplesOneGatePerSweepSortedByHeight) {
  // Beam vectors for 50.1 km: slant 53.2604 km at 19.5 deg (gate 204.54 -> 205),
  // 50.1051 km at 0.5 deg (191.92 -> 192), 50.1255 km at 1.5 deg (192.002 -> 192).
  const std::vector<SweepImage> images = {gate_marked_image(19.5f), gate_marked_image(0.5f),
                                          gate_marked_image(1.5f)};
  std::vector<ColumnSample> col;
  sweep_beam_heights_at_range(images, 50.1, 45.3, col);  // azimuth 45.3 is row 90
  ASSERT_EQ(col.size(), 3u);
  EXPECT_FLOAT_EQ(col[0].value, code_value(Moment::Reflectivity, 194));
  EXPECT_NEAR(col[0].height_km, 0.584994, 1e-6);
  EXPECT_FLOAT_EQ(col[1].value, code_value(Moment::Reflectivity, 194));
  EXPECT_NEAR(col[1].height_km, 1.459898, 1e-6);
  EXPECT_FLOAT_EQ(col[2].value, code_value(Moment::Reflectivity, 207));
  EXPECT_NEAR(col[2].height_km, 17.926730, 1e-6);

  // The list is cleared on every call, whatever it held.
  sweep_beam_heights_at_range(images, 50.1, 46.0, col);  // row 92 holds no data
  EXPECT_TRUE(col.empty());
  col.assign(5, {});
  sweep_beam_heights_at_range(SweepImageRefs{}, 50.1, 45.3, col);
  EXPECT_TRUE(col.empty());
}

TEST(BeamGeometry, ColumnSkipsGatesWithoutValueAndOutsideTheSweep) {
  std::vector<SweepImage> images = {gate_marked_image(0.5f)};
  std::vector<ColumnSample> col;
  // Beyond the last gate (240 gates reach 62 km).
  sweep_beam_heights_at_range(images, 70.0, 45.3, col);
  EXPECT_TRUE(col.empty());
  // Gate 192 range folded, then no data.
  set_code(images[0], 90, 192, 1);
  sweep_beam_heights_at_range(images, 50.1, 45.3, col);
  EXPECT_TRUE(col.empty());
  set_code(images[0], 90, 192, 0);
  sweep_beam_heights_at_range(images, 50.1, 45.3, col);
  EXPECT_TRUE(col.empty());
  // At the radar the gate index is -2.125 / 0.25 -> -9: skipped, not clamped to gate 0
  // (which holds a value).
  sweep_beam_heights_at_range(images, 0.0, 45.3, col);
  EXPECT_TRUE(col.empty());
  // A sweep with no rows contributes nothing.
  images[0].az_bins = 0;
  sweep_beam_heights_at_range(images, 30.0, 45.3, col);
  EXPECT_TRUE(col.empty());
}

TEST(BeamGeometry, EqualHeightsKeepTheImageOrder) {
  std::vector<SweepImage> images = {gate_marked_image(0.5f), gate_marked_image(0.5f),
                                    gate_marked_image(0.2f)};
  set_code(images[0], 90, 192, 100);
  set_code(images[1], 90, 192, 101);
  std::vector<ColumnSample> col;
  sweep_beam_heights_at_range(images, 50.1, 45.3, col);
  ASSERT_EQ(col.size(), 3u);
  EXPECT_LT(col[0].height_km, col[1].height_km);
  EXPECT_EQ(col[1].height_km, col[2].height_km);
  EXPECT_FLOAT_EQ(col[1].value, code_value(Moment::Reflectivity, 100));
  EXPECT_FLOAT_EQ(col[2].value, code_value(Moment::Reflectivity, 101));
}

TEST(BeamGeometry, ColumnValueAtHeights) {
  const std::vector<ColumnSample> col = {{1.0, 10.0f}, {3.0, 30.0f}};
  struct Case {
    double h;
    std::optional<float> want;
  };
  const Case cases[] = {
      {2.0, 20.0f},         {1.0, 10.0f}, {3.0, 30.0f},        {0.0, 10.0f}, {-0.49, 10.0f},
      {-0.6, std::nullopt}, {4.4, 30.0f}, {4.5, std::nullopt}, {1.5, 15.0f},
  };
  for (const Case& c : cases) {
    const auto got = column_value_at(col, c.h);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.h;
    if (c.want) {
      EXPECT_FLOAT_EQ(*got, *c.want) << c.h;
    }
  }
  EXPECT_FALSE(column_value_at({}, 1.0));

  // Beams 4.5 km apart leave the gap between them without a value; 4 km is still bridged.
  const std::vector<ColumnSample> wide = {{1.0, 10.0f}, {5.5, 40.0f}};
  EXPECT_FALSE(column_value_at(wide, 1.0001));
  EXPECT_FALSE(column_value_at(wide, 3.0));
  EXPECT_FALSE(column_value_at(wide, 5.4999));
  EXPECT_FLOAT_EQ(*column_value_at(wide, 5.5), 40.0f);
  const std::vector<ColumnSample> four = {{1.0, 10.0f}, {5.0, 50.0f}};
  EXPECT_FLOAT_EQ(*column_value_at(four, 2.0), 20.0f);

  // Interpolation uses the first pair that brackets the height.
  const std::vector<ColumnSample> three = {{1.0, 0.0f}, {2.0, 10.0f}, {2.0, 50.0f}, {3.0, 60.0f}};
  EXPECT_FLOAT_EQ(*column_value_at(three, 1.5), 5.0f);
  EXPECT_FLOAT_EQ(*column_value_at(three, 2.0), 10.0f);
  EXPECT_FLOAT_EQ(*column_value_at(three, 2.5), 55.0f);
}

// Great-circle distance by the haversine, independent of the forward formula.
double haversine_km(double lat1, double lon1, double lat2, double lon2) {
  const double a = std::pow(std::sin((lat2 - lat1) * base::kRadPerDeg / 2), 2) +
                   std::cos(lat1 * base::kRadPerDeg) * std::cos(lat2 * base::kRadPerDeg) *
                       std::pow(std::sin((lon2 - lon1) * base::kRadPerDeg / 2), 2);
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(a));
}

TEST(BeamGeometry, GateLocationFollowsTheGreatCircle) {
  const double one_degree_km = kEarthRadiusKm * base::kRadPerDeg;  // 111.19 km
  GeoLatLon p = gate_location(35.0, -97.0, one_degree_km, 0.0);
  EXPECT_NEAR(p.lat, 36.0, 1e-12);
  EXPECT_NEAR(p.lon, -97.0, 1e-12);
  p = gate_location(0.0, 10.0, one_degree_km, 90.0);
  EXPECT_NEAR(p.lat, 0.0, 1e-12);
  EXPECT_NEAR(p.lon, 11.0, 1e-12);
  p = gate_location(35.0, -97.0, 0.0, 123.0);
  EXPECT_DOUBLE_EQ(p.lat, 35.0);
  EXPECT_DOUBLE_EQ(p.lon, -97.0);
  for (double az : {17.0, 135.5, 250.0, 359.75}) {
    p = gate_location(35.0, -97.0, 148.0, az);
    EXPECT_NEAR(haversine_km(35.0, -97.0, p.lat, p.lon), 148.0, 1e-9) << az;
  }
  // The longitude is not wrapped.
  p = gate_location(0.0, 179.9, one_degree_km, 90.0);
  EXPECT_NEAR(p.lon, 180.9, 1e-9);
}

TEST(BeamGeometry, DetectionBinsRoundHalvesAwayFromZeroLongitudeFirst) {
  // -97.02 / 0.04 is exactly -2425.5.
  EXPECT_EQ(detection_bin(35.00, -97.02), (DetectionBin{-2426, 875}));
  EXPECT_EQ(detection_bin(0.019, 0.021), (DetectionBin{1, 0}));
  EXPECT_EQ(detection_bin(-0.019, -0.021), (DetectionBin{-1, 0}));
  EXPECT_EQ(detection_bin(std::nan(""), 1e300), (DetectionBin{std::numeric_limits<std::int64_t>::max(), 0}));

  struct Acc : BinAccumulator {
    float peak = -1;
  };
  DetectionBins<Acc> bins;
  bins.add({35.001, -97.001}).peak = 5;
  Acc& a = bins.add({35.003, -97.011});
  EXPECT_EQ(a.peak, 5);  // same bin
  bins.add({35.1, -97.0});
  ASSERT_EQ(bins.size(), 2u);
  for (const auto& [key, acc] : bins) {
    if (key == detection_bin(35.0, -97.0)) {
      EXPECT_EQ(acc.count, 2u);
      EXPECT_NEAR(acc.mean().lat, 35.002, 1e-12);
      EXPECT_NEAR(acc.mean().lon, -97.006, 1e-12);
    } else {
      EXPECT_EQ(acc.count, 1u);
      EXPECT_EQ(acc.peak, -1);  // a new bin starts from the start values
    }
  }
}

}  // namespace
}  // namespace dezova
