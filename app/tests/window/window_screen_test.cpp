// What the screen says in the real window under Xvfb, over the real KLOT
// volume from a loopback archive bucket and two warnings around the radar
// from a loopback alerts service: the tilt named on the pane's product row
// (PageUp changes it, PageDown brings it back), the hover readout written in
// the Units setting (knots and metres per second give two readouts at one
// point), the keys over the scan, and the notices in their kinds' colours
// (a copied link as good news, the export of an empty timeline as a
// warning).

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ScreenXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ScreenOnDisplay");
}

constexpr int kScreenW = 1280, kScreenH = 800;
// The view: the radar in the middle; the volume's echoes stand near it, the
// window's top-left corner (the pill and the product row) over bare map.
constexpr double kScreenLon = -88.08, kScreenLat = 41.6, kScreenZoom = 7;
const char* const kScreenLink = "gustline://goto/KLOT,-88.08,41.6,7";

const std::uint8_t* screen_px(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

// Pixels of [x0, x1) x [y0, y1) that differ between two shots.
std::size_t screen_changed(const gustline::RgbaImage& a, const gustline::RgbaImage& b, int x0, int y0, int x1,
                           int y1) {
  std::size_t n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, kScreenH); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, kScreenW); ++x) {
      const std::uint8_t *p = screen_px(a, x, y), *q = screen_px(b, x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
    }
  return n;
}

// The real volume as the newest scan of the test day, the two warnings as
// the alerts service's active list, the window at KLOT with the warnings
// layer on and `settings` otherwise; the pointer parked in a corner.
struct ScreenWindow {
  test_support::ObjectStoreServer store{{"unidata-nexrad-level2"}};
  test_support::FixtureServer web;
  test_support::TempDir home;
  std::string volume;
  Child window;

  // No volume: the archive lists an empty day, and the timeline stays empty.
  ScreenWindow(const std::optional<std::filesystem::path>& klot, gustline::Settings settings,
               const std::map<std::string, std::string>& extra_env = {}) {
    if (klot) {
      volume = slurp(*klot);
      store.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", volume,
                *base::parse_rfc3339("2026-12-15T17:59:30Z"));
    }
    test_support::serve_text(web, "/alerts/active", test_support::alerts_fixture("klot-warnings.geojson"));
    settings.setup_done = true;  // no welcome window over the map
    settings.seeded_workspaces = true;
    settings.overlays_on = {"Alerts"};
    EXPECT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
    auto env = window_env_without_basemap(home.path());
    add_rewrite(env, "https://unidata-nexrad-level2.s3.amazonaws.com",
                store.server().base_url() + "/unidata-nexrad-level2");
    add_rewrite(env, std::string(dezova::service::kNwsApi), web.base_url());
    env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
    for (const auto& [k, v] : extra_env) env[k] = v;
    std::string why;
    window = open_window({gustline_exe().string(), kScreenLink}, env, home.path(), why);
    EXPECT_NE(window.pid, -1) << why;
    if (window.pid != -1) move_pointer(home.path(), 5, kScreenH - 5);
  }
  const std::filesystem::path& dir() const { return home.path(); }

  // The scan's reflectivity around the radar (when the store has the
  // volume) and the tornado warning's red outline along the polygon's
  // edges, both on screen.
  bool scan_and_warnings(const gustline::RgbaImage& im) const {
    static const auto ref = table_colours("REF"), vel = table_colours("VEL");
    if (!volume.empty() && own_colours(im, ref, vel, {340, 150, 940, 650}) < 200) return false;
    const gustline::Pane view = klot_view(kScreenLon, kScreenLat, kScreenZoom);
    const gustline::PaneRect rect{0, 0, kScreenW, kScreenH};
    constexpr std::array<std::array<double, 2>, 5> kTornado{
        {{-88.45, 41.45}, {-88.25, 41.56}, {-88.13, 41.46}, {-88.33, 41.34}, {-88.45, 41.45}}};
    int on_edge = 0, looked = 0;
    for (std::size_t e = 0; e + 1 < kTornado.size(); ++e)
      for (int k = 1; k < 5; ++k) {
        const double t = k / 5.0;
        const auto p = gustline::project_to_screen(view, rect, kTornado[e][0] + t * (kTornado[e + 1][0] - kTornado[e][0]),
                                                   kTornado[e][1] + t * (kTornado[e + 1][1] - kTornado[e][1]));
        ++looked;
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        on_edge += count_colour(im, 255, 0, 0, 60, x - 2, y - 2, x + 3, y + 3) > 0;
      }
    return on_edge * 10 >= looked * 6;
  }

  // Shots until the scan and the warnings are on screen and two shots in a
  // row agree over `region` (x0, y0, x1, y1).
  std::optional<gustline::RgbaImage> settled(const std::string& name, const std::array<int, 4>& region) const {
    std::optional<gustline::RgbaImage> previous;
    auto shot = screenshot_when(
        dir(), name,
        [&](const gustline::RgbaImage& im) {
          const bool still = previous && screen_changed(*previous, im, region[0], region[1], region[2], region[3]) == 0;
          previous = im;
          return still && scan_and_warnings(im);
        },
        180s);
    if (shot && !scan_and_warnings(*shot)) return std::nullopt;
    return shot;
  }
};

