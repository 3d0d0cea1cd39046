// Gridded layers in the real window under Xvfb, switched on by a key bound to
// the catalogue's toggle: the composite reflectivity the window derives from
// the real KLBB volume of a loopback archive bucket, the national MRMS mosaic
// from a loopback copy of the MRMS bucket, the satellite lightning's flash
// density from the GLM fixtures, and the real KLOT hydrometeor-class product
// from a loopback text server. Each changes the screen where the field has
// values, in the field's own colours, and leaves it alone where it has none.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/core.h>

#include "app/pane/camera.hpp"
#include "app/pane/pane.hpp"
#include "app/render/colormap.hpp"
#include "app/render/field_ramps.hpp"
#include "app/render/grid_overlay.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/grid_window_steps.hpp"
#include "app/tests/window_support.hpp"
#include "base/clock.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace window_test;

TEST(GridLayersXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("GridLayersOnDisplay");
}

TEST(GridLayersOnDisplay, CompositeReflectivityOfTheShownVolumeCoversItsEchoes) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  store.put("unidata-nexrad-level2", "2026/12/15/KLBB/KLBB20261215_175842_V06", grids_file(klbb),
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  test_support::TempDir home;
  std::string why;
  const Child window = grids_window(home.path(), gustline::GridOverlayKind::CompositeLocal,
                                    {grids_bucket(store, "unidata-nexrad-level2")},
                                    "gustline://goto/KLBB,-101.81,33.65,7", why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The sweep on screen; the volume's echoes lie within 300 km of KLBB, the
  // centre of the view.
  const gustline::ColorTable& ref = gustline::builtin_color_tables()[0].table;
  constexpr GridsRegion kEchoes{300, 100, 860, 660};
  const auto shots =
      grids_switch_on(home.path(), "composite", kEchoes, 2000, [&](const gustline::RgbaImage& im) {
        return std::ranges::all_of(colour_bar_rows_matching(im, ref), [](int n) { return n > 60; });
      });
  ASSERT_TRUE(shots.before && shots.after);
  ASSERT_GT(shots.changed, 2000u) << "switched on, the composite changes the map where the volume has echoes";
  const auto& before = shots.before;
  const auto& after = shots.after;

  // Every changed pixel is a colour of the reflectivity table at the layer's
  // alpha (217 of 255) over what was there before.
  const auto [looked, explained] = grids_explained(*before, *after, gustline::reflectivity_overlay_lut(ref),
                                                   kEchoes[0], kEchoes[1], kEchoes[2], kEchoes[3]);
  EXPECT_GT(explained * 10, looked * 9)
      << explained << " of " << looked << " changed pixels are reflectivity colours over the sweep";

  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(GridLayersOnDisplay, TheNationalMosaicShowsItsStormInTheReflectivityColours) {
  GUSTLINE_WINDOW_CASE();
  // A storm of 65 dBZ at its centre, 35.5 N 97.5 W, falling 20 dBZ a degree.
  test_support::MosaicSpec spec;
  spec.la1 = 54.99;
  spec.lo1 = 230.01;
  spec.time =
      std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2026-12-15T17:58:38Z").value());
  const auto gz = test_support::pack(test_support::Packing::gzip,
                                     test_support::mrms_mosaic(spec, test_support::mosaic_test_values(spec)));
  test_support::ObjectStoreServer store{{"noaa-mrms-pds"}};
  store.put("noaa-mrms-pds",
            "CONUS/MergedReflectivityQCComposite_00.50/20261215/"
            "MRMS_MergedReflectivityQCComposite_00.50_20261215-175838.grib2.gz",
            std::string(gz.begin(), gz.end()), {});
  test_support::TempDir home;
  std::string why;
  const Child window =
      grids_window(home.path(), gustline::GridOverlayKind::Mrms, {grids_bucket(store, "noaa-mrms-pds")},
                   "gustline://goto/KTLX,-97.5,35.5,7", why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The storm's centre lies at the centre of the map.
  const gustline::Pane view = grids_view("KTLX", -97.5, 35.5, 7);
  const auto centre = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, -97.5, 35.5);
  const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
  ASSERT_TRUE(grids_in_map(cx, cy));
  // The map drawn and still before the field is switched on: a shot taken
  // while a loaded machine was still drawing the first frames held no map to
  // blend over.
  const auto before = grids_settled(home.path(), "mosaic");
  ASSERT_TRUE(before);

  ASSERT_TRUE(press_key(home.path(), "F6", 5, kGridsH - 5))
      << "xdotool is missing (scripts/setup installs it)";
  // 63 to 65 dBZ at the centre's cell, each code of that span in the
  // reflectivity table at its alpha over the empty map.
  const gustline::Lut256 lut = gustline::reflectivity_overlay_lut(gustline::builtin_color_tables()[0].table);
  const auto code_of = [](double dbz) {
    return static_cast<std::size_t>(std::clamp((dbz + 32) / 127, 0.0, 1.0) * 253 + 2);
  };
  const auto storm_colour = [&](const gustline::RgbaImage& im) {
    for (std::size_t code = code_of(63.0); code <= code_of(65.0); ++code)
      if (lut[4 * code + 3] != 0 && grids_blended(grids_px(*before, cx, cy), grids_px(im, cx, cy),
                                                  &lut[4 * code], lut[4 * code + 3] / 255.0, 6))
        return true;
    return false;
  };
  const auto after = screenshot_when(home.path(), "mosaic-after.png", storm_colour, 180s);
  ASSERT_TRUE(after);
  EXPECT_TRUE(storm_colour(*after)) << "the storm's centre in the 63-65 dBZ colour, at " << cx << ", " << cy;
  // Far from the storm (5 degrees west, no echo) the map stays as it was.
  const auto west = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, -102.8, 35.5);
  const auto* was = grids_px(*before, static_cast<int>(west.x), static_cast<int>(west.y));
  const auto* is = grids_px(*after, static_cast<int>(west.x), static_cast<int>(west.y));
  EXPECT_LE(std::abs(was[0] - is[0]) + std::abs(was[1] - is[1]) + std::abs(was[2] - is[2]), 6)
      << "no echo, no colour";

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace

namespace {

// The flash density over KTLX, the satellite's bucket served by `store`,
// minutes after the flashes.
Child glm_window(const std::filesystem::path& home, test_support::ObjectStoreServer& store,
                 std::string& why) {
  return grids_window(home, gustline::GridOverlayKind::GlmFed, {grids_bucket(store, "noaa-goes19")},
                      "gustline://goto/KTLX,-97.49,35.75,8", why, "2026-12-15T18:02:30Z");
}

TEST(GridLayersOnDisplay, LightningFlashDensityWhereTheSatelliteSawFlashes) {
  GUSTLINE_WINDOW_CASE();
  const auto fixtures = test_support::generated_dir("glm");
  const auto keys = test_support::glm_poll_keys(fixtures);
  test_support::ObjectStoreServer store{{"noaa-goes19"}};
  for (std::size_t i = 0; i < keys.size(); ++i)
    store.put("noaa-goes19", keys[i], grids_file(fixtures / fmt::format("poll/{:03}.nc", i)), base::SysTime{});
  test_support::TempDir home;
  std::string why;
  const Child window = glm_window(home.path(), store, why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The flashes stand in one column at 97.49 W from 35.41 N northwards.
  const gustline::Pane view = grids_view("KTLX", -97.49, 35.75, 8);
  const gustline::PaneRect rect{0, 0, kGridsW, kGridsH};
  const auto south = gustline::project_to_screen(view, rect, -97.49, 35.41);
  const auto north = gustline::project_to_screen(view, rect, -97.49, 36.11);
  const int x0 = static_cast<int>(south.x) - 60, x1 = static_cast<int>(south.x) + 60;
  const int y0 = static_cast<int>(north.y) - 60, y1 = static_cast<int>(south.y) + 60;

  const auto shots = grids_switch_on(home.path(), "glm", {x0, y0, x1, y1}, 40);
  ASSERT_TRUE(shots.before && shots.after);
  ASSERT_GT(shots.changed, 40u) << "the density cells over the flash column";
  const auto& before = shots.before;
  const auto& after = shots.after;
  const gustline::Lut256 ramp =
      gustline::build_field_lut(gustline::GridOverlayKind::GlmFed, gustline::FieldGrid{{}, 1, 1, 0, 1, 1, 0})
          .lut;
  const auto [looked, explained] = grids_explained(*before, *after, ramp, x0, y0, x1, y1);
  EXPECT_GT(explained * 10, looked * 9) << explained << " of " << looked << " in the density ramp's colours";
  EXPECT_EQ(grids_explained(*before, *after, ramp, x0 - 300, y0, x0 - 80, y1).first, 0u)
      << "no density where no flash was";

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace

namespace {

// The satellite bucket refusing every listing with a 503: the flash
// density's legend line turns to the warning colour (255, 170, 60) with the
// service's failure, where it said "loading…" in grey for ever.
TEST(GridLayersOnDisplay, AFailingLightningFeedIsNamedOnTheLegend) {
  GUSTLINE_WINDOW_CASE();
  test_support::ObjectStoreServer store{{"noaa-goes19"}};
  store.fail_listings(503);
  test_support::TempDir home;
  std::string why;
  const Child window = glm_window(home.path(), store, why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(press_key(home.path(), "F6", 5, kGridsH - 5)) << "xdotool is missing (scripts/setup installs it)";
  std::size_t warning = 0;
  const auto shown = screenshot_when(
      home.path(), "glm_failing.png",
      [&](const gustline::RgbaImage& im) {
        // The warning ink blended into the legend box's ground (12, 14, 18).
        warning = count_text_colour(im, {255, 170, 60}, {12, 14, 18}, 8, 0, 0, 640, 520);
        return warning > 30;
      },
      120s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(warning, 30u) << "the lightning feed's failure is not on the legend\n" << slurp(window.err);
  EXPECT_GT(store.list_count("noaa-goes19"), 0u) << "the satellite bucket was asked";

  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(GridLayersOnDisplay, TheLevelThreeHydrometeorClassesAroundTheirRadar) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(hhc, "level3/LOT_HHC_2021_01_31_11_06_30");
  test_support::FixtureServer text_server;
  const std::string product = grids_file(hhc);
  text_server.route_prefix(
      "GET", "/SL.us008001/DF.of/DC.radar/DS.177hh/", [&](const test_support::FixtureRequest&) {
        return test_support::FixtureResponse{200, {{"Content-Type", "application/octet-stream"}}, product};
      });
  test_support::TempDir home;
  std::string why;
  const Child window = grids_window(home.path(), gustline::GridOverlayKind::Hca,
                                    {{"https://tgftp.nws.noaa.gov", text_server.base_url()}},
                                    "gustline://goto/KLOT,-88.08,41.6,7", why,
                                    // Minutes after the product's volume: drawn as current, not faded as old.
                                    "2021-01-31T11:12:00Z");
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The product reaches 230 km from KLOT, about 250 points at zoom 7.
  constexpr GridsRegion kAround{390, 150, 890, 650};
  const auto shots = grids_switch_on(home.path(), "hhc", kAround, 2000);
  ASSERT_TRUE(shots.before && shots.after);
  ASSERT_GT(shots.changed, 2000u) << "the classes around the radar";
  const auto& before = shots.before;
  const auto& after = shots.after;
  const gustline::Lut256 classes =
      gustline::build_field_lut(gustline::GridOverlayKind::Hca, gustline::FieldGrid{{}, 1, 1, 0, 1, 1, 0})
          .lut;
  const auto [looked, explained] =
      grids_explained(*before, *after, classes, kAround[0], kAround[1], kAround[2], kAround[3]);
  EXPECT_GT(explained * 10, looked * 9) << explained << " of " << looked << " in the class colours";
  // West of the radar beyond the product's range, below the legend and the
  // line of the layer's time in the corner.
  EXPECT_EQ(grids_changed(*before, *after, 160, 330, 400, 640), 0u) << "nothing beyond the product's range";

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
