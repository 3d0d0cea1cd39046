// The detectors on the real volumes, as a check of false alarms. Neither volume
// holds a debris signature, a hail spike or a tornado; the expected numbers and
// the reason for each stand beside the checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/tests/radar_scan_fixtures.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

struct DetectorsRealVolume {
  std::vector<SweepImage> ref, zdr, cc;
  SweepImage velocity;  // dealiased, lowest tilt, as the rotation jobs build it
};

// The images the callers build: each moment at every tilt index that carries it.
DetectorsRealVolume images_of(const radar_archive::RadarScan& scan) {
  DetectorsRealVolume v;
  const std::size_t tilts = radar_archive::scan_tilt_angles(scan.sweeps).size();
  for (std::size_t t = 0; t < tilts; ++t) {
    if (auto im = build_sweep_image(scan, Moment::Reflectivity, t, nullptr)) v.ref.push_back(std::move(*im));
    if (auto im = build_sweep_image(scan, Moment::DifferentialReflectivity, t, nullptr))
      v.zdr.push_back(std::move(*im));
    if (auto im = build_sweep_image(scan, Moment::CorrelationCoefficient, t, nullptr))
      v.cc.push_back(std::move(*im));
  }
  DealiasReferences refs;
  if (auto im = build_sweep_image(scan, Moment::Velocity, 0, &refs)) v.velocity = std::move(*im);
  return v;
}

float strongest(const std::vector<SweepImage>& images) {
  float best = -1e9f;
  for (const SweepImage& im : images)
    for (std::uint8_t c : im.codes)
      if (auto v = image_value(im, c)) best = std::max(best, *v);
  return best;
}

const DetectorTuning kDetectorsRealTuning{};
constexpr double kBacktestFreezingKm = 4.0;

TEST(DetectorsOnRealVolumes, KlotLightPrecipitationGivesNoStormSignatures) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const auto* scan = scan_fixtures::real_volume("KLOT20220317_000842_V06");
  ASSERT_NE(scan, nullptr) << path;
  const DetectorsRealVolume v = images_of(*scan);
  ASSERT_EQ(v.ref.size(), 9u);
  ASSERT_EQ(v.cc.size(), 9u);
  ASSERT_EQ(v.zdr.size(), 9u);

  // Light rain and clear air: nothing in the volume reaches 40 dBZ (38.8 at most, on the
  // lowest tilt), so no debris gate, no hail core and no ZDR column's 40 dBZ core exists.
  EXPECT_LT(strongest(v.ref), 40.0f);
  EXPECT_TRUE(detect_tds(v.ref[0], v.cc[0]).empty());
  EXPECT_TRUE(detect_tbss(v.ref[0], v.cc[0], kDetectorsRealTuning.tbss_core_dbz).empty());
  EXPECT_TRUE(detect_zdr_columns(v.zdr, v.ref, kBacktestFreezingKm, kDetectorsRealTuning.zdr_min_db,
                                 kDetectorsRealTuning.zdr_min_depth_km)
                  .empty());
  // Only 320 gates of 20 dBZ or more lie beyond 20 km in the whole volume, spread over the
  // beam heights of nine tilts: no 0.25 km class gathers 200 bright-band gates.
  EXPECT_FALSE(find_bright_band_height(v.cc, v.ref));

  // The lowest tilt's weak echo is mostly clear-air speckle whose velocities jump from gate
  // to gate: 774 azimuthal pairs of opposite sign differ by 25 m/s or more, and 84 bins
  // gather three pairs or more. These are the detector's false alarms on noise, with no
  // vrot above 24.1 m/s; the rotation rules need more than that to fire on anything real.
  ASSERT_EQ(v.velocity.az_bins, 720u);
  const auto couplets = detect_rotation_couplets(v.velocity);
  EXPECT_EQ(couplets.size(), 84u);
  for (const RotationCouplet& c : couplets) {
    EXPECT_LE(c.vrot, 24.1f);
    EXPECT_GE(c.range_km, 15.0f);
    EXPECT_LE(c.range_km, 150.0f);
    EXPECT_GE(c.gates, 3u);
  }
}

