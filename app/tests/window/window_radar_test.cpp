// The radar overlays in the real window under Xvfb: the real KLOT volume
// from a loopback archive bucket on the test day and two warnings around
// the radar from a loopback alerts service, with the colour bar down the
// pane's right edge in the reflectivity colours and the readout tooltip
// under a pointer resting on an echo; and the satellite lightning polls of
// the glm fixtures, drawn as fresh strike dots where the flashes project.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/camera.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "app/tests/window_support.hpp"
#include "base/clock.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace window_test;

constexpr int kRadarWindowW = 1280, kRadarWindowH = 800;

// The tornado warning's red outline about its polygon south-west of KLOT.
std::size_t radar_window_warning_outline(const gustline::RgbaImage& im, const gustline::Pane& view) {
  const gustline::PaneRect rect{0, 0, kRadarWindowW, kRadarWindowH};
  const auto nw = gustline::project_to_screen(view, rect, -88.45, 41.56);
  const auto se = gustline::project_to_screen(view, rect, -88.13, 41.34);
  return count_colour(im, 255, 0, 0, 60, static_cast<int>(nw.x) - 3, static_cast<int>(nw.y) - 3,
                      static_cast<int>(se.x) + 4, static_cast<int>(se.y) + 4);
}

TEST(RadarOverlaysOnDisplay, TheKlotColourBarAndTheReadoutTooltip) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const std::string bytes = slurp(klot);
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", bytes,
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));

  // An echo of the volume's lowest sweep in view: the strongest gate 40 to
  // 120 km out whose point stands clear of the bar and the pane's top.
  const gustline::Pane view = klot_view(-88.08, 41.6, 7);
  const gustline::PaneRect rect{0, 0, kRadarWindowW, kRadarWindowH};
  const auto echo = klot_strongest_echo(bytes, view, rect, 40, 120, {100, 150, 900, 600});
  ASSERT_TRUE(echo) << "no echo of the volume lies in view";

  // Two warnings around the radar from the loopback alerts service, drawn
  // over the scan.
  test_support::FixtureServer web;
  test_support::serve_text(web, "/alerts/active", test_support::alerts_fixture("klot-warnings.geojson"));
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.overlays_on = {"Alerts"};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
              store.server().base_url() + "/unidata-nexrad-level2");
  add_rewrite(env, std::string(dezova::service::kNwsApi), web.base_url());
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  std::string why;
  const Child window = open_window({gustline_exe().string(), "gustline://goto/KLOT,-88.08,41.6,7"}, env,
                                   home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(move_pointer(home.path(), 5, kRadarWindowH - 5));

  const gustline::ColorTable& ref = gustline::builtin_color_tables()[0].table;
  // Each quarter of the bar is 186 rows high.
  std::array<int, 4> rows{};
  const auto bar = screenshot_when(
      home.path(), "klot-bar.png",
      [&](const gustline::RgbaImage& im) {
        rows = colour_bar_rows_matching(im, ref);
        return std::ranges::all_of(rows, [](int n) { return n > 60; }) && radar_window_warning_outline(im, view) > 20;
      },
      180s);
  ASSERT_TRUE(bar);
  EXPECT_GT(radar_window_warning_outline(*bar, view), 20u) << "the tornado warning's outline is not on screen";
  for (std::size_t q = 0; q < 4; ++q)
    EXPECT_GT(rows[q], 60) << "the bar's column holds the REF colours in quarter " << q << " from the bottom";
  // The upper tick labels (light grey, left of the colours) stand on the
  // map beside the button column, not under its buttons' fill.
  EXPECT_LT(count_colour(*bar, 11, 13, 16, 2, kRadarWindowW - 52, 44, kRadarWindowW - 30, 280), 50u)
      << "the button column covers the bar's upper tick labels";
  EXPECT_GT(count_colour(*bar, 180, 180, 180, 75, kRadarWindowW - 52, 44, kRadarWindowW - 30, 280), 20u)
      << "no tick labels beside the bar's colours";

  const int px = static_cast<int>(echo->x), py = static_cast<int>(echo->y);
  ASSERT_TRUE(move_pointer(home.path(), px, py));
  // The tooltip's text: light pixels beside the pointer that were not there before.
  const auto light = [](const std::uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; };
  std::size_t text_pixels = 0;
  const auto tip = screenshot_when(
      home.path(), "klot-readout.png",
      [&](const gustline::RgbaImage& im) {
        text_pixels = 0;
        for (int y = std::max(py - 160, 0); y < std::min(py + 160, kRadarWindowH); ++y)
          for (int x = std::max(px - 300, 0); x < std::min(px + 300, kRadarWindowW - 40); ++x)
            text_pixels += light(pixel_at(im, x, y)) && !light(pixel_at(*bar, x, y));
        return text_pixels > 300;
      },
      180s);
  ASSERT_TRUE(tip);
  EXPECT_GT(text_pixels, 300u) << "no tooltip text beside the pointer at " << px << ", " << py;
  // The readout stands clear of the bar: its colours stay, row for row.
  const auto covered = colour_bar_rows_matching(*tip, ref);
  for (std::size_t q = 0; q < 4; ++q)
    EXPECT_GE(covered[q], rows[q] - 4) << "the readout covers the bar's quarter " << q << " from the bottom";

  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(RadarOverlaysOnDisplay, LightningStrikesWhereTheFlashesProject) {
  GUSTLINE_WINDOW_CASE();
  const auto fixtures = test_support::generated_dir("glm");
  const auto keys = test_support::glm_poll_keys(fixtures);
  test_support::ObjectStoreServer store{{"noaa-goes19", "unidata-nexrad-level2"}};
  for (std::size_t i = 0; i < keys.size(); ++i)
    store.put("noaa-goes19", keys[i], slurp(fixtures / fmt::format("poll/{:03}.nc", i)), base::SysTime{});

  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.overlays_on = {"GlmLightning"};
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://noaa-goes19.s3.amazonaws.com", store.server().base_url() + "/noaa-goes19");
  add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
              store.server().base_url() + "/unidata-nexrad-level2");
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:02:30Z";
  std::string why;
  const Child window = open_window({gustline_exe().string(), "gustline://goto/KTLX,-97.49,35.75,8"}, env,
                                   home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(move_pointer(home.path(), 5, kRadarWindowH - 5));

  // The flashes stand in one column at 97.49 W from 35.41 N northwards.
  const gustline::Pane view = klot_view(-97.49, 35.75, 8);
  const gustline::PaneRect rect{0, 0, kRadarWindowW, kRadarWindowH};
  const auto south = gustline::project_to_screen(view, rect, -97.49, 35.41);
  const auto north = gustline::project_to_screen(view, rect, -97.49, 36.11);
  const int x0 = static_cast<int>(south.x) - 6, x1 = static_cast<int>(south.x) + 7;
  const int y0 = static_cast<int>(north.y) - 6, y1 = static_cast<int>(south.y) + 7;
  std::size_t dots = 0, elsewhere = 0;
  const auto shot = screenshot_when(home.path(), "lightning.png", [&](const gustline::RgbaImage& im) {
    dots = count_colour(im, 255, 250, 210, 24, x0, y0, x1, y1);
    elsewhere = count_colour(im, 255, 250, 210, 24, x1 + 40, y0, x1 + 240, y1);
    return dots >= 40;
  }, 120s);
  ASSERT_TRUE(shot);
  EXPECT_GE(dots, 40u) << "the strike dots along the flash column";
  EXPECT_EQ(elsewhere, 0u) << "no strike where no flash was";

  EXPECT_TRUE(ends_on_sigterm(window));
}

TEST(RadarOverlaysXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("RadarOverlaysOnDisplay");
}

}  // namespace
