// The settings window in the real window: a key bound to "Settings" opens
// it in the drawer, where the General page shows the theme's swatch with
// its accent dot and the warning for a radar id no table knows; a copy
// pulled from the loopback drive turns the drawer light, and the file
// written at the end holds the pulled site with this machine's UI scale.
// On the Palettes page a built-in table picked for REF recolours the KLOT
// volume's colour bar; the Basemaps page warns of a plain-http template.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/tests/window_support.hpp"

#include "app/actions/key_actions.hpp"
#include "app/render/colormap.hpp"
#include "app/render/palettes.hpp"
#include "app/settings/read_value.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tests/sync/fake_google.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "base/json_value.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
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

// Where the drawer's controls lie at 1280 x 800 (the drawer has no motion).
struct SettingsScreenPoint {
  int x, y;
};
constexpr SettingsScreenPoint kSettingsPalettesTab{92, 121};
constexpr SettingsScreenPoint kSettingsBasemapsTab{185, 121};
constexpr SettingsScreenPoint kSettingsRefCombo{150, 232};
constexpr SettingsScreenPoint kSettingsViridisEntry{127, 279};

// The plain tiles cover most of the screen: keys reach the window from now on.
bool settings_map_drawn(const std::filesystem::path& dir) {
  const auto tiles = [](const gustline::RgbaImage& im) {
    return count_colour(im, 40, 40, 40, 4) > im.pixels.size() / 4 / 2;
  };
  const auto shot = screenshot_when(dir, "map.png", tiles);
  return shot && tiles(*shot);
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
  ASSERT_TRUE(settings_map_drawn(dir));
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

// Rows of the colour bar's column (down the pane's right edge) whose colour
// is `table`'s at that row's value, over the table's own range.
int settings_bar_rows_matching(const gustline::RgbaImage& im, const gustline::ColorTable& table) {
  const int top = 44, bottom = static_cast<int>(im.height) - 12, x = static_cast<int>(im.width) - 28 + 2;
  const float vmin = table.stops.front().value, vmax = table.stops.back().value;
  int matching = 0;
  for (int y = top + 1; y < bottom; ++y) {
    const float v = vmin + (vmax - vmin) * static_cast<float>(bottom - y) / static_cast<float>(bottom - top);
    const auto want = gustline::color_table_lookup(table.stops, v);
    if (!want) continue;
    const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
    matching += std::abs(p[0] - (*want)[0]) <= 16 && std::abs(p[1] - (*want)[1]) <= 16 && std::abs(p[2] - (*want)[2]) <= 16;
  }
  return matching;
}

TEST(SettingsOnDisplay, APalettePickedForReflectivityRecoloursTheColourBar) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", slurp(klot),
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  SettingsWindow w(settings_window_settings(), [&](auto& env, const std::filesystem::path&) {
    add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
                store.server().base_url() + "/unidata-nexrad-level2");
    env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  });
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  ASSERT_TRUE(move_pointer(dir, 5, 795));

  // The volume on screen, its bar in the default reflectivity colours.
  const gustline::ColorTable& standard = gustline::builtin_color_tables()[0].table;
  gustline::MomentColorTables picked;
  std::array<std::optional<gustline::MomentPaletteSource>, gustline::kMomentCount> sources;
  sources[0] = gustline::MomentPaletteSource{"builtin:" + std::string(gustline::kViridisPresetName), false};
  gustline::load_configured_color_tables(picked, sources);
  ASSERT_FALSE(picked.errors[0]);
  const gustline::ColorTable& viridis = picked.tables[0];
  const auto standard_bar = screenshot_when(
      dir, "palette-before.png",
      [&](const gustline::RgbaImage& im) { return settings_bar_rows_matching(im, standard) > 300; }, 180s);
  ASSERT_TRUE(standard_bar);
  const int standard_before = settings_bar_rows_matching(*standard_bar, standard);
  ASSERT_GT(standard_before, 300);
  EXPECT_LT(settings_bar_rows_matching(*standard_bar, viridis), 150);

  // F2, the Palettes tab, the REF list, its viridis entry.
  const auto drawer = settings_press_until(dir, "F2", "palette-drawer.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 12, 14, 18, 4, 20, 64, 380, 96) > 6000;
  });
  ASSERT_TRUE(drawer && count_colour(*drawer, 12, 14, 18, 4, 20, 64, 380, 96) > 6000) << "no drawer";
  // The page is up when REF's "Browse…" button fills its place right of the
  // list; the list is open when it covers the SW row's list below with the
  // letters of its second entry.
  const auto browse_drawn = [](const gustline::RgbaImage& im) {
    return count_colour(im, 28, 31, 38, 2, 258, 224, 320, 240) > 300;
  };
  const auto list_open = [](const gustline::RgbaImage& im) {
    return count_colour(im, 28, 31, 38, 2, 110, 273, 190, 285) < 60 &&
           count_colour(im, 185, 190, 200, 30, 110, 273, 190, 285) > 30;
  };
  ASSERT_TRUE(click_at(dir, kSettingsPalettesTab.x, kSettingsPalettesTab.y));
  const auto page = screenshot_when(dir, "palette-page.png", browse_drawn, 30s);
  ASSERT_TRUE(page && browse_drawn(*page)) << "no Palettes page";
  ASSERT_TRUE(click_at(dir, kSettingsRefCombo.x, kSettingsRefCombo.y));
  const auto list = screenshot_when(dir, "palette-list.png", list_open, 30s);
  ASSERT_TRUE(list && list_open(*list)) << "the REF list did not open";
  ASSERT_TRUE(click_at(dir, kSettingsViridisEntry.x, kSettingsViridisEntry.y));
  const auto after = screenshot_when(
      dir, "palette-after.png",
      [&](const gustline::RgbaImage& im) { return settings_bar_rows_matching(im, viridis) > 300; }, 120s);
  ASSERT_TRUE(after);
  EXPECT_GT(settings_bar_rows_matching(*after, viridis), 300) << "the bar is not in the picked colours";
  EXPECT_LT(settings_bar_rows_matching(*after, standard), standard_before / 2) << "the default colours are still drawn";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << window_test::slurp(w.window.err);
  const std::string saved = slurp(config_dir(dir) / "settings.json");
  EXPECT_NE(saved.find("builtin:Colorblind-safe (viridis)"), std::string::npos);
}

