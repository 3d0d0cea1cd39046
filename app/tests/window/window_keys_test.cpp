// The keyboard in the real window over striped tiles in two colours for two
// raster basemaps: Ctrl+K from the Help page takes a burst of typing into
// the search (its letters no shortcut), F7 closes the panel it opened, F8
// acts while the search has the keyboard, one Escape closes the panel from
// its focused search, L opens and closes the panel, Ctrl+K reaches the
// search from the cheat sheet, and the arrows and Enter work the panel's
// buttons.

#include <signal.h>

#include <gtest/gtest.h>

#include "app/tests/window_support.hpp"

#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(KeysXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("KeysOnDisplay");
}

struct KeysWindow {
  std::string magenta_tile = striped_tile_png(230, 30, 200);
  std::string green_tile = striped_tile_png(40, 200, 60);
  test_support::FixtureServer first, second;
  test_support::TempDir home;
  Child window;

  KeysWindow() {
    serve_tile(first, magenta_tile);
    serve_tile(second, green_tile);
    write_settings_past_first_run(home.path());
    auto env = window_env_without_basemap(home.path());
    add_rewrite(env, "https://tile.openstreetmap.org", first.base_url());
    add_rewrite(env, "https://a.tile.opentopomap.org", second.base_url());
    std::string why;
    window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:osm"}, env, home.path(), why);
    EXPECT_NE(window.pid, -1) << why;
  }
  const std::filesystem::path& dir() const { return home.path(); }
};

// The screen comes to show what `holds` accepts (screenshot_when hands back
// its last shot either way).
template <class Holds>
bool shows(const std::filesystem::path& dir, const std::string& name, Holds holds) {
  const auto shot = screenshot_when(dir, name, holds);
  return shot && holds(*shot);
}

std::size_t keys_magenta(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  return count_colour(im, 230, 30, 200, 8, x0, y0, x1, y1);
}
std::size_t keys_green(const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
  return count_colour(im, 40, 200, 60, 8, x0, y0, x1, y1);
}
bool keys_tiles_shown(const gustline::RgbaImage& im) {
  return keys_magenta(im, 600, 100, 1200, 700) > 600 * 600 / 2;
}
// The left column (the panel's or a page's) covers the tiles there.
bool keys_column_covered(const gustline::RgbaImage& im) {
  return keys_tiles_shown(im) && keys_magenta(im, 20, 110, 300, 300) < 280 * 190 / 10;
}
bool keys_column_bare(const gustline::RgbaImage& im) {
  return keys_tiles_shown(im) && keys_magenta(im, 20, 110, 300, 300) > 280 * 190 / 2;
}

