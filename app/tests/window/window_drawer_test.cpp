// The side drawer, the cheat sheet, the toasts and the first-run guide in
// the real window over the striped basemap tiles: what the screen shows
// after ?, Escape, F1 and M, and whether a home not yet set up opens on the welcome.

#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/window_support.hpp"

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/vector_source.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(DrawerXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("DrawerOnDisplay");
}

// The window over magenta striped tiles, its settings written first.
struct DrawerWindow {
  test_support::FixtureServer tiles;
  std::string tile = striped_tile_png();
  test_support::TempDir home;
  Child window;

  // `link`: opened with a link to KLOT on the striped tiles; without one,
  // the settings name the tiles (a link would skip a welcome).
  explicit DrawerWindow(const std::optional<gustline::Settings>& settings, bool link = true) {
    serve_tile(tiles, tile);
    if (settings) {
      std::filesystem::create_directories(config_dir(home.path()));
      EXPECT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), *settings));
    }
    auto env = window_env(home.path());
    add_rewrite(env, "https://tile.openstreetmap.org", tiles.base_url());
    add_rewrite(env, std::string(gustline::vector_tile_host()),
                "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
    std::string why;
    std::vector<std::string> args;
    if (link) args.push_back("gustline://goto/KLOT,-88.08,41.6,7,bm:osm");
    window = open_window(args, env, home.path(), why);
    EXPECT_NE(window.pid, -1) << why;
  }
};

// A home whose welcome has not been dealt with, on the striped tiles.
gustline::Settings not_yet_set_up() {
  auto s = gustline::default_settings();
  s.basemap = "osm";
  return s;
}

gustline::Settings drawer_settings() {
  auto s = gustline::default_settings();
  s.setup_done = true;
  s.reduce_motion = true;  // the drawer at its place at once, no fades to wait for
  return s;
}

std::size_t bright_magenta(const gustline::RgbaImage& im, int x0 = 0, int y0 = 0, int x1 = 1 << 30,
                           int y1 = 1 << 30) {
  return count_colour(im, 230, 30, 200, 12, x0, y0, x1, y1);
}

