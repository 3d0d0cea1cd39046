// The real executable's window on a real X server. `WindowXvfb.RunsTheWindowCases` runs
// the `WindowOnDisplay` cases again under `xvfb-run -a`; those cases start
// gustline as a user would, wait for its first frame, take a screenshot of
// the screen, hand it a deep link from a second start, and end it with
// SIGTERM, after which its settings file must be whole.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/tests/window_support.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <png.h>

#include "app/image/image.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/vector_source.hpp"
#include "app/tiles/vector_style.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"


extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(WindowXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("WindowOnDisplay");
}

TEST(WindowOnDisplay, OpensDrawsTakesALinkAndSavesOnSigterm) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const auto config = home.path() / "config" / "gustline" / "config";
  const auto cache = home.path() / "cache" / "gustline" / "cache";
  std::filesystem::create_directories(config);
  // A crash report of the last run: its notice is what the first frames show.
  std::ofstream(config / "last-panic.txt")
      << "Gustline 0.12.0-beta.1 on linux\n2026-12-15 10:00:00Z\n\npanic: test\n";
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  const auto env = window_env_without_basemap(home.path());
  const Child window = start({exe, "gustline://goto/KTLX,-97.3,35.3,9"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  const bool drawn = test_support::wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s);
  ASSERT_TRUE(drawn) << slurp(window.err);
  // The screen as the user sees it: not one flat colour.
  std::set<std::uint32_t> colours;
  std::size_t bright = 0;
  const auto image = screenshot_when(home.path(), "shot.png", [&](const gustline::RgbaImage& im) {
    colours.clear();
    bright = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) {
      const auto* p = &im.pixels[i];
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
      if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++bright;
    }
    return colours.size() > 8u && bright > 100u;
  });
  ASSERT_TRUE(image) << "no screenshot (ImageMagick's import is missing? scripts/setup installs it)";
  EXPECT_EQ(image->width, 1280u);
  EXPECT_GT(colours.size(), 8u) << "a blank screen";
  EXPECT_GT(bright, 100u) << "no text drawn";

  // A second start hands its link over and ends; the window takes it.
  const Child second = start({exe, "gustline://goto/KAMA,-101.7,35.2,7"}, env, home.path(), "second");
  EXPECT_EQ(wait_exit(second, 60s), 0) << slurp(second.err);
  EXPECT_NE(slurp(second.err).find("handed gustline://goto/KAMA"), std::string::npos)
      << slurp(second.err);
  EXPECT_TRUE(test_support::wait_until([&] { return !std::filesystem::exists(cache / "goto.txt"); }, 30s))
      << "the window never took the link";

  EXPECT_TRUE(ends_on_sigterm(window));
  const std::string text = slurp(config / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  const auto* view = doc->find("last_view");
  ASSERT_TRUE(view && view->find("site")) << text;
  EXPECT_EQ(*view->find("site")->as_string(), "KAMA");
  EXPECT_FALSE(std::filesystem::exists(config / "settings.tmp"));
  EXPECT_EQ(std::filesystem::status(config / "settings.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

bool magenta(const std::uint8_t* p) {
  return p[0] > 120 && p[1] < 90 && p[2] > 80;
}
bool black(const std::uint8_t* p) {
  return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

// Where the tile grid's stripes start along a row (step 1, 0) or a column
// (step 0, 1), modulo the tile size: the first black pixel after magenta.
std::optional<int> stripe_phase(const gustline::RgbaImage& im, int x0, int y0, int dx, int dy) {
  for (int i = 1; i < 600; ++i) {
    const int x = x0 + i * dx, y = y0 + i * dy;
    if (x >= static_cast<int>(im.width) || y >= static_cast<int>(im.height)) break;
    const auto at = [&](int px, int py) {
      return &im.pixels[(static_cast<std::size_t>(py) * im.width + px) * 4];
    };
    if (black(at(x, y)) && magenta(at(x - dx, y - dy))) return (dx ? x : y) % 256;
  }
  return std::nullopt;
}

TEST(WindowOnDisplay, ShowsBasemapTilesAndFollowsADrag) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer tiles;
  const std::string tile = striped_tile_png();
  serve_tile(tiles, tile);
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  auto env = window_env(home.path());
  // A raster pane still asks for the vector tiles' place names: their host
  // is a loopback port nobody listens on.
  env["GUSTLINE_TEST_REWRITE"] = "https://tile.openstreetmap.org=" + tiles.base_url() + "," +
                                 std::string(gustline::vector_tile_host()) +
                                 "=http://127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";

  const Child window = start({exe, "gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << slurp(window.err);
  // 1280 x 800 points at zoom 7 need 6 x 5 tiles, or 6 x 4.
  ASSERT_TRUE(test_support::wait_until([&] { return tiles.request_count() >= 24; }, 60s))
      << tiles.request_count();
  for (const auto& r : tiles.requests()) EXPECT_TRUE(r.path.starts_with("/7/")) << r.path;

  std::size_t tinted = 0;
  const auto before = screenshot_when(home.path(), "before.png", [&](const gustline::RgbaImage& im) {
    tinted = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) tinted += magenta(&im.pixels[i]);
    return tinted > im.pixels.size() / 4 / 2 && stripe_phase(im, 0, 400, 1, 0) &&
           stripe_phase(im, 640, 0, 0, 1);
  });
  ASSERT_TRUE(before);
  EXPECT_GT(tinted, before->pixels.size() / 4 / 2) << "the basemap tiles are not on screen";
  const auto col0 = stripe_phase(*before, 0, 400, 1, 0);
  const auto row0 = stripe_phase(*before, 640, 0, 0, 1);
  ASSERT_TRUE(col0 && row0);

  const Child drag =
      start({"xdotool", "mousemove", "600",     "380", "sleep", "0.4", "mousedown", "1",   "sleep",
             "0.4",     "mousemove", "640",     "400", "sleep", "0.4", "mousemove", "680", "420",
             "sleep",   "0.4",       "mouseup", "1",   "sleep", "0.2", "mousemove", "5",   "5"},
            {}, home.path(), "xdotool");
  ASSERT_NE(drag.pid, -1) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_EQ(wait_exit(drag, 60s), 0) << slurp(drag.err);
  // Until the map has moved by the drag (or the limit passes).
  const auto moved = [&](const gustline::RgbaImage& im) {
    const auto col = stripe_phase(im, 0, 400, 1, 0), row = stripe_phase(im, 640, 0, 0, 1);
    return col && row && std::abs((*col - *col0 + 256) % 256 - 80) <= 3 &&
           std::abs((*row - *row0 + 256) % 256 - 40) <= 3;
  };
  const auto after = screenshot_when(home.path(), "after.png", moved);
  ASSERT_TRUE(after);
  const auto col1 = stripe_phase(*after, 0, 400, 1, 0);
  const auto row1 = stripe_phase(*after, 640, 0, 0, 1);
  ASSERT_TRUE(col1 && row1);
  // The map followed the pointer 80 points east and 40 south.
  EXPECT_NEAR((*col1 - *col0 + 256) % 256, 80, 3) << *col0 << " -> " << *col1;
  EXPECT_NEAR((*row1 - *row0 + 256) % 256, 40, 3) << *row0 << " -> " << *row1;

  EXPECT_TRUE(ends_on_sigterm(window));
}

// A vector basemap: the TileJSON and the tiles from a loopback server, each
// tile one water polygon over its whole extent, so the screen takes the
// style's water colour.
TEST(WindowOnDisplay, DrawsTheVectorBasemap) {
  GUSTLINE_WINDOW_CASE();
  const std::string host(gustline::vector_tile_host());
  const std::string tile = test_support::write_vector_tile(
      {{"water",
        {test_support::MvtFeature(test_support::MvtGeom::polygon,
                                  {{{-64, -64}, {4160, -64}, {4160, 4160}, {-64, 4160}, {-64, -64}}})}}});
  test_support::FixtureServer server;
  server.route("GET", "/planet", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200,
                                         {{"Content-Type", "application/json"}},
                                         R"({"tiles":[")" + host + R"(/planet/{z}/{x}/{y}.pbf"]})"};
  });
  server.route_prefix("GET", "/planet/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, tile};
  });
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  auto env = window_env(home.path());
  env["GUSTLINE_TEST_REWRITE"] = host + "=" + server.base_url();
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  const Child window =
      start({exe, "gustline://goto/KLOT,-88.08,41.6,7,bm:liberty"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << slurp(window.err);
  const auto tile_requests = [&] {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with("/planet/7/");
    return n;
  };
  // 1280 x 800 points at zoom 7 need 6 x 5 tiles, or 6 x 4.
  ASSERT_TRUE(test_support::wait_until([&] { return tile_requests() >= 24; }, 60s)) << tile_requests();
  const std::uint32_t water =
      gustline::vector_fill_color(gustline::VectorStyle::Liberty, "water", "").value();
  const int wr = static_cast<int>(water >> 16), wg = static_cast<int>(water >> 8 & 255),
            wb = static_cast<int>(water & 255);
  std::size_t watery = 0;
  const auto shot = screenshot_when(home.path(), "vector.png", [&](const gustline::RgbaImage& im) {
    watery = 0;
    for (std::size_t i = 0; i + 3 < im.pixels.size(); i += 4) {
      const auto* p = &im.pixels[i];
      watery += std::abs(p[0] - wr) <= 12 && std::abs(p[1] - wg) <= 12 && std::abs(p[2] - wb) <= 12;
    }
    return watery > im.pixels.size() / 4 / 2;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(watery, shot->pixels.size() / 4 / 2)
      << "the vector basemap is not on screen (water " << std::hex << water << ")";
  EXPECT_TRUE(ends_on_sigterm(window));
}

// Bindings from the settings file: F2 splits the map into two panes with the
// active one outlined, F4 saves them as a workspace.
TEST(WindowOnDisplay, BoundKeysSplitThePanesAndSaveAWorkspace) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const auto config = home.path() / "config" / "gustline" / "config";
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  gustline::Binding panes, save;
  panes.shortcut.logical_key = gustline::LogicalKey::F2;
  panes.action = gustline::binding_action::Palette{gustline::palette_action::SetPanes{2}};
  save.shortcut.logical_key = gustline::LogicalKey::F4;
  save.action = gustline::binding_action::Palette{gustline::palette_action::SaveWorkspace{}};
  settings.keybinds = {panes, save};
  settings.seeded_workspaces = true;  // no starter workspaces: the saved one is the first
  settings.setup_done = true;
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
  const std::string exe = (test_support::binary_dir() / "gustline").string();
  const auto env = window_env_without_basemap(home.path());
  const Child window = start({exe, "gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), "window");
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  ASSERT_TRUE(test_support::wait_until(
      [&] { return slurp(window.err).find("window: first frame drawn") != std::string::npos; }, 120s))
      << slurp(window.err);
  // Held for a while as a hand does: a press and its release within one
  // event poll never reach a frame.
  const auto press = [&](const std::string& key) {
    const Child k =
        start({"xdotool", "mousemove", "900", "400", "keydown", key, "sleep", "0.3", "keyup", key}, {},
              home.path(), "xdotool-" + key);
    return k.pid != -1 && wait_exit(k, 60s) == 0;
  };
  ASSERT_TRUE(press("F2")) << "xdotool is missing (scripts/setup installs it)";
  // The active pane's outline in the theme's accent, down its left edge.
  std::size_t accent = 0;
  const auto shot = screenshot_when(home.path(), "panes.png", [&](const gustline::RgbaImage& im) {
    accent = 0;
    for (std::size_t y = 0; y < im.height; ++y) {
      const auto* p = &im.pixels[(y * im.width + 1) * 4];
      accent += std::abs(p[0] - 77) <= 6 && std::abs(p[1] - 163) <= 6 && std::abs(p[2] - 255) <= 6;
    }
    return accent > im.height / 2;
  });
  ASSERT_TRUE(shot);
  EXPECT_GT(accent, shot->height / 2) << "no active outline after F2";
  ASSERT_TRUE(press("F4"));
  EXPECT_TRUE(test_support::wait_until(
      [&] { return slurp(config / "settings.json").find("Workspace 1") != std::string::npos; }, 60s));
  EXPECT_TRUE(ends_on_sigterm(window));
  const std::string text = slurp(config / "settings.json");
  const auto doc = base::json::parse_document(text);
  ASSERT_TRUE(doc) << text;
  const auto* list = doc->find("workspaces") ? doc->find("workspaces")->as_array() : nullptr;
  ASSERT_TRUE(list && list->size() == 1u) << text;
  const auto& saved = list->front();
  ASSERT_TRUE(saved.find("name") && saved.find("name")->as_string()) << text;
  EXPECT_EQ(*saved.find("name")->as_string(), "Workspace 1");
  const auto* snaps = saved.find("panes") ? saved.find("panes")->as_array() : nullptr;
  ASSERT_TRUE(snaps && snaps->size() == 2u) << text;
  for (const auto& snap : *snaps) {
    ASSERT_TRUE(snap.find("site") && snap.find("site")->as_string()) << text;
    EXPECT_EQ(*snap.find("site")->as_string(), "KLOT");
  }
}

}  // namespace