TEST(SettingsOnDisplay, TheBasemapsPageWarnsOfAPlainHttpTemplate) {
  GUSTLINE_WINDOW_CASE();
  auto s = settings_window_settings();
  s.custom_tile_url = "http://tiles.example/{z}/{x}/{y}.png";
  s.mapbox_key = "pk.0123456789";
  SettingsWindow w(s, [](auto&, const std::filesystem::path&) {});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  ASSERT_TRUE(settings_map_drawn(dir));
  const auto general = settings_press_until(dir, "F2", "basemaps-general.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 12, 14, 18, 4, 20, 64, 380, 96) > 6000;
  });
  ASSERT_TRUE(general);
  ASSERT_GT(count_colour(*general, 12, 14, 18, 4, 20, 64, 380, 96), 6000u) << "no drawer";
  EXPECT_EQ(count_colour(*general, 220, 120, 100, 40, 10, 100, 390, 700), 0u) << "a warning before the page";
  ASSERT_TRUE(click_at(dir, kSettingsBasemapsTab.x, kSettingsBasemapsTab.y));
  const auto page = screenshot_when(dir, "basemaps.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 220, 120, 100, 40, 10, 100, 390, 700) > 60;
  });
  ASSERT_TRUE(page);
  EXPECT_GT(count_colour(*page, 220, 120, 100, 40, 10, 100, 390, 700), 60u) << "no template warning";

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
