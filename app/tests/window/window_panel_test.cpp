// The main panel of the real window on an X server of its own, over striped
// tiles in two colours for two raster basemaps: F7 opens the panel, its card
// over the tiles below the pill, and typing "cycle" with Enter runs "Cycle
// basemap": the screen turns to the second colour, whose host sees the tile
// requests.

#include <signal.h>

#include <gtest/gtest.h>

#include "app/tests/window_support.hpp"

#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(PanelXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("PanelOnDisplay");
}

TEST(PanelOnDisplay, F7OpensThePanelAndItsSearchRunsACommand) {
  GUSTLINE_WINDOW_CASE();
  const std::string magenta_tile = striped_tile_png(230, 30, 200);
  const std::string green_tile = striped_tile_png(40, 200, 60);
  test_support::FixtureServer first, second;
  serve_tile(first, magenta_tile);
  serve_tile(second, green_tile);
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://tile.openstreetmap.org", first.base_url());
  add_rewrite(env, "https://a.tile.opentopomap.org", second.base_url());
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto magenta = [](const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
    return count_colour(im, 230, 30, 200, 8, x0, y0, x1, y1);
  };
  const auto green = [](const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
    return count_colour(im, 40, 200, 60, 8, x0, y0, x1, y1);
  };
  // The panel's card: the area below the pill (10, 58 and 300 wide) loses its magenta.
  const auto tiles_shown = [&](const gustline::RgbaImage& im) {
    return magenta(im, 600, 100, 1200, 700) > 600 * 600 / 2;
  };
  const auto panel_shown = [&](const gustline::RgbaImage& im) {
    return tiles_shown(im) && magenta(im, 20, 70, 300, 300) < 280 * 230 / 10;
  };
  const auto before = screenshot_when(home.path(), "tiles.png", tiles_shown);
  ASSERT_TRUE(before && tiles_shown(*before)) << "no magenta tiles";
  EXPECT_GT(magenta(*before, 20, 70, 300, 300), 280u * 230 / 2) << "the panel is open before F7";

  ASSERT_TRUE(press_key(home.path(), "F7")) << "xdotool is missing (scripts/setup installs it)";
  const auto open = screenshot_when(home.path(), "panel.png", panel_shown);
  ASSERT_TRUE(open);
  EXPECT_TRUE(panel_shown(*open)) << "F7 did not open the panel over the tiles";

  const std::size_t second_before = second.request_count();
  // F7 put the keyboard into the panel's search.
  ASSERT_TRUE(type_text(home.path(), "cycle"));
  ASSERT_TRUE(press_key(home.path(), "Return"));
  const auto cycled = screenshot_when(home.path(), "cycled.png", [&](const gustline::RgbaImage& im) {
    return green(im, 600, 100, 1200, 700) > 600 * 600 / 2;
  });
  ASSERT_TRUE(cycled);
  EXPECT_GT(green(*cycled, 600, 100, 1200, 700), 600u * 600 / 2) << "the second basemap is not on screen";
  EXPECT_GT(second.request_count(), second_before);
  EXPECT_EQ(second_before, 0u);
  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