TEST(KeysOnDisplay, CtrlKFromTheHelpPageTakesABurstOfTypingIntoTheSearch) {
  GUSTLINE_WINDOW_CASE();
  KeysWindow w;
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  ASSERT_TRUE(shows(w.dir(), "tiles.png", keys_column_bare)) << "no magenta tiles";
  ASSERT_TRUE(press_key(w.dir(), "F1")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(shows(w.dir(), "help.png", keys_column_covered)) << "F1 did not open Help";

  // Ctrl+K and the words at once: "a" opens the alerts and "m" mutes as
  // shortcuts; here every letter is the search's.
  const std::size_t second_before = w.second.request_count();
  ASSERT_TRUE(
      tap_keys(w.dir(), {"ctrl+k", "c", "y", "c", "l", "e", "space", "b", "a", "s", "e", "m", "a", "p"}));
  ASSERT_TRUE(shows(w.dir(), "search.png", keys_column_covered));
  ASSERT_TRUE(press_key(w.dir(), "Return"));
  EXPECT_TRUE(shows(w.dir(), "cycled.png", [&](const gustline::RgbaImage& im) {
    return keys_green(im, 600, 100, 1200, 700) > 600 * 600 / 2;
  })) << "the search did not run Cycle basemap";
  EXPECT_GT(w.second.request_count(), second_before);
  EXPECT_TRUE(ends_on_sigterm(w.window));
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_EQ(saved.find("\"mute_alerts\": true"), std::string::npos) << "M reached the mute shortcut";
}

TEST(KeysOnDisplay, FunctionKeysAndEscapeActWhileTheSearchHasTheKeyboard) {
  GUSTLINE_WINDOW_CASE();
  KeysWindow w;
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  ASSERT_TRUE(shows(w.dir(), "tiles.png", keys_column_bare));

  // F7: the panel with its search focused; F7 closes it.
  ASSERT_TRUE(press_key(w.dir(), "F7"));
  ASSERT_TRUE(shows(w.dir(), "f7-open.png", keys_column_covered)) << "F7 did not open the panel";
  ASSERT_TRUE(press_key(w.dir(), "F7"));
  EXPECT_TRUE(shows(w.dir(), "f7.png", keys_column_bare)) << "F7 did not close the panel";

  // F8 from the focused search: streamer mode shows the map alone.
  ASSERT_TRUE(press_key(w.dir(), "F7"));
  ASSERT_TRUE(shows(w.dir(), "f7-again.png", keys_column_covered));
  ASSERT_TRUE(press_key(w.dir(), "F8"));
  EXPECT_TRUE(shows(w.dir(), "f8.png", keys_column_bare)) << "F8 was swallowed by the search";
  ASSERT_TRUE(press_key(w.dir(), "F8"));
  ASSERT_TRUE(shows(w.dir(), "f8-off.png", keys_column_covered)) << "the panel did not come back";

  // One Escape from the focused search closes the panel.
  ASSERT_TRUE(press_key(w.dir(), "ctrl+k"));
  ASSERT_TRUE(shows(w.dir(), "ctrl-k.png", keys_column_covered));
  ASSERT_TRUE(press_key(w.dir(), "Escape"));
  EXPECT_TRUE(shows(w.dir(), "escape.png", keys_column_bare)) << "the first Escape only left the field";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

// L opens the panel and L again closes it, its "l" never typed into the
// search; "?" puts the cheat sheet over the map (its backdrop dims the
// tiles), and Ctrl+K from it takes the search over the sheet: the words
// typed after it and Enter run Cycle basemap, the sheet gone.
TEST(KeysOnDisplay, LTogglesThePanelAndCtrlKReachesTheSearchFromTheCheatSheet) {
  GUSTLINE_WINDOW_CASE();
  KeysWindow w;
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  ASSERT_TRUE(shows(w.dir(), "tiles.png", keys_column_bare)) << "no magenta tiles";
  ASSERT_TRUE(step_keys(w.dir(), {"l"})) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(shows(w.dir(), "l-open.png", keys_column_covered)) << "L did not open the panel";
  ASSERT_TRUE(step_keys(w.dir(), {"l"}));
  EXPECT_TRUE(shows(w.dir(), "l-closed.png", keys_column_bare)) << "the second L did not close the panel";

  const auto dimmed = [](const gustline::RgbaImage& im) { return keys_magenta(im, 600, 100, 1200, 700) < 600 * 60; };
  ASSERT_TRUE(step_keys(w.dir(), {"shift+question"}));
  ASSERT_TRUE(shows(w.dir(), "cheat-sheet.png", dimmed)) << "? did not open the cheat sheet";
  const std::size_t second_before = w.second.request_count();
  for (const char* key : {"ctrl+k", "c", "y", "c", "l", "e", "space", "b", "a", "s", "e", "m", "a", "p", "Return"})
    ASSERT_TRUE(step_keys(w.dir(), {key})) << key;
  EXPECT_TRUE(shows(w.dir(), "sheet-cycled.png", [&](const gustline::RgbaImage& im) {
    return keys_green(im, 600, 100, 1200, 700) > 600 * 600 / 2;
  })) << "the search over the cheat sheet did not run Cycle basemap";
  EXPECT_GT(w.second.request_count(), second_before);
  EXPECT_TRUE(ends_on_sigterm(w.window));
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_EQ(saved.find("\"mute_alerts\": true"), std::string::npos) << "M reached the mute shortcut";
}

// The panel from the keyboard alone: A opens it on its Alerts tab with the
// keys in it, the first Down shows the focus on the tab's row, the second
// moves it to the tab's bell and Enter presses it, which mutes the alerts:
// the sound button in the column lights up and the setting is kept. Each
// key is tapped, not held, and two frames are drawn before the next: a held
// arrow can repeat when the frames come slowly, and keys sent within one
// frame could reach the toolkit in one step.
TEST(KeysOnDisplay, TheArrowsAndEnterWorkThePanel) {
  GUSTLINE_WINDOW_CASE();
  KeysWindow w;
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  ASSERT_TRUE(shows(w.dir(), "tiles.png", keys_column_bare));
  const auto alerts_tab = [](const gustline::RgbaImage& im) {
    return keys_tiles_shown(im) && keys_magenta(im, 20, 70, 300, 100) < 280 * 30 / 10 &&
           keys_magenta(im, 20, 300, 300, 600) > 280 * 300 / 2;
  };
  // The lit sound button: the accent blue over most of its square.
  const auto sound_lit = [](const gustline::RgbaImage& im) {
    return count_colour(im, 77, 163, 255, 8, 1100, 240, 1270, 290) > 30 * 30;
  };
  ASSERT_TRUE(press_key(w.dir(), "a"));
  ASSERT_TRUE(shows(w.dir(), "alerts.png", alerts_tab)) << "A did not open the Alerts tab";
  const auto before = screenshot_when(w.dir(), "before.png", [](const gustline::RgbaImage&) { return true; });
  ASSERT_TRUE(before);
  ASSERT_FALSE(sound_lit(*before)) << "the alerts start muted";
  ASSERT_TRUE(step_keys(w.dir(), {"Down", "Down", "Return"}));
  EXPECT_TRUE(shows(w.dir(), "muted.png", sound_lit)) << "the arrows and Enter did not press the tab's bell";
  EXPECT_TRUE(ends_on_sigterm(w.window));
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_NE(saved.find("\"mute_alerts\": true"), std::string::npos) << saved;
}

}  // namespace
