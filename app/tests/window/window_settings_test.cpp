// The settings window in the real window: a key bound to "Settings" opens
// it in the drawer, where the General page shows the theme's swatch with
// its accent dot and the warning for a radar id no table knows; a copy
// pulled from the loopback drive turns the drawer light, and the file
// written at the end holds the pulled site with this machine's UI scale.
// On the Palettes page a built-in table picked for REF recolours the KLOT
// volume's colour bar; the Basemaps page warns of a plain-http template.
// The Alerts page shows its chat secrets masked beside clear fields of the
// same text; a key captured on the Hotkeys page works in the map at once.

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

// A click at (x, y) until the screen shows what it brings: on two loaded cores
// a click can reach the window before the frame that lays out its target.
template <class Holds>
std::optional<gustline::RgbaImage> settings_click_until(const std::filesystem::path& dir, int x, int y,
                                                        const std::string& name, Holds holds) {
  std::optional<gustline::RgbaImage> shot;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!click_at(dir, x, y)) return std::nullopt;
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
// Where the drawer's page tabs stand (points of the 1280 x 800 screen).
constexpr int kSettingsTabsY0 = 110, kSettingsTabsY1 = 150;
constexpr int kSettingsAlertsTabX = 236, kSettingsAlertsTabY = 121;
constexpr int kSettingsHotkeysTabX = 281;
// The Hotkeys page's filter field and the first row's shortcut button.
constexpr int kSettingsFilterX = 150, kSettingsFilterY = 170;
constexpr int kSettingsFirstShortcutX = 360, kSettingsFirstShortcutY = 238;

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
    serve_tile(tiles, tile);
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

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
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
  std::array<std::optional<gustline::MomentPaletteSource>, gustline::kMomentCount> sources;
  sources[0] = gustline::MomentPaletteSource{"builtin:" + std::string(gustline::kViridisPresetName), false};
  const gustline::MomentColorTables picked = *gustline::load_configured_color_tables(sources);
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
  const auto page =
      settings_click_until(dir, kSettingsPalettesTab.x, kSettingsPalettesTab.y, "palette-page.png", browse_drawn);
  ASSERT_TRUE(page && browse_drawn(*page)) << "no Palettes page";
  const auto list = settings_click_until(dir, kSettingsRefCombo.x, kSettingsRefCombo.y, "palette-list.png", list_open);
  ASSERT_TRUE(list && list_open(*list)) << "the REF list did not open";
  ASSERT_TRUE(click_at(dir, kSettingsViridisEntry.x, kSettingsViridisEntry.y));
  const auto after = screenshot_when(
      dir, "palette-after.png",
      [&](const gustline::RgbaImage& im) { return settings_bar_rows_matching(im, viridis) > 300; }, 120s);
  ASSERT_TRUE(after);
  EXPECT_GT(settings_bar_rows_matching(*after, viridis), 300) << "the bar is not in the picked colours";
  EXPECT_LT(settings_bar_rows_matching(*after, standard), standard_before / 2) << "the default colours are still drawn";

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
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

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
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

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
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

// The map drawn, then F2 until the drawer's tab strip shows its labels in
// the theme's text colour.
std::optional<gustline::RgbaImage> settings_open_drawer(const std::filesystem::path& dir, int r, int g, int b) {
  if (!screenshot_when(dir, "map.png", [](const gustline::RgbaImage& im) {
        return count_colour(im, 40, 40, 40, 4) > im.pixels.size() / 4 / 2;
      }))
    return std::nullopt;
  const auto shown = [&](const gustline::RgbaImage& im) {
    return count_colour(im, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                        40, 0, kSettingsTabsY0, 380, kSettingsTabsY1) > 200;
  };
  auto tabs = settings_press_until(dir, "F2", "tabs.png", shown);
  if (!tabs || !shown(*tabs)) return std::nullopt;
  return tabs;
}

