#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/tests/sweep_fixtures.hpp"

namespace dezova {
namespace {

using test::blank_image;
using test::code_value;

const DetectorTuning kZdrColumnsTuning{};  // 1.0 dB, 1.0 km
const std::uint8_t kZdr =
    test::lowest_code_at_least(Moment::DifferentialReflectivity, kZdrColumnsTuning.zdr_min_db);
const std::uint8_t kZdrShort =
    test::highest_code_below(Moment::DifferentialReflectivity, kZdrColumnsTuning.zdr_min_db);
const std::uint8_t kZdrColumnsCore = test::lowest_code_at_least(Moment::Reflectivity, 40.0f);
const std::uint8_t kCoreShort = test::highest_code_below(Moment::Reflectivity, 40.0f);

// At 40 km these tilts put the beam at about 0.44, 1.14, 1.77, 2.47, 3.10, 4.30 and 7.06 km.
constexpr float kTilts[] = {0.5f, 1.5f, 2.4f, 3.4f, 4.3f, 6.0f, 9.9f};
constexpr double kFreezingKm = 2.0;

struct ZdrColumnsVolume {
  std::vector<SweepImage> zdr, ref;
  ZdrColumnsVolume() {
    for (float e : kTilts) {
      zdr.push_back(blank_image(Moment::DifferentialReflectivity, {.elevation_deg = e}));
      ref.push_back(blank_image(Moment::Reflectivity, {.elevation_deg = e}));
    }
  }
  // Writes one code per tilt into the gate the beam hits at ground distance d in the row.
  static void plant(std::vector<SweepImage>& images, std::size_t row, double d,
                    std::vector<std::uint8_t> codes) {
    for (std::size_t t = 0; t < images.size() && t < codes.size(); ++t) {
      SweepImage& im = images[t];
      const double r = slant_range_km(d, im.elevation_deg);
      const long gate = std::lround((r - im.first_gate_km) / im.gate_interval_km);
      if (gate < 0 || gate >= static_cast<long>(im.gate_count)) continue;
      test::set_code(im, row, static_cast<std::size_t>(gate), codes[t]);
    }
  }
  // The column of the test: ZDR at the qualifying code up to the 4.3-degree beam (3.10 km),
  // weak above; 40 dBZ or more on the 3.4-degree beam (2.47 km).
  void plant_column(std::size_t row, double d, std::uint8_t zdr_code = 0) {
    const std::uint8_t z = zdr_code ? zdr_code : kZdr;
    plant(zdr, row, d, {z, z, z, z, z, 100, 100});
    plant(ref, row, d, {150, 150, 150, kZdrColumnsCore, 0, 0, 0});
  }
  std::vector<ZdrColumnDetection> detect(double freezing = kFreezingKm,
                                         float min_zdr = kZdrColumnsTuning.zdr_min_db,
                                         double min_depth = kZdrColumnsTuning.zdr_min_depth_km) const {
    return detect_zdr_columns(zdr, ref, freezing, min_zdr, min_depth);
  }
};

double zdr_columns_height_at(float elevation_deg, double d) {
  return beam_height_km(slant_range_km(d, elevation_deg), elevation_deg);
}

TEST(ZdrColumns, FindsTheColumnWherePlanted) {
  ZdrColumnsVolume v;
  v.plant_column(0, 40.0);
  const auto found = v.detect();
  ASSERT_EQ(found.size(), 1u);
  const double top = zdr_columns_height_at(4.3f, 40.0);
  EXPECT_NEAR(top, 3.10, 0.01);
  EXPECT_DOUBLE_EQ(found[0].top_km, top);
  EXPECT_DOUBLE_EQ(found[0].depth_km, top - kFreezingKm);
  EXPECT_FLOAT_EQ(found[0].max_zdr, code_value(Moment::DifferentialReflectivity, kZdr));
  const GeoLatLon p = gate_location(test::kSiteLat, test::kSiteLon, 40.0, 0.0);
  EXPECT_NEAR(found[0].lat, p.lat, 1e-12);
  EXPECT_NEAR(found[0].lon, p.lon, 1e-12);
}

TEST(ZdrColumns, OneStepShortFindsNothing) {
  {
    ZdrColumnsVolume v;
    v.plant_column(0, 40.0, kZdrShort);
    EXPECT_TRUE(v.detect().empty()) << "ZDR a code step below the minimum";
  }
  {
    ZdrColumnsVolume v;
    v.plant_column(0, 40.0);
    ZdrColumnsVolume::plant(v.ref, 0, 40.0, {150, 150, 150, kCoreShort});
    EXPECT_TRUE(v.detect().empty()) << "reflectivity a code step below 40 dBZ";
  }
  {
    // 40 dBZ only below the freezing level does not count.
    ZdrColumnsVolume v;
    v.plant_column(0, 40.0);
    ZdrColumnsVolume::plant(v.ref, 0, 40.0, {kZdrColumnsCore, kZdrColumnsCore, kZdrColumnsCore, 0});
    EXPECT_TRUE(v.detect().empty());
  }
}

TEST(ZdrColumns, DepthRules) {
  const double top = zdr_columns_height_at(4.3f, 40.0);
  ZdrColumnsVolume v;
  v.plant_column(0, 40.0);
  EXPECT_EQ(v.detect(kFreezingKm, kZdrColumnsTuning.zdr_min_db, top - kFreezingKm).size(),
            1u);  // exactly the minimum
  EXPECT_TRUE(
      v.detect(kFreezingKm, kZdrColumnsTuning.zdr_min_db, std::nextafter(top - kFreezingKm, 9.0)).empty());
  EXPECT_TRUE(v.detect(0.0).empty());
  EXPECT_TRUE(v.detect(-1.0).empty());

  // Nothing qualifying at or below the freezing level: no base.
  ZdrColumnsVolume::plant(v.zdr, 0, 40.0, {kZdrShort, kZdrShort, kZdrShort});
  EXPECT_TRUE(v.detect().empty());

  // The first beam above the freezing level breaks the column; the qualifying beams
  // above it do not count, so the depth is -2 km.
  ZdrColumnsVolume w;
  w.plant_column(0, 40.0);
  ZdrColumnsVolume::plant(w.zdr, 0, 40.0, {kZdr, kZdr, kZdr, kZdrShort, kZdr, kZdr, kZdr});
  EXPECT_TRUE(w.detect().empty());
  EXPECT_TRUE(w.detect(kFreezingKm, kZdrColumnsTuning.zdr_min_db, -1.9).empty());
}

TEST(ZdrColumns, ReflectivityOfExactly40AtExactlyTheFreezingLevel) {
  ZdrColumnsVolume v;
  v.plant_column(0, 40.0);
  for (auto& im : v.ref) im.value_min = 40.0f;  // code 2 is exactly 40 dBZ
  ZdrColumnsVolume::plant(v.ref, 0, 40.0, {0, 0, 0, 2});
  const double at = zdr_columns_height_at(3.4f, 40.0);
  // A freezing level at that beam's height leaves ZDR above it only on the 4.3-degree beam.
  const auto found = v.detect(at, kZdrColumnsTuning.zdr_min_db, 0.5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_DOUBLE_EQ(found[0].depth_km, zdr_columns_height_at(4.3f, 40.0) - at);
}

TEST(ZdrColumns, OnlyEveryFourthRowAndDistancesFrom4To100KmAreSampled) {
  // Tilts 0.2, 3.2, ... 18.2 degrees: a column 2 or 4 km out rises through a 0.3 km
  // freezing level, one 50 to 102 km out through a 1.5 km level (its lowest beam lies
  // below 1 km there).
  ZdrColumnsVolume v;
  for (std::size_t t = 0; t < v.zdr.size(); ++t)
    v.zdr[t].elevation_deg = v.ref[t].elevation_deg = static_cast<float>(t) * 3.0f + 0.2f;
  const std::vector<std::uint8_t> z(7, kZdr), r(7, kZdrColumnsCore);
  for (auto [row, d] : {std::pair{0u, 4.0}, {0u, 100.0}, {8u, 2.0}, {8u, 102.0}, {2u, 50.0}, {16u, 51.0}}) {
    ZdrColumnsVolume::plant(v.zdr, row, d, z);
    ZdrColumnsVolume::plant(v.ref, row, d, r);
  }
  struct Case {
    double freezing_km, found_at_km;
  };
  for (const Case c : {Case{0.3, 4.0}, Case{1.5, 100.0}}) {
    const auto found = v.detect(c.freezing_km, kZdrColumnsTuning.zdr_min_db, 0.1);
    ASSERT_EQ(found.size(), 1u) << c.freezing_km;
    const GeoLatLon p = gate_location(test::kSiteLat, test::kSiteLon, c.found_at_km, 0.0);
    EXPECT_NEAR(found[0].lat, p.lat, 1e-12);
    EXPECT_NEAR(found[0].lon, p.lon, 1e-12);
  }
}

TEST(ZdrColumns, ColumnsOfOneBinKeepTheDeepest) {
  // Rows 0 and 4 at 40 km lie 1.4 km apart, in one bin; the second column reaches higher
  // and carries more ZDR.
  ZdrColumnsVolume v;
  v.plant_column(0, 40.0);
  const std::uint8_t strong = kZdr + 40;
  ZdrColumnsVolume::plant(v.zdr, 4, 40.0, {kZdr, kZdr, kZdr, kZdr, kZdr, strong, 100});
  ZdrColumnsVolume::plant(v.ref, 4, 40.0, {0, 0, 0, kZdrColumnsCore});
  // Another column 60 km out to the east, shallower.
  ZdrColumnsVolume::plant(v.zdr, 180, 60.0, {kZdr, kZdr, kZdr, kZdr, 100});
  ZdrColumnsVolume::plant(v.ref, 180, 60.0, {0, 0, 0, kZdrColumnsCore});
  const auto found = v.detect();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_DOUBLE_EQ(found[0].top_km, zdr_columns_height_at(6.0f, 40.0));
  EXPECT_DOUBLE_EQ(found[0].depth_km, zdr_columns_height_at(6.0f, 40.0) - kFreezingKm);
  EXPECT_FLOAT_EQ(found[0].max_zdr, code_value(Moment::DifferentialReflectivity, strong));
  const GeoLatLon a = gate_location(test::kSiteLat, test::kSiteLon, 40.0, 0.0);
  const GeoLatLon b = gate_location(test::kSiteLat, test::kSiteLon, 40.0, 2.0);
  EXPECT_NEAR(found[0].lat, (a.lat + b.lat) / 2, 1e-12);
  EXPECT_NEAR(found[0].lon, (a.lon + b.lon) / 2, 1e-12);
  EXPECT_GT(found[1].lon, -97.0);
  EXPECT_LT(found[1].depth_km, found[0].depth_km);

  EXPECT_TRUE(detect_zdr_columns(std::span<const SweepImage>{}, v.ref, kFreezingKm, 1.0f, 1.0).empty());
}

}  // namespace
}  // namespace dezova