TEST(DetectorsOnRealVolumes, KlbbStormsWithoutHailSpikesOrDebris) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const auto* scan = scan_fixtures::real_volume("KLBB20160601_150025_V06");
  ASSERT_NE(scan, nullptr) << path;
  const DetectorsRealVolume v = images_of(*scan);
  ASSERT_EQ(v.ref.size(), 9u);
  ASSERT_EQ(v.cc.size(), 9u);
  ASSERT_EQ(v.zdr.size(), 9u);

  // Convective storms up to 59.4 dBZ: just short of the 60 dBZ core threshold on every
  // tilt, so there is no hail core to look behind.
  EXPECT_LT(strongest(v.ref), kDetectorsRealTuning.tbss_core_dbz);
  EXPECT_TRUE(detect_tbss(v.ref[0], v.cc[0], kDetectorsRealTuning.tbss_core_dbz).empty());
  // Nor do the 50 dBZ cores of the lowest tilt have 4 km of weak, low-correlation echo
  // behind them.
  EXPECT_TRUE(detect_tbss(v.ref[0], v.cc[0], 50.0f).empty());

  // 33 gates of the lowest tilt have correlation below 0.80 within 40 dBZ or more (storm
  // edges and mixed-phase cores), scattered so that three bins reach the 4 gates needed and
  // none goes beyond; debris would fill one bin with tens of gates.
  const auto tds = detect_tds(v.ref[0], v.cc[0]);
  EXPECT_EQ(tds.size(), 3u);
  for (const TdsCluster& c : tds) {
    EXPECT_EQ(c.gates, 4u);
    EXPECT_LT(c.min_cc, 0.80f);
  }

  // ZDR columns: at the backtest's 4 km freezing level no column keeps 1 dB unbroken
  // 1 km above it. At 3 km one updraft 40 km west of the radar does (1.31 km deep).
  EXPECT_TRUE(detect_zdr_columns(v.zdr, v.ref, kBacktestFreezingKm, kDetectorsRealTuning.zdr_min_db,
                                 kDetectorsRealTuning.zdr_min_depth_km)
                  .empty());
  const auto columns = detect_zdr_columns(v.zdr, v.ref, 3.0, kDetectorsRealTuning.zdr_min_db,
                                          kDetectorsRealTuning.zdr_min_depth_km);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_NEAR(columns[0].lat, 33.70, 0.01);
  EXPECT_NEAR(columns[0].lon, -102.24, 0.01);
  EXPECT_NEAR(columns[0].depth_km, 1.31, 0.01);
  EXPECT_GE(columns[0].max_zdr, kDetectorsRealTuning.zdr_min_db);

  // The rain around the storms shows a melting layer: its fullest class is
  // 2.50-2.75 km above the radar (about 3.6 km above sea level, a June freezing level over
  // West Texas), far beyond the 200 gates needed.
  const auto band = find_bright_band_height(v.cc, v.ref);
  ASSERT_TRUE(band);
  EXPECT_DOUBLE_EQ(band->height_km, 2.625);
  EXPECT_EQ(band->gates, 3872u);
  EXPECT_GT(band->mean_cc, 0.90);
  EXPECT_LT(band->mean_cc, 0.97);

  // Rotation: the dealiased lowest tilt still holds 21 bins of 3 or more opposite-sign pairs,
  // all within 32 km of the radar in the noisy near field of the storms, none above
  // vrot 29.2 m/s.
  const auto couplets = detect_rotation_couplets(v.velocity);
  EXPECT_EQ(couplets.size(), 21u);
  for (const RotationCouplet& c : couplets) {
    EXPECT_LE(c.vrot, 29.2f);
    EXPECT_LE(c.range_km, 32.0f);
  }
}

}  // namespace
}  // namespace dezova