gustline::Settings screen_settings() {
  return gustline::default_settings();
}

TEST(ScreenOnDisplay, PageUpNamesTheNextTiltOnTheProductRowAndPageDownTheFirstAgain) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScreenWindow w(klot, screen_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  // The product row stands at the pane's top-left, right of the pill; its
  // tilt text is its last part.
  const std::array<int, 4> row{308, 0, 760, 48};
  const auto first = w.settled("tilt-first.png", row);
  ASSERT_TRUE(first) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);

  ASSERT_TRUE(press_key(w.dir(), "Prior", 5, kScreenH - 5)) << "xdotool is missing (scripts/setup installs it)";
  std::size_t changed = 0;
  const auto second = screenshot_when(w.dir(), "tilt-second.png", [&](const gustline::RgbaImage& im) {
    changed = screen_changed(*first, im, row[0], row[1], row[2], row[3]);
    return changed > 20;
  });
  ASSERT_TRUE(second);
  EXPECT_GT(changed, 20u) << "PageUp changed nothing on the product row: the tilt is not named there";
  // Only the text changed: the row's frame stays where it was, the map
  // beside it bare.
  EXPECT_LT(changed, 3000u) << "more than a label changed along the top";

  ASSERT_TRUE(press_key(w.dir(), "Next", 5, kScreenH - 5));
  std::size_t left = 0;
  screenshot_when(w.dir(), "tilt-back.png", [&](const gustline::RgbaImage& im) {
    left = screen_changed(*first, im, row[0], row[1], row[2], row[3]);
    return left == 0;
  });
  EXPECT_EQ(left, 0u) << "PageDown did not bring the first tilt's name back";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

// The readout under the pointer resting on an echo, as a shot: none when it
// never showed.
std::optional<gustline::RgbaImage> screen_readout(const ScreenWindow& w, const gustline::ScreenPoint& echo,
                                                  const std::string& name) {
  const int px = static_cast<int>(echo.x), py = static_cast<int>(echo.y);
  // Left of the toasts' column, which changes on its own clock.
  const int x0 = std::max(px - 320, 0), x1 = std::min(px + 320, 860);
  const int y0 = std::max(py - 160, 0), y1 = std::min(py + 160, kScreenH - 110);
  const auto bare = w.settled(name + "-bare.png", {x0, y0, x1, y1});
  if (!bare) return std::nullopt;
  if (!move_pointer(w.dir(), px, py)) return std::nullopt;
  // The readout's text: light pixels beside the pointer that were not there before.
  const auto light = [](const std::uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; };
  std::size_t text = 0;
  auto shot = screenshot_when(
      w.dir(), name + ".png",
      [&](const gustline::RgbaImage& im) {
        text = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            text += light(screen_px(im, x, y)) && !light(screen_px(*bare, x, y));
        return text > 300;
      },
      120s);
  if (!shot || text <= 300) return std::nullopt;
  return shot;
}

