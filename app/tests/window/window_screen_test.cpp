// What the screen says in the real window under Xvfb, over the real KLOT
// volume from a loopback archive bucket and two warnings around the radar
// from a loopback alerts service: the tilt named on the pane's product row
// (PageUp changes it, PageDown brings it back), the hover readout written in
// the Units setting (knots and metres per second give two readouts at one
// point) and gone while the pointer is over another window, the keys over
// the scan, and the notices in their kinds' colours (a copied link as good news,
// the export of an empty timeline as a warning).

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/settings/settings.hpp"
#include "app/tests/window/klot_echo.hpp"
#include "app/tests/window/scan_window.hpp"
#include "app/tests/window_support.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ScreenXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ScreenOnDisplay");
}

gustline::Settings screen_settings() {
  return gustline::default_settings();
}

TEST(ScreenOnDisplay, PageUpNamesTheNextTiltOnTheProductRowAndPageDownTheFirstAgain) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScanWindow w(klot, screen_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  // The product row stands at the pane's top-left, right of the pill; its
  // tilt text is its last part.
  const std::array<int, 4> row{308, 0, 760, 48};
  const auto first = w.settled("tilt-first.png", row);
  ASSERT_TRUE(first) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);

  ASSERT_TRUE(press_key(w.dir(), "Prior", 5, kScanH - 5, 0.12))
      << "xdotool is missing (scripts/setup installs it)";
  std::size_t changed = 0;
  const auto second = screenshot_when(w.dir(), "tilt-second.png", [&](const gustline::RgbaImage& im) {
    changed = scan_changed(*first, im, row[0], row[1], row[2], row[3]);
    return changed > 20;
  });
  ASSERT_TRUE(second);
  EXPECT_GT(changed, 20u) << "PageUp changed nothing on the product row: the tilt is not named there";
  // Only the text changed: the row's frame stays where it was, the map
  // beside it bare.
  EXPECT_LT(changed, 3000u) << "more than a label changed along the top";

  ASSERT_TRUE(press_key(w.dir(), "Next", 5, kScanH - 5, 0.12));
  std::size_t left = 0;
  screenshot_when(w.dir(), "tilt-back.png", [&](const gustline::RgbaImage& im) {
    left = scan_changed(*first, im, row[0], row[1], row[2], row[3]);
    return left == 0;
  });
  EXPECT_EQ(left, 0u) << "PageDown did not bring the first tilt's name back";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// The readout's text: light pixels of `box` (x0, y0, x1, y1) that were not
// light before the pointer came.
std::size_t readout_text(const gustline::RgbaImage& im, const gustline::RgbaImage& bare,
                         const std::array<int, 4>& box) {
  const auto light = [](const std::uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; };
  std::size_t text = 0;
  for (int y = box[1]; y < box[3]; ++y)
    for (int x = box[0]; x < box[2]; ++x) text += light(scan_px(im, x, y)) && !light(scan_px(bare, x, y));
  return text;
}

// The screen under and beside the pointer before it came to rest on an echo
// (a point of the window) and with the readout drawn there.
struct ScreenReadout {
  gustline::RgbaImage bare, shown;
  std::array<int, 4> box;  // on the screen
};

// None when the readout never showed.
std::optional<ScreenReadout> screen_readout(const ScanWindow& w, const gustline::ScreenPoint& echo,
                                            const std::string& name) {
  const int px = static_cast<int>(echo.x), py = static_cast<int>(echo.y);
  // Left of the toasts' column, which changes on its own clock.
  const std::array<int, 4> box{std::max(px - 320, 0), std::max(py - 160, 0), std::min(px + 320, 860),
                               std::min(py + 160, kScreenH - 110)};
  const auto bare = w.settled(name + "-bare.png", box);
  if (!bare) return std::nullopt;
  if (!move_pointer(w.dir(), px, py)) return std::nullopt;
  std::size_t text = 0;
  auto shot = screenshot_when(
      w.dir(), name + ".png",
      [&](const gustline::RgbaImage& im) {
        text = readout_text(im, *bare, box);
        return text > 300;
      },
      120s);
  if (!shot || text <= 300) return std::nullopt;
  return ScreenReadout{*bare, std::move(*shot), box};
}

