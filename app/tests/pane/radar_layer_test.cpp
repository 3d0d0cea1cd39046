// The radar sweep layer of a pane: when it rebuilds, what it builds from, and
// how a new scan reaches a pane (and a stale one does not).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/pane/pane_scan.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/render/colormap.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/pane/scan_fixture.hpp"
#include "base/runtime.hpp"
#include "dezova/analysis/dealias.hpp"
#include "test-support/pool_hold.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using scan_fixture::make_scan;
using scan_fixture::ScanSpec;

class RadarLayer : public ::testing::Test {
 protected:
  std::shared_ptr<const MomentColorTables> tables;
  dezova::DealiasReferences refs;
  RadarBuildKeys keys;
  RadarLayerInputs in;
  Pane pane;

  void SetUp() override {
    tables = load_configured_color_tables({});
    in.tables = tables;
    in.references = &refs;
    pane.site = "KLOT";
    show(make_scan({}));
  }

  void show(radar_archive::SharedScan scan) {
    ASSERT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", pane.data_generation, std::move(scan)}),
              ScanInstall::installed);
  }
  RadarLayerStep step() { return radar_layer_step(pane, 0, keys, in); }
};

TEST_F(RadarLayer, BuildsOnceThenIdlesUntilAnInputChanges) {
  auto first = step();
  ASSERT_TRUE(first.draw);
  ASSERT_TRUE(first.radar);
  EXPECT_FALSE(first.radar->codes.empty());
  auto idle = step();
  EXPECT_TRUE(idle.draw);
  EXPECT_FALSE(idle.radar);

  // Each change rebuilds exactly once.
  const std::function<void()> changes[] = {
      [&] { pane.smooth = true; },
      [&] {
        pane.threshold_on[0] = true;
        pane.thresholds[0] = 20.0f;
      },
      [&] { pane.thresholds[0] = 25.0f; },
      [&] { in.tables = load_configured_color_tables({}); },
      [&] { pane.tilt = 1; },
      [&] { in.precip_tint = true; },
      [&] { in.precip_grid = std::make_shared<const PrecipFlagGrid>(); },
      // The same classes in a new grid: a new grid all the same.
      [&] { in.precip_grid = std::make_shared<const PrecipFlagGrid>(*in.precip_grid); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_TRUE(step().radar) << "change " << i;
    EXPECT_FALSE(step().radar) << "change " << i;
  }
  // With the tint off the grid is ignored, and not held.
  in.precip_tint = false;
  EXPECT_TRUE(step().radar);
  std::weak_ptr<const PrecipFlagGrid> held = in.precip_grid;
  in.precip_grid = std::make_shared<const PrecipFlagGrid>();
  EXPECT_FALSE(step().radar);
  EXPECT_TRUE(held.expired()) << "a key without the tint keeps no grid alive";

  // The switch off forgets the key: on again rebuilds.
  pane.radar_on = false;
  EXPECT_FALSE(step().draw);
  EXPECT_FALSE(keys.contains(0));
  pane.radar_on = true;
  EXPECT_TRUE(step().radar);
}

TEST_F(RadarLayer, ThresholdHidesTheBandsBelowIt) {
  auto plain = step();
  ASSERT_TRUE(plain.radar);
  pane.threshold_on[0] = true;
  pane.thresholds[0] = 40.0f;  // the sweep holds 30 dBZ everywhere
  auto hidden = step();
  ASSERT_TRUE(hidden.radar);
  const auto drawn = std::find_if(plain.radar->codes.begin(), plain.radar->codes.end(),
                                  [](std::uint8_t c) { return c >= 2; });
  ASSERT_NE(drawn, plain.radar->codes.end());
  const std::uint8_t code = *drawn;
  // Alpha of that code's colour: drawn before, transparent under the threshold.
  EXPECT_GT(plain.radar->lut[code * 4 + 3], 0);
  EXPECT_EQ(hidden.radar->lut[code * 4 + 3], 0);
}

TEST_F(RadarLayer, TiltIsClampedAndMissingMomentsFallBackToReflectivity) {
  pane.tilt = 7;
  pane.product = dezova::Moment::DifferentialReflectivity;  // ZDR, which the scan does not carry
  pane.threshold_on[0] = true;
  pane.thresholds[0] = 10.0f;
  pane.srv = true;
  auto s = step();
  ASSERT_TRUE(s.radar);
  EXPECT_EQ(pane.tilt, 2u);
  const RadarBuildKey& key = keys.at(0);
  EXPECT_EQ(key.moment, 0);
  EXPECT_TRUE(key.has_threshold);
  EXPECT_EQ(key.threshold, 10.0f);
  EXPECT_FALSE(key.storm_relative);
  EXPECT_FALSE(key.dealias);
}

// The first sweep of a volume still decoding stands for the pane's tilt it was
// asked for: drawn on that tilt only, for the pane's current request only, and
// gone once a volume is installed.
TEST_F(RadarLayer, AFirstSweepIsDrawnOnItsTiltUntilAVolumeComes) {
  pane.tilt = 2;
  const auto whole_tilt2 = step();
  ASSERT_TRUE(whole_tilt2.radar);
  ASSERT_EQ(install_first_sweep(pane, 0, keys,
                                {"KLOT", pane.data_generation, make_scan({.elevations = {2.4f}, .dbz = 55.0f})}, 2),
            ScanInstall::installed);
  const auto first = step();
  ASSERT_TRUE(first.radar);
  EXPECT_NE(first.radar->codes, whole_tilt2.radar->codes) << "the first sweep is drawn";
  EXPECT_EQ(pane.tilt, 2u);
  EXPECT_EQ(pane.scan->tilt_count, 3u) << "the pane's scan is left alone";
  // Another tilt is the shown volume's; back on its tilt, the first sweep again.
  pane.tilt = 1;
  ASSERT_TRUE(step().radar);
  EXPECT_TRUE(pane.scan->sweeps.contains({0, 1, false}));
  pane.tilt = 2;
  const auto again = step();
  ASSERT_TRUE(again.radar);
  // The same sweep image built before: handed over by its key, its codes
  // built only when the renderer needs them, and then the same.
  EXPECT_TRUE(again.radar->codes.empty());
  ASSERT_TRUE(again.radar->deferred);
  EXPECT_EQ(again.radar->picture_key, first.radar->picture_key);
  const RadarUpload built = built_radar_upload(*again.radar);
  EXPECT_EQ(built.codes, first.radar->codes);
  EXPECT_EQ(built.picture_key, first.radar->picture_key);
  // The pane asked for other data since: not drawn, and an answer to the
  // older request is not taken; nor is one of another site.
  ++pane.data_generation;
  EXPECT_FALSE(first_sweep_on_screen(pane));
  EXPECT_EQ(install_first_sweep(pane, 0, keys, {"KLOT", pane.data_generation - 1, make_scan({})}, 2),
            ScanInstall::stale);
  --pane.data_generation;
  EXPECT_EQ(install_first_sweep(pane, 0, keys, {"KTLX", pane.data_generation, make_scan({})}, 2),
            ScanInstall::other_site);
  // A volume installed drops it.
  ASSERT_TRUE(first_sweep_on_screen(pane));
  show(make_scan({.minute = 5}));
  EXPECT_FALSE(pane.first_sweep);
  const auto after = step();
  ASSERT_TRUE(after.radar);
  EXPECT_EQ(built_radar_upload(*after.radar).codes, whole_tilt2.radar->codes);
}

TEST_F(RadarLayer, VelocityDealiasingAndStormMotion) {
  show(make_scan({.velocity = true}));
  pane.product = dezova::Moment::Velocity;
  in.dealias_velocity = true;
  ASSERT_TRUE(step().radar);
  EXPECT_TRUE(keys.at(0).dealias);
  // TDWR sites are never dealiased, whatever the letter case.
  for (const char* site : {"TDFW", "tdfw"}) {
    pane.site = site;
    keys.clear();
    step();
    EXPECT_FALSE(keys.at(0).dealias) << site;
  }
  pane.site = "KLOT";
  pane.srv = true;
  pane.storm_motion_dir_deg = 90;
  pane.storm_motion_kt = 19.43844f;
  ASSERT_TRUE(step().radar);
  EXPECT_TRUE(keys.at(0).storm_relative);
  EXPECT_NEAR(keys.at(0).motion_east, 10.0f, 1e-4);
  EXPECT_NEAR(keys.at(0).motion_north, 0.0f, 1e-4);
  EXPECT_FALSE(step().radar);
  pane.storm_motion_kt = 20;
  EXPECT_TRUE(step().radar);
}

TEST_F(RadarLayer, AFailingBuildShowsItsErrorAndRetries) {
  ASSERT_TRUE(step().radar);
  const RadarBuildKey before = keys.at(0);
  show(make_scan({.site = false}));
  auto failed = step();
  EXPECT_FALSE(failed.draw);
  EXPECT_FALSE(failed.radar);
  EXPECT_EQ(pane.error, "scan has no site metadata");
  EXPECT_FALSE(keys.contains(0));  // the new scan forgot the old key
  EXPECT_FALSE(step().draw);       // tried again, failing again
  show(make_scan({}));
  EXPECT_TRUE(pane.error.empty());
  EXPECT_TRUE(step().radar);
  EXPECT_EQ(keys.at(0).site, before.site);
}

TEST_F(RadarLayer, SweepImagesAreCachedPerMomentTiltAndDealias) {
  ASSERT_TRUE(step().radar);
  PaneScan& entry = *pane.scan;
  EXPECT_EQ(entry.sweeps.size(), 1u);
  pane.tilt = 1;
  step();
  pane.tilt = 0;
  step();
  EXPECT_EQ(entry.sweeps.size(), 2u);
  auto a = pane_sweep_image(entry, 0, 0, false, nullptr);
  auto b = pane_sweep_image(entry, 0, 0, false, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  EXPECT_FALSE(pane_sweep_image(entry, 1, 0, false, nullptr));  // no velocity in this scan
  EXPECT_EQ(entry.sweeps.size(), 2u);                           // failures are not kept
}

// A pool of one thread, held until the test lets it go.
struct HeldPool {
  base::Runtime runtime{base::RuntimeOptions{1, 1}};
  test_support::PoolHold hold{runtime};
  void release() { hold.release(); }
};

TEST_F(RadarLayer, WithARuntimeTheSweepIsBuiltOffTheFrameWhileTheLastOneStays) {
  ASSERT_TRUE(step().radar);  // the first tilt, built in the frame
  HeldPool pool;
  std::atomic<int> repaints = 0;
  const SweepBuilds builds{{&pool.runtime, [&] { ++repaints; }}, nullptr};
  in.builds = &builds;
  pane.tilt = 1;
  // The frames while the image is being built keep what the renderer has.
  for (int frame = 0; frame < 3; ++frame) {
    const auto waiting = step();
    EXPECT_TRUE(waiting.draw);
    EXPECT_FALSE(waiting.radar);
    EXPECT_EQ(keys.at(0).tilt, 0u);
  }
  EXPECT_FALSE(pane.scan->sweeps.contains({0, 1, false}));
  pool.release();
  std::optional<RadarUpload> built;
  ASSERT_TRUE(test_support::wait_until([&] { return bool(built = step().radar); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(1)));
  EXPECT_EQ(keys.at(0).tilt, 1u);
  EXPECT_TRUE(pane.scan->sweeps.contains({0, 1, false}));
  EXPECT_GE(repaints.load(), 1) << "the worker wakes the window";
  EXPECT_FALSE(step().radar);
  // A cached image needs no build.
  pane.tilt = 0;
  EXPECT_TRUE(step().radar);
}

TEST_F(RadarLayer, AnImageAskedForWhileAnotherIsBuiltIsTheOneShown) {
  ASSERT_TRUE(step().radar);
  HeldPool pool;
  const SweepBuilds builds{{&pool.runtime, {}}, nullptr};
  in.builds = &builds;
  pane.tilt = 1;
  EXPECT_FALSE(step().radar);
  pane.tilt = 2;
  EXPECT_FALSE(step().radar);
  pool.release();
  ASSERT_TRUE(test_support::wait_until([&] { return bool(step().radar); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(1)));
  EXPECT_EQ(keys.at(0).tilt, 2u);
  EXPECT_FALSE(pane.scan->sweeps.contains({0, 1, false})) << "the first answer is never taken";
  // A live chunk drops the build in flight: its image holds the older radials.
  HeldPool again;
  const SweepBuilds later{{&again.runtime, {}}, nullptr};
  in.builds = &later;
  pane.tilt = 1;
  EXPECT_FALSE(step().radar);
  const float touched[] = {1.5f};
  ASSERT_EQ(
      install_pane_scan(pane, 0, keys, {"KLOT", pane.data_generation, make_scan({.dbz = 40}), true, touched}),
      ScanInstall::installed);
  EXPECT_FALSE(pane.scan->building);
}

TEST(ScanIntake, StaleAndForeignScansNeverReplaceTheShownOne) {
  RadarBuildKeys keys;
  Pane pane;
  pane.site = "KLOT";
  const auto newer = make_scan({.minute = 10});
  ASSERT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 0, newer}), ScanInstall::installed);
  keys[0] = RadarBuildKey{};

  // Another site, an older volume while following the newest, an answer to
  // an earlier request, a missing scan.
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KTLX", 0, make_scan({.minute = 20})}),
            ScanInstall::other_site);
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 0, make_scan({.minute = 5})}), ScanInstall::stale);
  pane.data_generation = 3;
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 2, make_scan({.minute = 30})}), ScanInstall::stale);
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 3, nullptr}), ScanInstall::other_site);
  EXPECT_EQ(pane.scan->scan, newer);
  EXPECT_TRUE(keys.contains(0));

  // The answer to the current request replaces it, even when older (the user
  // went back in time), and forgets the build key.
  pane.live = false;
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 3, make_scan({.minute = 1})}), ScanInstall::installed);
  EXPECT_FALSE(keys.contains(0));
  EXPECT_EQ(pane.scan->generation, 3u);
  pane.site.reset();
  EXPECT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 3, newer}), ScanInstall::other_site);
}