TEST(ScreenOnDisplay, TheReadoutIsWrittenInTheUnitsSetting) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const gustline::Pane view = klot_view(kScreenLon, kScreenLat, kScreenZoom);
  const gustline::PaneRect rect{0, 0, kScreenW, kScreenH};
  const auto echo = klot_strongest_echo(slurp(klot), view, rect, 40, 120, {380, 250, 760, 560});
  ASSERT_TRUE(echo) << "no echo of the volume lies in view";

  // One window per setting, the pointer on the same echo.
  std::vector<gustline::RgbaImage> readouts;
  for (const auto units : {gustline::VelocityUnit::Knots, gustline::VelocityUnit::MetersPerSecond}) {
    gustline::Settings settings = screen_settings();
    settings.velocity_unit = units;
    ScreenWindow w(klot, settings);
    ASSERT_NE(w.window.pid, -1);
    const Reaper reaper{w.window.pid};
    const std::string name = units == gustline::VelocityUnit::Knots ? "readout-kt" : "readout-ms";
    const auto shot = screen_readout(w, *echo, name);
    ASSERT_TRUE(shot) << "no readout beside the pointer in " << name << "\n" << slurp(w.window.err);
    readouts.push_back(*shot);
    ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
  }
  // The same point read in nautical miles, feet and knots, then in km and
  // m/s: the readout's lines are other texts.
  const int px = static_cast<int>(echo->x), py = static_cast<int>(echo->y);
  EXPECT_GT(screen_changed(readouts[0], readouts[1], px - 320, py - 160, std::min(px + 320, 860), py + 160), 150u)
      << "the readout reads the same in knots and in metres per second";
}

// The keys over the scan and the warnings: Ctrl+K from the Help page takes
// the typing after it into the search ("l" and "m" reach no shortcut), two
// Escapes close the search and the page; L opens the panel
// with its search focused and F8 (a key that types nothing) still hides it;
// one Escape from the focused search closes the panel.
TEST(ScreenOnDisplay, TheKeysReachTheSearchAndThePanelOverTheScan) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScreenWindow w(klot, screen_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  // The clock, the time bar and the feeds' toasts change on their own: the
  // left column is what the keys change.
  const std::array<int, 4> column{20, 300, 300, 700};
  const auto bare = w.settled("keys-bare.png", column);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  // The left column (the panel's or a page's) over the bare map there.
  const auto covered = [&](const gustline::RgbaImage& im) {
    return screen_changed(*bare, im, 20, 300, 300, 700) > 280 * 400 / 4;
  };
  const auto uncovered = [&](const gustline::RgbaImage& im) {
    return screen_changed(*bare, im, 20, 300, 300, 700) < 280 * 400 / 50;
  };
  const auto shows = [&](const std::string& name, const std::function<bool(const gustline::RgbaImage&)>& holds) {
    const auto shot = screenshot_when(w.dir(), name, holds);
    return shot && holds(*shot);
  };

  ASSERT_TRUE(press_key(w.dir(), "F1", 5, kScreenH - 5)) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(shows("keys-help.png", covered)) << "F1 did not open Help";
  // "l" opens the panel and "m" mutes as shortcuts: here they are the search's.
  ASSERT_TRUE(tap_keys(w.dir(), {"ctrl+k", "v", "e", "l", "o", "c", "i", "t", "y", "space", "m", "o", "d", "e"}, 5,
                       kScreenH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScreenH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScreenH - 5));
  ASSERT_TRUE(shows("keys-closed.png", uncovered)) << "Escape left the column open";
  ASSERT_TRUE(press_key(w.dir(), "l", 5, kScreenH - 5));
  ASSERT_TRUE(shows("keys-l.png", covered)) << "L did not open the panel";
  ASSERT_TRUE(press_key(w.dir(), "F8", 5, kScreenH - 5));
  EXPECT_TRUE(shows("keys-f8.png", uncovered)) << "F8 was swallowed by the focused search";
  ASSERT_TRUE(press_key(w.dir(), "F8", 5, kScreenH - 5));
  ASSERT_TRUE(shows("keys-f8-off.png", covered)) << "the panel did not come back after F8";
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScreenH - 5));
  EXPECT_TRUE(shows("keys-escape.png", uncovered)) << "the first Escape only left the search field";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_EQ(saved.find("\"mute_alerts\": true"), std::string::npos) << "a typed letter reached a shortcut";
}