// Clicks a page tab until it shows selected (the theme's surface colour
// behind its label): a click while the drawer settles can be lost.
bool settings_open_tab(const std::filesystem::path& dir, int x, int half_width, int surface_r, int surface_g,
                       int surface_b) {
  const auto selected = [&](const gustline::RgbaImage& im) {
    return count_colour(im, static_cast<std::uint8_t>(surface_r), static_cast<std::uint8_t>(surface_g),
                        static_cast<std::uint8_t>(surface_b), 3, x - half_width, kSettingsAlertsTabY - 6,
                        x + half_width, kSettingsAlertsTabY + 6) > 150;
  };
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The pointer leaves the tab, whose hovered look would hide the selected one.
    if (!click_at(dir, x, kSettingsAlertsTabY) || !move_pointer(dir, 900, 400)) return false;
    const auto shot = screenshot_when(dir, "tab.png", selected, 10s);
    if (shot && selected(*shot)) return true;
  }
  return false;
}

// Input fields of the page: bands of rows where most of the drawer's width
// is the fields' fill, with the white text inside them, all of it and in
// the band's lowest two fifths (a masked field's stars stand well above the
// baseline; letters reach down to it).
struct SettingsFieldBand {
  int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
  std::size_t text = 0, low_text = 0;
};
std::vector<SettingsFieldBand> settings_field_bands(const gustline::RgbaImage& im, int fill, int x_end,
                                                    int min_width) {
  const int h = static_cast<int>(im.height);
  const auto is_fill = [&](int x, int y) {
    const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
    return std::abs(p[0] - fill) <= 3 && std::abs(p[1] - fill) <= 3 && std::abs(p[2] - fill) <= 3;
  };
  std::vector<SettingsFieldBand> bands;
  for (int y = 0; y < h; ++y) {
    // A field starts with a row of its fill across `min_width` or more: its
    // top padding, above any text.
    int best_start = 0, best_len = 0;
    for (int x = 0, run = 0; x < x_end; ++x) {
      run = is_fill(x, y) ? run + 1 : 0;
      if (run > best_len) {
        best_len = run;
        best_start = x - run + 1;
      }
    }
    if (best_len < min_width) continue;
    SettingsFieldBand band{y, y + 1, best_start, best_start + best_len};
    // Its rows go on while its left padding (the points before the text) is
    // fill; the top row starts a little to the right, past the rounding.
    const auto padded = [&](int row) {
      for (int x = std::max(band.x0 - 3, 0); x <= band.x0; ++x)
        if (!is_fill(x, row)) return false;
      return true;
    };
    while (band.y1 < h && padded(band.y1)) ++band.y1;
    bands.push_back(band);
    y = band.y1;
  }
  for (auto& b : bands) {
    const int low = b.y0 + (b.y1 - b.y0) * 3 / 5;
    b.text = count_colour(im, 255, 255, 255, 55, b.x0, b.y0, b.x1, b.y1);
    b.low_text = count_colour(im, 255, 255, 255, 55, b.x0, low, b.x1, b.y1);
  }
  return bands;
}

// The chat block's five fields in order among the bands that hold text:
// Discord and Slack masked, the Matrix server and room in clear, the token
// masked. True when such a run is on screen.
bool settings_chat_fields_masked(const std::vector<SettingsFieldBand>& bands) {
  std::vector<SettingsFieldBand> filled;
  for (const auto& b : bands)
    if (b.text > 40 && b.y1 - b.y0 >= 12) filled.push_back(b);
  const auto masked = [](const SettingsFieldBand& b) { return b.low_text < 12; };
  const auto clear = [](const SettingsFieldBand& b) { return b.low_text > 40; };
  for (std::size_t i = 0; i + 5 <= filled.size(); ++i)
    if (masked(filled[i]) && masked(filled[i + 1]) && clear(filled[i + 2]) && clear(filled[i + 3]) &&
        masked(filled[i + 4]))
      return true;
  return false;
}