TEST(DrawerOnDisplay, CheatSheetHelpAndAMutedToast) {
  GUSTLINE_WINDOW_CASE();
  DrawerWindow w(drawer_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  const auto map = screenshot_when(dir, "map.png", [&](const gustline::RgbaImage& im) {
    return bright_magenta(im) > im.pixels.size() / 4 / 2;
  });
  ASSERT_TRUE(map) << "the basemap tiles never showed";

  // ? dims the whole map under a centred card whose heading is in the accent.
  ASSERT_TRUE(press_key(dir, "shift+question")) << "xdotool is missing (scripts/setup installs it)";
  const auto sheet = screenshot_when(dir, "sheet.png", [&](const gustline::RgbaImage& im) {
    return bright_magenta(im) < 2000 && count_colour(im, 77, 163, 255, 40, 280, 100, 1000, 700) > 20;
  });
  ASSERT_TRUE(sheet);
  EXPECT_LT(bright_magenta(*sheet), 2000u) << "the map is not dimmed";
  // Magenta under black at 150 of 255: (95, 12, 82).
  EXPECT_GT(count_colour(*sheet, 95, 12, 82, 12), sheet->pixels.size() / 4 / 4) << "no dimmed basemap";
  // The heading's letters are smoothed into the card: their cores are the accent.
  EXPECT_GT(count_colour(*sheet, 77, 163, 255, 40, 280, 100, 1000, 700), 20u) << "no accent heading in the card";
  // The card in the middle: its dark fill (12, 14, 18) at 235 over the dimmed map.
  EXPECT_GT(count_colour(*sheet, 18, 14, 21, 10, 440, 250, 840, 550), 20000u) << "no card in the middle";

  // Escape brings the map back.
  ASSERT_TRUE(press_key(dir, "Escape"));
  const auto back = screenshot_when(dir, "back.png", [&](const gustline::RgbaImage& im) {
    return bright_magenta(im) > im.pixels.size() / 4 / 2;
  });
  ASSERT_TRUE(back);
  EXPECT_GT(bright_magenta(*back), back->pixels.size() / 4 / 2);

  // F1: Help in the drawer, its header card at the left edge (58 to 102 down).
  ASSERT_TRUE(press_key(dir, "F1"));
  const auto help = screenshot_when(dir, "help.png", [&](const gustline::RgbaImage& im) {
    return count_colour(im, 12, 14, 18, 8, 20, 64, 380, 96) > 6000 && bright_magenta(im, 20, 64, 380, 96) == 0;
  });
  ASSERT_TRUE(help);
  EXPECT_GT(count_colour(*help, 12, 14, 18, 8, 20, 64, 380, 96), 6000u) << "no header card at the left edge";
  EXPECT_EQ(bright_magenta(*help, 20, 64, 380, 96), 0u);
  EXPECT_GT(bright_magenta(*help, 420, 64, 1200, 96), 10000u) << "the drawer is wider than it asked for";

  // M mutes the audio alerts: an Info toast with the accent border at the top right.
  ASSERT_TRUE(press_key(dir, "m", 700, 600));
  const auto toast = screenshot_when(dir, "toast.png", [&](const gustline::RgbaImage& im) {
    return count_colour(im, 77, 163, 255, 12, 880, 345, 1270, 420) > 100;
  });
  ASSERT_TRUE(toast);
  EXPECT_GT(count_colour(*toast, 77, 163, 255, 12, 880, 345, 1270, 420), 100u) << "no accent-bordered toast";

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
}

TEST(DrawerOnDisplay, AHomeNotSetUpOpensOnTheWelcomeAndADoneOneDoesNot) {
  GUSTLINE_WINDOW_CASE();
  // The welcome window covers the middle of the map on a fresh home.
  const auto centre_magenta = [](const gustline::RgbaImage& im) {
    return bright_magenta(im, 540, 300, 740, 500);
  };
  {
    DrawerWindow fresh(not_yet_set_up(), false);
    ASSERT_NE(fresh.window.pid, -1);
    const Reaper reaper{fresh.window.pid};
    const auto shot = screenshot_when(fresh.home.path(), "fresh.png", [&](const gustline::RgbaImage& im) {
      return bright_magenta(im) > im.pixels.size() / 4 / 3 && centre_magenta(im) == 0;
    });
    ASSERT_TRUE(shot);
    EXPECT_EQ(centre_magenta(*shot), 0u) << "no welcome window in the middle";
    EXPECT_GT(bright_magenta(*shot), shot->pixels.size() / 4 / 3) << "the map around it is missing";
    EXPECT_TRUE(ends_on_sigterm(fresh.window));
    // Not dealt with yet: the next start asks again.
    const auto saved = window_test::slurp(config_dir(fresh.home.path()) / "settings.json");
    EXPECT_EQ(saved.find("\"setup_done\": true"), std::string::npos) << saved;
  }
  {
    DrawerWindow done(drawer_settings());
    ASSERT_NE(done.window.pid, -1);
    const Reaper reaper{done.window.pid};
    const auto shot = screenshot_when(done.home.path(), "done.png", [&](const gustline::RgbaImage& im) {
      return centre_magenta(im) > 30000;
    });
    ASSERT_TRUE(shot);
    EXPECT_GT(centre_magenta(*shot), 30000u) << "a window covers the middle of the map";
    EXPECT_TRUE(ends_on_sigterm(done.window));
  }
}

// No mouse: a fresh home's welcome takes the typed site and Enter; Help
// (F1) and the site dialog (F3) close with Escape.
TEST(DrawerOnDisplay, TheKeyboardAloneGetsToARadarAndBackOut) {
  GUSTLINE_WINDOW_CASE();
  DrawerWindow w(not_yet_set_up(), false);
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto& dir = w.home.path();
  const auto centre_magenta = [](const gustline::RgbaImage& im) { return bright_magenta(im, 540, 300, 740, 500); };
  const auto header_card = [](const gustline::RgbaImage& im) { return count_colour(im, 12, 14, 18, 8, 20, 64, 380, 96); };
  const auto welcome = screenshot_when(dir, "welcome.png", [&](const gustline::RgbaImage& im) {
    return bright_magenta(im) > im.pixels.size() / 4 / 3 && centre_magenta(im) == 0;
  });
  ASSERT_TRUE(welcome) << "no welcome window";
  // The search has the keys: the typed site narrows the list, Enter opens it.
  ASSERT_TRUE(type_text(dir, "KTLX")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(press_key(dir, "Return", 700, 760));
  const auto map = screenshot_when(dir, "after-welcome.png", [&](const gustline::RgbaImage& im) {
    return centre_magenta(im) > 30000;
  });
  ASSERT_TRUE(map);
  EXPECT_GT(centre_magenta(*map), 30000u) << "the welcome window stayed";

  // Help in the drawer, closed by Escape.
  ASSERT_TRUE(press_key(dir, "F1", 700, 760));
  ASSERT_TRUE(screenshot_when(dir, "help.png", [&](const gustline::RgbaImage& im) { return header_card(im) > 6000; }));
  ASSERT_TRUE(press_key(dir, "Escape", 700, 760));
  // Closed, the map shows again where the header card stood right of the
  // pill (which grows a row for any feed of this offline window gone stale).
  const auto closed = screenshot_when(dir, "help-closed.png", [&](const gustline::RgbaImage& im) {
    return count_colour(im, 12, 14, 18, 8, 312, 64, 380, 96) < 150 && bright_magenta(im, 312, 64, 380, 96) > 1100;
  });
  ASSERT_TRUE(closed);
  EXPECT_GT(bright_magenta(*closed, 312, 64, 380, 96), 1100u) << "Escape left the Help drawer open";

  // F3's dialog opens at the top left with its filter taking the keys: the
  // first Escape lets go of the filter, the second closes the dialog.
  const auto dialog_area = [](const gustline::RgbaImage& im) { return bright_magenta(im, 100, 300, 400, 500); };
  ASSERT_TRUE(press_key(dir, "F3", 700, 760));
  ASSERT_TRUE(screenshot_when(dir, "dialog.png", [&](const gustline::RgbaImage& im) { return dialog_area(im) < 1000; }));
  // Two presses sent back to back can reach the window before the filter
  // has let go in a frame of its own; so each press waits to see whether
  // the dialog went, and the next is sent only when it has not.
  std::optional<gustline::RgbaImage> no_dialog;
  for (int press = 0; press < 3 && !(no_dialog && dialog_area(*no_dialog) > 50000); ++press) {
    ASSERT_TRUE(press_key(dir, "Escape", 700, 760));
    no_dialog = screenshot_when(
        dir, "dialog-closed.png", [&](const gustline::RgbaImage& im) { return dialog_area(im) > 50000; }, 10s);
  }
  ASSERT_TRUE(no_dialog);
  EXPECT_GT(dialog_area(*no_dialog), 50000u) << "Escape left the site dialog open";

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
  const auto saved = window_test::slurp(config_dir(dir) / "settings.json");
  EXPECT_NE(saved.find("\"default_site\": \"KTLX\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"setup_done\": true"), std::string::npos) << saved;
}

}  // namespace
