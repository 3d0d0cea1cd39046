// The settings window in the real window: a key bound to "Settings" opens
// it in the drawer, where the General page shows the theme's swatch with
// its accent dot and the warning for a radar id no table knows; a copy
// pulled from the loopback drive turns the drawer light, and the file
// written at the end holds the pulled site with this machine's UI scale.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/tests/window_support.hpp"

#include "app/actions/key_actions.hpp"
#include "app/settings/read_value.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tests/sync/fake_google.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(SettingsXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("SettingsOnDisplay");
}

// The box around the pixels within 8 of (r, g, b) in [x0, w) x [y0, h).
struct SettingsColourBox {
  int x0, y0, x1, y1;
};
std::optional<SettingsColourBox> settings_colour_box(const gustline::RgbaImage& im, int r, int g, int b, int x0,
                                                     int y0, int w, int h) {
  std::optional<SettingsColourBox> box;
  const int iw = static_cast<int>(im.width), ih = static_cast<int>(im.height);
  for (int y = y0; y < std::min(h, ih); ++y)
    for (int x = x0; x < std::min(w, iw); ++x) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
      if (std::abs(p[0] - r) > 8 || std::abs(p[1] - g) > 8 || std::abs(p[2] - b) > 8) continue;
      if (!box) box = SettingsColourBox{x, y, x + 1, y + 1};
      box->x0 = std::min(box->x0, x);
      box->y0 = std::min(box->y0, y);
      box->x1 = std::max(box->x1, x + 1);
      box->y1 = std::max(box->y1, y + 1);
    }
  return box;
}

// Presses `key` until the screen holds what it opens: a press the window
// takes while it is busy with its first frames can be lost.
template <class Holds>
std::optional<gustline::RgbaImage> settings_press_until(const std::filesystem::path& dir, const std::string& key,
                                                        const std::string& name, Holds holds) {
  std::optional<gustline::RgbaImage> shot;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!press_key(dir, key)) return std::nullopt;
    shot = screenshot_when(dir, name, holds, 15s);
    if (shot && holds(*shot)) break;
  }
  return shot;
}

// Past the first run, no motion to wait for, F2 bound to the settings window.
gustline::Settings settings_window_settings() {
  auto s = gustline::default_settings();
  s.setup_done = true;
  s.reduce_motion = true;
  s.keybinds = gustline::default_keyboard_shortcuts();
  s.keybinds.push_back(gustline::Binding{gustline::KeyboardShortcut{{}, gustline::LogicalKey::F2},
                                         gustline::ba::Palette{gustline::palette_action::OpenWindow{
                                             gustline::WindowKind::Settings}}});
  return s;
}

// The window over plain tiles, with whatever else the case adds to its
// folders and rewrites first.
struct SettingsWindow {
  test_support::FixtureServer tiles;
  std::string tile = striped_tile_png(40, 40, 40);
  test_support::TempDir home;
  Child window;

  template <class Prepare>
  SettingsWindow(const gustline::Settings& settings, Prepare prepare) {
    tiles.route_prefix("GET", "/", [&](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
    });
    std::filesystem::create_directories(config_dir(home.path()));
    EXPECT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
    auto env = window_env(home.path());
    add_rewrite(env, "https://tile.openstreetmap.org", tiles.base_url());
    add_rewrite(env, std::string(gustline::vector_tile_host()),
                "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
    prepare(env, config_dir(home.path()));
    std::string why;
    window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), why);
    EXPECT_NE(window.pid, -1) << why;
  }
};