// A strong echo of the volume 40 to 120 km out, clear of the window's edges
// and its cards at the KLOT view, for the pointer to rest on.
std::optional<gustline::ScreenPoint> screen_echo(const std::filesystem::path& klot) {
  const gustline::Pane view = klot_view(kKlotViewLon, kKlotViewLat, kKlotViewZoom);
  const gustline::PaneRect rect{0, 0, kScreenW, kScreenH};
  return klot_strongest_echo(slurp(klot), view, rect, 40, 120, {380, 250, 760, 560});
}

TEST(ScreenOnDisplay, TheReadoutIsWrittenInTheUnitsSetting) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const auto echo = screen_echo(klot);
  ASSERT_TRUE(echo) << "no echo of the volume lies in view";

  // One window per setting, the pointer on the same echo.
  std::vector<gustline::RgbaImage> readouts;
  for (const auto units : {gustline::VelocityUnit::Knots, gustline::VelocityUnit::MetersPerSecond}) {
    gustline::Settings settings = screen_settings();
    settings.velocity_unit = units;
    ScanWindow w(klot, settings);
    ASSERT_NE(w.window.pid, -1);
    const Reaper reaper{w.window.pid};
    const std::string name = units == gustline::VelocityUnit::Knots ? "readout-kt" : "readout-ms";
    const auto shot = screen_readout(w, *echo, name);
    ASSERT_TRUE(shot) << "no readout beside the pointer in " << name << "\n" << slurp(w.window.err);
    readouts.push_back(shot->shown);
    EXPECT_TRUE(ends_on_sigterm(w.window));
  }
  // The same point read in nautical miles, feet and knots, then in km and
  // m/s: the readout's lines are other texts.
  const int px = static_cast<int>(echo->x), py = static_cast<int>(echo->y);
  EXPECT_GT(scan_changed(readouts[0], readouts[1], px - 320, py - 160, std::min(px + 320, 860), py + 160),
            150u)
      << "the readout reads the same in knots and in metres per second";
}