// A toast's border in its kind's colour at the top right, below the top bar.
std::size_t screen_toast_border(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return count_colour(im, r, g, b, 12, kScreenW - 460, 60, kScreenW, 720);
}

// With no volume the timeline is empty: a loop export from the App menu is
// a warning, in amber; F6 copies the view's link, good news in green. Each
// kind's border grows on screen when its notice comes. (An error's red
// border: the GPX case of the chase replay.)
TEST(ScreenOnDisplay, NoticesComeInTheirKindsColours) {
  GUSTLINE_WINDOW_CASE();
  gustline::Settings settings = screen_settings();
  settings.accent = gustline::Rgb{40, 190, 250};  // an information toast's border, told apart
  const auto bind = [](gustline::LogicalKey key, gustline::PaletteAction action) {
    gustline::Binding b;
    b.shortcut.logical_key = key;
    b.action = gustline::binding_action::Palette{std::move(action)};
    return b;
  };
  settings.keybinds = {bind(gustline::LogicalKey::F6, gustline::palette_action::CopyViewLink{})};
  test_support::TempDir bin;
  ScreenWindow w(std::nullopt, settings, {{"GUSTLINE_TEST_DIALOG_ANSWER", (bin.path() / "loop.gif").string()}});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const std::array<int, 4> column{20, 300, 300, 700};
  const auto start = w.settled("notices-start.png", column);
  ASSERT_TRUE(start) << "the warnings never settled on screen\n" << slurp(w.window.err);
  struct Kind {
    const char* what;
    std::array<std::uint8_t, 3> border;
  };
  const Kind good{"good news", {61, 213, 107}}, warning{"a warning", {236, 168, 64}};
  const auto border = [](const gustline::RgbaImage& im, const Kind& k) {
    return screen_toast_border(im, k.border[0], k.border[1], k.border[2]);
  };
  // After `act`, the kind's border grew past what the screen had before by a
  // toast's outline.
  const auto came = [&](const std::string& name, const Kind& k, std::chrono::seconds limit,
                        const std::function<bool()>& act) {
    const auto before = screenshot(w.dir(), name + "-before.png");
    const std::size_t was = before ? border(*before, k) : 0;
    if (!act()) return false;
    std::size_t now = 0;
    screenshot_when(
        w.dir(), name + ".png",
        [&](const gustline::RgbaImage& im) {
          now = border(im, k);
          return now > was + 200;
        },
        limit);
    return now > was + 200;
  };

  EXPECT_TRUE(came("notice-copied", good, 30s, [&] { return press_key(w.dir(), "F6", 5, kScreenH - 5); }))
      << "no good-news toast for the copied link";
  const auto link = clipboard_text(w.dir());
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("KLOT"), std::string::npos) << *link;

  // The App section at the bottom of the panel, scrolled to its end: the
  // capture rows stand between the weather radio's lines and the settings
  // rows. A click down that stretch, one row at a time, reaches the loop
  // export (every row on the way is harmless: a caption, a screenshot to
  // the answered path, a copy, a switch).
  ASSERT_TRUE(click_at(w.dir(), kPanelToggleX, kPanelToggleY));
  ASSERT_TRUE(screenshot_when(w.dir(), "notice-panel.png", [&](const gustline::RgbaImage& im) {
    return screen_changed(*start, im, 20, 300, 300, 700) > 280 * 400 / 10;
  }));
  ASSERT_TRUE(scroll_at(w.dir(), 160, 645, 60));
  bool warned = false;
  for (int y = 300; y <= 520 && !warned; y += 10)
    warned = came("notice-export-" + std::to_string(y), warning, 5s, [&] { return click_at(w.dir(), 85, y); });
  EXPECT_TRUE(warned) << "no amber toast for the export of an empty timeline\n" << slurp(w.window.err);

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
}

}  // namespace