TEST(ScanIntake, LiveChunksDropOnlyTheSweepsTheyTouched) {
  RadarBuildKeys keys;
  Pane pane;
  pane.site = "KLOT";
  pane.tilt = 5;
  ASSERT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 0, make_scan({.elevations = {0.5f, 1.5f}})}),
            ScanInstall::installed);
  EXPECT_EQ(pane.tilt, 1u);
  PaneScan* entry = pane.scan.get();
  for (std::size_t t = 0; t < 2; ++t) ASSERT_TRUE(pane_sweep_image(*entry, 0, t, false, nullptr));

  const float touched[] = {0.52f};
  auto chunk = make_scan({.elevations = {0.5f, 1.5f}, .dbz = 40});
  ASSERT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 0, chunk, true, touched}), ScanInstall::installed);
  EXPECT_EQ(pane.scan.get(), entry);  // the same entry, its cache kept
  EXPECT_EQ(pane.scan->scan, chunk);
  EXPECT_FALSE(entry->sweeps.contains({0, 0, false}));
  EXPECT_TRUE(entry->sweeps.contains({0, 1, false}));

  // A chunk that adds a sweep drops every cached image.
  auto grown = make_scan({.elevations = {0.5f, 1.5f, 2.4f}});
  ASSERT_EQ(install_pane_scan(pane, 0, keys, {"KLOT", 0, grown, true, touched}), ScanInstall::installed);
  EXPECT_EQ(entry->sweeps.size(), 0u);
  EXPECT_EQ(entry->tilt_count, 3u);
}

}  // namespace
}  // namespace gustline