// The readout goes with the pointer: drawn beside it while it rests on an
// echo, gone once another program's window comes under the pointer (a
// little one, so the readout's place stays in sight and the window keeps
// the keys, as where the focus does not follow the pointer), and back when
// that window goes.
TEST(ScreenOnDisplay, TheReadoutGoesWhenThePointerLeavesTheWindow) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const auto echo = screen_echo(klot);
  ASSERT_TRUE(echo) << "no echo of the volume lies in view";
  ScanWindow w(klot, screen_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto readout = screen_readout(w, *echo, "leave-readout");
  ASSERT_TRUE(readout) << "no readout beside the pointer on the echo\n" << slurp(w.window.err);

  // An 8 x 8 picture shown in a window of its own around the pointer.
  const int px = static_cast<int>(echo->x), py = static_cast<int>(echo->y);
  const auto picture = w.dir() / "gustline-cover.png";
  const Child made =
      start({"convert", "-size", "8x8", "xc:#808080", picture.string()}, {}, w.dir(), "convert");
  ASSERT_EQ(wait_exit(made, 60s), 0) << slurp(made.err);
  const Child cover = start(
      {"display", "-geometry", "+" + std::to_string(px - 4) + "+" + std::to_string(py - 4), picture.string()},
      {}, w.dir(), "cover");
  ASSERT_NE(cover.pid, -1);
  const Reaper cover_reaper{cover.pid};
  ASSERT_TRUE(shown_window(w.dir(), {"--name", "gustline-cover"})) << "the picture's window never showed\n"
                                                                   << slurp(cover.err);
  ASSERT_TRUE(focus_window(w.dir(), w.window.pid));
  ASSERT_TRUE(move_pointer(w.dir(), px - 1, py));
  // The picture's window (its light border too) is not the readout's text.
  const std::array<int, 4> picture_window{px - 8, py - 8, px + 8, py + 8};
  std::size_t text = 0;
  const auto covered = screenshot_when(w.dir(), "leave-covered.png", [&](const gustline::RgbaImage& im) {
    text = readout_text(im, readout->bare, readout->box) - readout_text(im, readout->bare, picture_window);
    return text < 30;
  });
  ASSERT_TRUE(covered);
  EXPECT_LT(text, 30u) << "the readout stayed drawn with the pointer over another window";
  EXPECT_TRUE(w.scan_and_warnings(*covered)) << "the scan or the warnings went with the readout";

  ::kill(cover.pid, SIGTERM);
  wait_exit(cover, 60s);
  ASSERT_TRUE(move_pointer(w.dir(), px, py));
  const auto back = screenshot_when(w.dir(), "leave-back.png", [&](const gustline::RgbaImage& im) {
    text = readout_text(im, readout->bare, readout->box);
    return text > 300;
  });
  ASSERT_TRUE(back);
  EXPECT_GT(text, 300u) << "the readout did not come back with the pointer";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// The keys over the scan and the warnings: Ctrl+K from the Help page takes
// the typing after it into the search ("l" and "m" reach no shortcut), two
// Escapes close the search and the page; L opens the panel
// with its search focused and F8 (a key that types nothing) still hides it;
// one Escape from the focused search closes the panel.
TEST(ScreenOnDisplay, TheKeysReachTheSearchAndThePanelOverTheScan) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScanWindow w(klot, screen_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  // The clock, the time bar and the feeds' toasts change on their own: the
  // left column is what the keys change.
  const std::array<int, 4> column{20, 300, 300, 700};
  const auto bare = w.settled("keys-bare.png", column);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  // The left column (the panel's or a page's) over the bare map there.
  const auto covered = [&](const gustline::RgbaImage& im) {
    return scan_changed(*bare, im, 20, 300, 300, 700) > 280 * 400 / 4;
  };
  const auto uncovered = [&](const gustline::RgbaImage& im) {
    return scan_changed(*bare, im, 20, 300, 300, 700) < 280 * 400 / 50;
  };
  const auto shows = [&](const std::string& name,
                         const std::function<bool(const gustline::RgbaImage&)>& holds) {
    const auto shot = screenshot_when(w.dir(), name, holds);
    return shot && holds(*shot);
  };

  ASSERT_TRUE(press_key(w.dir(), "F1", 5, kScanH - 5)) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(shows("keys-help.png", covered)) << "F1 did not open Help";
  // "l" opens the panel and "m" mutes as shortcuts: here they are the search's.
  ASSERT_TRUE(tap_keys(w.dir(),
                       {"ctrl+k", "v", "e", "l", "o", "c", "i", "t", "y", "space", "m", "o", "d", "e"}, 5,
                       kScanH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScanH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScanH - 5));
  ASSERT_TRUE(shows("keys-closed.png", uncovered)) << "Escape left the column open";
  ASSERT_TRUE(press_key(w.dir(), "l", 5, kScanH - 5));
  ASSERT_TRUE(shows("keys-l.png", covered)) << "L did not open the panel";
  ASSERT_TRUE(press_key(w.dir(), "F8", 5, kScanH - 5));
  EXPECT_TRUE(shows("keys-f8.png", uncovered)) << "F8 was swallowed by the focused search";
  ASSERT_TRUE(press_key(w.dir(), "F8", 5, kScanH - 5));
  ASSERT_TRUE(shows("keys-f8-off.png", covered)) << "the panel did not come back after F8";
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScanH - 5));
  EXPECT_TRUE(shows("keys-escape.png", uncovered)) << "the first Escape only left the search field";

  ASSERT_EQ(::kill(w.window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(w.window, 60s), 0) << slurp(w.window.err);
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_EQ(saved.find("\"mute_alerts\": true"), std::string::npos) << "a typed letter reached a shortcut";
}

// A toast's border in its kind's colour at the top right, below the top bar.
std::size_t screen_toast_border(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g,
                                std::uint8_t b) {
  return count_colour(im, r, g, b, 12, kScanW - 460, 60, kScanW, 720);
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
  ScanWindow w(std::nullopt, settings, {{"GUSTLINE_TEST_DIALOG_ANSWER", (bin.path() / "loop.gif").string()}});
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

  EXPECT_TRUE(came("notice-copied", good, 30s, [&] { return press_key(w.dir(), "F6", 5, kScanH - 5); }))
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
    return scan_changed(*start, im, 20, 300, 300, 700) > 280 * 400 / 10;
  }));
  ASSERT_TRUE(scroll_at(w.dir(), 160, 645, 60));
  bool warned = false;
  for (int y = 300; y <= 520 && !warned; y += 10)
    warned =
        came("notice-export-" + std::to_string(y), warning, 5s, [&] { return click_at(w.dir(), 85, y); });
  EXPECT_TRUE(warned) << "no amber toast for the export of an empty timeline\n" << slurp(w.window.err);

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

}  // namespace