TEST(SettingsOnDisplay, TheGeneralPageShowsTheSwatchAndTheUnknownSiteWarning) {
  GUSTLINE_WINDOW_CASE();
  auto s = settings_window_settings();
  s.theme = gustline::UiTheme::Synthwave;
  s.default_site = "KQQQ";
  SettingsWindow w(s, [](auto&, const std::filesystem::path&) {});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();

  // Keys reach the window once it draws the map.
  ASSERT_TRUE(screenshot_when(dir, "map.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 40, 40, 40, 4) > im.pixels.size() / 4 / 2;
  }));
  // The drawer holds the page at the left: the swatch's fill, its accent
  // dot and the warning's pure yellow letters.
  const auto drawn = [](const gustline::RgbaImage& im) {
    return count_colour(im, 255, 255, 0, 60, 0, 0, 420, 800) > 20 && count_colour(im, 255, 61, 158, 8, 0, 0, 420, 800) > 60;
  };
  const auto page = settings_press_until(dir, "F2", "general.png", drawn);
  ASSERT_TRUE(page);
  EXPECT_GT(count_colour(*page, 255, 255, 0, 60, 0, 0, 420, 800), 20u) << "no unknown-site warning";
  EXPECT_EQ(count_colour(*page, 255, 255, 0, 60, 420, 0), 0u) << "the warning is outside the drawer";
  // The dot, a 6-point disc: the accent's pixels of the rows above the
  // motion switch (whose check mark is the accent too) lie in one small box,
  // and the swatch's fill lies left and right of it.
  const auto dot = settings_colour_box(*page, 255, 61, 158, 0, 150, 420, 300);
  ASSERT_TRUE(dot) << "no accent dot";
  EXPECT_LE(dot->x1 - dot->x0, 16) << "accent pixels beyond the dot";
  EXPECT_LE(dot->y1 - dot->y0, 16) << "accent pixels beyond the dot";
  EXPECT_GT(count_colour(*page, 27, 19, 56, 3, dot->x0 - 14, dot->y0, dot->x0, dot->y1), 40u) << "no swatch left";
  EXPECT_GT(count_colour(*page, 27, 19, 56, 3, dot->x1, dot->y0, dot->x1 + 14, dot->y1), 40u) << "no swatch right";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << window_test::slurp(w.window.err);
}

TEST(SettingsOnDisplay, APulledLightCopyTurnsTheDrawerLightAndKeepsTheLocalScale) {
  GUSTLINE_WINDOW_CASE();
  gustline::fake_google::FakeGoogle google;
  auto local = settings_window_settings();
  local.sync_enabled = true;
  local.ui_scale = 1.25f;
  auto remote = gustline::clone_settings(local);
  remote.theme = gustline::UiTheme::Light;
  remote.default_site = "KMKX";
  remote.ui_scale = 0.8f;  // another machine's scale: never taken over
  const auto remote_value = gustline::settings_to_json_value(remote);
  ASSERT_TRUE(remote_value) << remote_value.error();
  google.docs.push_back({"1AppDataFile1", remote_value->dump(base::json::Writer::Style::Pretty),
                         "2026-06-01T12:00:00.000Z"});

  SettingsWindow w(local, [&](auto& env, const std::filesystem::path& config) {
    ASSERT_TRUE(base::write_file_atomic(config / "google-tokens.json",
                                        R"({"refresh_token":")" + google.refresh_token +
                                            R"(","access_token":"","expires_at":0})"));
    for (const char* host : {"https://accounts.google.com", "https://oauth2.googleapis.com",
                             "https://www.googleapis.com"})
      add_rewrite(env, host, google.server.base_url());
  });
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  const auto config = config_dir(dir);

  // The pulled copy lands (the file is written at once), then F2 opens the
  // drawer in the light look: its header card is the light fill.
  ASSERT_TRUE(test_support::wait_until(
      [&] { return slurp(config / "settings.json").find("KMKX") != std::string::npos; }, 60s))
      << window_test::slurp(w.window.err);
  const auto light = settings_press_until(dir, "F2", "light.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 248, 250, 252, 10, 20, 64, 380, 96) > 6000;
  });
  ASSERT_TRUE(light);
  EXPECT_GT(count_colour(*light, 248, 250, 252, 10, 20, 64, 380, 96), 6000u) << "the drawer is not light";
  EXPECT_EQ(count_colour(*light, 12, 14, 18, 4, 20, 64, 380, 96), 0u) << "dark card pixels left";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << window_test::slurp(w.window.err);
  auto value = base::json::parse_document(slurp(config / "settings.json"));
  ASSERT_TRUE(value);
  const auto saved = gustline::settings_from_json_value(std::move(*value));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->default_site, "KMKX");
  EXPECT_EQ(saved->theme, gustline::UiTheme::Light);
  EXPECT_FLOAT_EQ(saved->ui_scale, 1.25f);
  // The drive was read through the loopback server, and no secret left.
  EXPECT_FALSE(google.requests_to("/drive/v3/files").empty());
}

}  // namespace