TEST(SettingsOnDisplay, TheAlertsPageShowsTheChatSecretsMasked) {
  GUSTLINE_WINDOW_CASE();
  auto s = settings_window_settings();
  s.theme = gustline::UiTheme::HighContrast;  // white text on a (26, 26, 26) field fill
  const std::string same(40, 'W');
  s.discord_webhook = s.slack_webhook = s.matrix_token = same;
  s.matrix_homeserver = s.matrix_room = same;
  SettingsWindow w(s, [](auto&, const std::filesystem::path&) {});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  ASSERT_TRUE(settings_open_drawer(dir, 255, 255, 255));
  ASSERT_TRUE(settings_open_tab(dir, kSettingsAlertsTabX, 16, 26, 26, 26));
  // The chat block lies below the first screen: scrolled to in steps.
  std::optional<gustline::RgbaImage> shot;
  bool seen = false;
  for (int step = 0; step < 16 && !seen; ++step) {
    ASSERT_TRUE(scroll_at(dir, 190, 500, 2));
    ASSERT_TRUE(move_pointer(dir, 900, 400));  // a hovered field has another fill
    shot = screenshot_when(
        dir, "alerts.png",
        [&](const gustline::RgbaImage& im) {
          seen = settings_chat_fields_masked(settings_field_bands(im, 26, 380, 200));
          return seen;
        },
        5s);
  }
  ASSERT_TRUE(shot);
  EXPECT_TRUE(seen) << "no masked Discord, Slack and token fields beside the clear Matrix ones";

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
  EXPECT_EQ(window_test::slurp(w.window.err).find(same), std::string::npos) << "a secret in the log";
  EXPECT_EQ(window_test::slurp(w.window.out).find(same), std::string::npos) << "a secret in the output";
}

TEST(SettingsOnDisplay, AKeyCapturedOnTheHotkeysPageWorksInTheMap) {
  GUSTLINE_WINDOW_CASE();
  SettingsWindow w(settings_window_settings(), [](auto&, const std::filesystem::path&) {});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  const auto tabs = settings_open_drawer(dir, 200, 208, 218);
  ASSERT_TRUE(tabs);
  // The streamer hint's box at the top right: (16, 16, 16) over the tiles.
  const auto hint_box = [](const gustline::RgbaImage& im) {
    const int iw = static_cast<int>(im.width);
    return count_colour(im, 16, 16, 16, 4, iw - 180, 8, iw - 20, 30);
  };
  ASSERT_LT(hint_box(*tabs), 200u) << "the hint's box before streamer mode";

  // Hotkeys, the filter narrowed to the streamer mode's row, its shortcut
  // clicked and F6 pressed: the row's action is on F6 from then on.
  ASSERT_TRUE(settings_open_tab(dir, kSettingsHotkeysTabX, 22, 28, 31, 38));
  ASSERT_TRUE(click_at(dir, kSettingsFilterX, kSettingsFilterY));
  ASSERT_TRUE(type_text(dir, "obs"));
  ASSERT_TRUE(click_at(dir, kSettingsFirstShortcutX, kSettingsFirstShortcutY));
  // The row waits for its key: its button in the pressed colour (the
  // accent at 85 % over the dark fill).
  const auto waiting = screenshot_when(dir, "waiting.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 58, 121, 188, 40, 200, kSettingsFirstShortcutY - 20, 380, kSettingsFirstShortcutY + 20) >
           300;
  });
  ASSERT_TRUE(waiting);
  ASSERT_GT(count_colour(*waiting, 58, 121, 188, 40, 200, kSettingsFirstShortcutY - 20, 380,
                         kSettingsFirstShortcutY + 20),
            300u)
      << "the streamer row's shortcut is not waiting for a key";
  ASSERT_TRUE(press_key(dir, "F6", 900, 400));
  // The press that was captured did not also run the action: the next F6
  // turns streamer mode on (a second toggle would have turned it off).
  ASSERT_TRUE(press_key(dir, "F6", 900, 400));
  const auto hinted =
      screenshot_when(dir, "streamer.png", [&](const gustline::RgbaImage& im) { return hint_box(im) > 1500; });
  ASSERT_TRUE(hinted);
  EXPECT_GT(hint_box(*hinted), 1500u) << "F6 did not turn streamer mode on";

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
  auto value = base::json::parse_document(slurp(config_dir(dir) / "settings.json"));
  ASSERT_TRUE(value);
  const auto saved = gustline::settings_from_json_value(std::move(*value));
  ASSERT_TRUE(saved);
  std::vector<gustline::LogicalKey> obs_keys;
  for (const auto& b : saved->keybinds)
    if (b.action == gustline::BindingAction{gustline::ba::ToggleObs{}}) obs_keys.push_back(b.shortcut.logical_key);
  EXPECT_EQ(obs_keys, std::vector{gustline::LogicalKey::F6}) << "the old F8 stays bound or F6 is missing";
}

}  // namespace
