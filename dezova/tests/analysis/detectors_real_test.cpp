// The detectors on the real volumes, as a check of false alarms. Neither volume
// holds a debris signature, a hail spike or a tornado; the expected numbers and
// the reason for each stand beside the checks.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/lowest_tilt.hpp"
#include "dezova/tests/radar_scan_fixtures.hpp"
#include "dezova/tests/sweep_fixtures.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

struct DetectorsRealVolume {
  std::vector<SweepImage> ref, zdr, cc;
  LowestTilt lowest;  // as the jobs, the rules and the pane build it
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
  v.lowest = build_lowest_tilt(scan, &refs);
  return v;
}

float strongest(const std::vector<SweepImage>& images) {
  float best = -1e9f;
  for (const SweepImage& im : images)
    for (std::uint8_t c : im.codes)
      if (auto v = image_value(im, c)) best = std::max(best, *v);
  return best;
}

// Gates of the lowest tilt within [near_km, far_km] with reflectivity of at least
// `min_dbz` (and correlation below `max_cc` when given), and how many of them the
// weather screen passes.
struct ScreenedGates {
  std::size_t all = 0, weather = 0;
};
ScreenedGates screened(const LowestTilt& t, float near_km, float far_km, float min_dbz,
                       std::optional<float> max_cc = std::nullopt) {
  ScreenedGates n;
  const SweepImage& z = *t.reflectivity;
  for (std::size_t r = 0; r < z.az_bins; ++r)
    for (std::size_t g = 0; g < z.gate_count; ++g) {
      const float range = gate_range_km(z, g);
      if (range < near_km || range > far_km) continue;
      const auto dbz = image_value(z, image_code_or_none(z, r, g));
      if (!dbz || *dbz < min_dbz) continue;
      if (max_cc) {
        const auto cg = partner_gate_at_range(*t.correlation, range);
        const auto rho =
            cg ? image_value(*t.correlation, image_code_or_none(*t.correlation, r, *cg)) : std::nullopt;
        if (!rho || *rho >= *max_cc) continue;
      }
      ++n.all;
      if (t.weather.weather_at(r, range)) ++n.weather;
    }
  return n;
}

// The couplet rule alone, over a screen that passes every gate.
std::vector<RotationCouplet> unscreened_couplets(const LowestTilt& t) {
  return detect_rotation_couplets(*t.velocity, test::weather_everywhere({.gates = t.velocity->gate_count}));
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
  EXPECT_TRUE(lowest_tilt_tds(v.lowest, lowest_tilt_couplets(v.lowest)).empty());
  EXPECT_TRUE(detect_tbss(v.ref[0], v.cc[0], kDetectorsRealTuning.tbss_core_dbz).empty());
  EXPECT_TRUE(detect_zdr_columns(v.zdr, v.ref, kBacktestFreezingKm, kDetectorsRealTuning.zdr_min_db,
                                 kDetectorsRealTuning.zdr_min_depth_km)
                  .empty());
  // Only 320 gates of 20 dBZ or more lie beyond 20 km in the whole volume, spread over the
  // beam heights of nine tilts: no 0.25 km class gathers 200 bright-band gates.
  EXPECT_FALSE(find_bright_band_height(v.cc, v.ref));

  // The lowest tilt's weak echo is mostly clear-air speckle whose velocities jump from gate
  // to gate: 774 azimuthal pairs of opposite sign differ by 25 m/s or more, and the couplet
  // rule alone gathers 84 bins of three pairs or more (vrot up to 24.1 m/s), all false
  // alarms on noise. Only 621 gates of the tilt reach the screen's 20 dBZ floor, and all
  // but 26 of them jump from gate to gate or have nothing one tilt up: over weather there
  // is no couplet, and so no debris either.
  ASSERT_TRUE(v.lowest.velocity);
  const auto unscreened = unscreened_couplets(v.lowest);
  EXPECT_EQ(unscreened.size(), 84u);
  for (const RotationCouplet& c : unscreened) EXPECT_LE(c.vrot, 24.1f);
  const ScreenedGates echo = screened(v.lowest, 0.0f, 150.0f, kWeatherEchoFloorDbz);
  EXPECT_EQ(echo.all, 621u);
  EXPECT_EQ(echo.weather, 26u);
  EXPECT_TRUE(lowest_tilt_couplets(v.lowest).empty());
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

  // Near the radar the lowest tilt sees ground clutter: strong echo of low correlation
  // (27 gates below 0.80 within 40 dBZ or more inside 30 km, which made three debris bins
  // of 4 gates at 8, 12 and 23 km) and weak echo whose velocities of both signs stand side
  // by side (the couplet rule alone finds 21 bins, all within 32 km). The screen passes over
  // that echo: it lies under the 20 dBZ floor, jumps from gate to gate, stands still with a
  // narrow spectrum, or has nothing one tilt up. The 2 gates it keeps inside 30 km are in a
  // cell 23 km north-west with echo aloft and no rotation in it.
  ASSERT_TRUE(v.lowest.velocity);
  const auto unscreened = unscreened_couplets(v.lowest);
  EXPECT_EQ(unscreened.size(), 21u);
  for (const RotationCouplet& c : unscreened) EXPECT_LE(c.range_km, 32.0f);
  const ScreenedGates clutter = screened(v.lowest, 0.0f, 30.0f, 40.0f, 0.80f);
  EXPECT_EQ(clutter.all, 27u);
  EXPECT_EQ(clutter.weather, 2u);
  const auto couplets = lowest_tilt_couplets(v.lowest);
  EXPECT_TRUE(couplets.empty());
  EXPECT_TRUE(lowest_tilt_tds(v.lowest, couplets).empty());
  // The storms 40-150 km north-west pass the screen: 4817 of their 5181 gates of 40 dBZ or
  // more (93 %) hold weather, and both of their low-correlation ones, so debris in a couplet
  // there would be found. They hold no couplet of 25 m/s gate to gate, with the screen or
  // without it, and no debris signature (4 gates in a bin) even before the couplet rule.
  const ScreenedGates storms = screened(v.lowest, 40.0f, 150.0f, 40.0f);
  EXPECT_EQ(storms.all, 5181u);
  EXPECT_EQ(storms.weather, 4817u);
  const ScreenedGates storm_low_cc = screened(v.lowest, 40.0f, 150.0f, 40.0f, 0.80f);
  EXPECT_EQ(storm_low_cc.all, 2u);
  EXPECT_EQ(storm_low_cc.weather, 2u);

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
}

}  // namespace
}  // namespace dezova
