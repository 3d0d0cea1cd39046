// The drawn chrome of the real window on an X server of its own: the pill's
// card at the top left over striped basemap tiles, F8 trading it for the
// streamer hint's box at the top right and back, and a click on the drawn
// Close button ending the program with status 0 and its settings written;
// the button column's "Background map" opening the basemap picker, whose
// card with the magenta preview tile switches the map to magenta tiles.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/tests/window_support.hpp"
#include "app/tiles/basemap.hpp"

#include "base/json_value.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ChromeXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ChromeOnDisplay");
}

// The tile's magenta.
constexpr std::uint8_t kTileR = 230, kTileG = 30, kTileB = 200;

// The magenta dimmed by the hint's black at alpha 150 (about 95, 12, 82,
// darker still where blending happens in linear light).
std::size_t dimmed_magenta(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  std::size_t n = 0;
  for (int y = std::max(y0, 0); y < std::min<int>(y1, static_cast<int>(im.height)); ++y)
    for (int x = std::max(x0, 0); x < std::min<int>(x1, static_cast<int>(im.width)); ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
      n += p[0] >= 30 && p[0] <= 150 && p[1] <= 30 && p[2] >= 25 && p[2] <= 135 && p[0] > p[2];
    }
  return n;
}

std::size_t area_of(int x0, int y0, int x1, int y1) {
  return static_cast<std::size_t>((x1 - x0) * (y1 - y0));
}

TEST(ChromeOnDisplay, PillHintAndACloseByTheDrawnButton) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer tiles;
  const std::string tile = striped_tile_png(kTileR, kTileG, kTileB);
  tiles.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
  });
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://tile.openstreetmap.org", tiles.base_url());
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The pill's card: little magenta in its corner, the tiles beside it.
  const auto magenta_in = [](const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
    return count_colour(im, kTileR, kTileG, kTileB, 8, x0, y0, x1, y1);
  };
  const auto pill_shown = [&](const gustline::RgbaImage& im) {
    return magenta_in(im, 14, 14, 200, 40) < area_of(14, 14, 200, 40) / 5 &&
           magenta_in(im, 500, 60, 900, 400) > area_of(500, 60, 900, 400) / 2 &&
           dimmed_magenta(im, 1153, 12, 1206, 32) < 50;
  };
  const auto hint_shown = [&](const gustline::RgbaImage& im) {
    return magenta_in(im, 14, 14, 200, 40) > area_of(14, 14, 200, 40) / 2 &&
           dimmed_magenta(im, 1153, 12, 1206, 32) > 400;
  };
  const auto first = screenshot_when(home.path(), "pill.png", pill_shown);
  ASSERT_TRUE(first);
  EXPECT_TRUE(pill_shown(*first)) << "no pill card at the top left over the tiles";

  ASSERT_TRUE(press_key(home.path(), "F8")) << "xdotool is missing (scripts/setup installs it)";
  const auto streamer = screenshot_when(home.path(), "hint.png", hint_shown);
  ASSERT_TRUE(streamer);
  EXPECT_TRUE(hint_shown(*streamer)) << "F8 did not swap the pill for the hint's box";

  ASSERT_TRUE(press_key(home.path(), "F8"));
  const auto back = screenshot_when(home.path(), "back.png", pill_shown);
  ASSERT_TRUE(back);
  EXPECT_TRUE(pill_shown(*back)) << "F8 again did not bring the pill back";

  // The Close button: the rightmost of the buttons whose right edge stands
  // 70 points left of the window's right edge, 8 below its top.
  ASSERT_TRUE(click_at(home.path(), 1280 - 70 - 10, 8 + 12));
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const std::string text = slurp(config_dir(home.path()) / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  EXPECT_TRUE(doc->find("last_view")) << text;
}

TEST(ChromeOnDisplay, TheBackgroundMapButtonOpensThePickerAndACardSwitchesTheMap) {
  GUSTLINE_WINDOW_CASE();
  const std::string magenta_tile = striped_tile_png(kTileR, kTileG, kTileB);
  const std::string green_tile = striped_tile_png(40, 200, 60);
  test_support::FixtureServer magenta_host, green_host;
  magenta_host.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, magenta_tile};
  });
  green_host.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, green_tile};
  });
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  // The previews of every other tile service fail on a closed loopback port.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  add_rewrite(env, "https://tile.openstreetmap.org", magenta_host.base_url());
  add_rewrite(env, "https://a.tile.opentopomap.org", green_host.base_url());
  for (const std::string_view host : gustline::tile_service_hosts())
    if (host != "https://tile.openstreetmap.org" && host != "https://a.tile.opentopomap.org")
      add_rewrite(env, std::string(host), closed);
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:opentopo"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto green_map = [](const gustline::RgbaImage& im) {
    return count_colour(im, 40, 200, 60, 8, 300, 300, 700, 700) > area_of(300, 300, 700, 700) / 2;
  };
  ASSERT_TRUE(screenshot_when(home.path(), "topo.png", green_map)) << "the green tiles never showed";
  // "Background map", the column's second button (118 in from the right, 44 down, 44 square).
  ASSERT_TRUE(click_at(home.path(), 1280 - 118 + 22, 44 + 48 + 22));
  // The picker's cards over the map at the right: the Streets card shows the
  // magenta preview tile once its host has answered.
  int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  const auto preview = screenshot_when(home.path(), "picker.png", [&](const gustline::RgbaImage& im) {
    min_x = min_y = 1 << 20;
    max_x = max_y = -1;
    std::size_t n = 0;
    for (int y = 44; y < static_cast<int>(im.height); ++y)
      for (int x = 640; x < 1210 && x < static_cast<int>(im.width); ++x) {
        const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
        if (std::abs(p[0] - kTileR) <= 8 && std::abs(p[1] - kTileG) <= 8 && std::abs(p[2] - kTileB) <= 8) {
          ++n;
          min_x = std::min(min_x, x), max_x = std::max(max_x, x);
          min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        }
      }
    // One card's preview: about 104 x 72 points of it, and nothing wider.
    return n > 1500 && max_x - min_x < 120 && max_y - min_y < 90;
  });
  ASSERT_TRUE(preview) << "no card with the magenta preview in the picker";
  EXPECT_GT(magenta_host.request_count(), 0u);
  ASSERT_TRUE(click_at(home.path(), (min_x + max_x) / 2, (min_y + max_y) / 2));
  const auto magenta_map = [](const gustline::RgbaImage& im) {
    return count_colour(im, kTileR, kTileG, kTileB, 8, 300, 300, 700, 700) > area_of(300, 300, 700, 700) / 2;
  };
  const auto switched = screenshot_when(home.path(), "streets.png", magenta_map);
  ASSERT_TRUE(switched);
  EXPECT_TRUE(magenta_map(*switched)) << "the card did not switch the map";
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const std::string saved = slurp(config_dir(home.path()) / "settings.json");
  EXPECT_NE(saved.find("\"osm\""), std::string::npos) << saved;
}

}  // namespace
