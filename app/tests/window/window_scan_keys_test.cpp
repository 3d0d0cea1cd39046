// The keyboard and the notices in the real window under Xvfb over the real
// KLOT volume and two warnings around the radar (see scan_window.hpp):
// Ctrl+K, "velocity" and Enter turn the pane to velocity, its product row
// and its pixels; A opens the Alerts tab, the arrows walk to the tornado
// warning's card and Enter centres the map on it; a failed GPX pick over
// the scan comes as an error, in red.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/window/klot_echo.hpp"
#include "app/tests/window/scan_window.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ScanKeysXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ScanKeysOnDisplay");
}

// The screen comes to show what `holds` accepts.
bool scan_keys_shows(const ScanWindow& w, const std::string& name,
                     const std::function<bool(const gustline::RgbaImage&)>& holds) {
  const auto shot = screenshot_when(w.dir(), name, holds);
  return shot && holds(*shot);
}

// The left column (the panel's or a page's) over what `bare` had there.
constexpr std::array<int, 4> kScanKeysColumn{20, 300, 300, 700};
bool scan_keys_covered(const gustline::RgbaImage& bare, const gustline::RgbaImage& im) {
  return scan_changed(bare, im, kScanKeysColumn[0], kScanKeysColumn[1], kScanKeysColumn[2],
                      kScanKeysColumn[3]) > 280 * 400 / 4;
}
bool scan_keys_uncovered(const gustline::RgbaImage& bare, const gustline::RgbaImage& im) {
  return scan_changed(bare, im, kScanKeysColumn[0], kScanKeysColumn[1], kScanKeysColumn[2],
                      kScanKeysColumn[3]) < 280 * 400 / 50;
}

// The radar's echoes right of the left column, left of the toasts.
constexpr std::array<int, 4> kScanKeysEchoes{340, 150, 860, 650};

// From the Help page, Ctrl+K and "velocity" typed in one burst, then Enter:
// the pane shows the volume's velocity. With the page and the search closed
// the product row's highlight has moved (the row changed, no more than a
// button's worth), and the echoes are in the velocity table's colours, no
// longer in reflectivity's.
TEST(ScanKeysOnDisplay, CtrlKVelocityAndEnterTurnThePaneToVelocity) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScanWindow w(klot, gustline::default_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto bare = w.settled("velocity-bare.png", kScanKeysColumn);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  static const auto ref = table_colours("REF"), vel = table_colours("VEL");
  const std::size_t ref_before = own_colours(*bare, ref, vel, kScanKeysEchoes);
  ASSERT_GT(ref_before, 200u);
  ASSERT_LT(own_colours(*bare, vel, ref, kScanKeysEchoes), ref_before / 10) << "velocity before any key";

  ASSERT_TRUE(press_key(w.dir(), "F1", 5, kScanH - 5)) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(scan_keys_shows(w, "velocity-help.png", [&](const auto& im) {
    return scan_keys_covered(*bare, im);
  })) << "F1 did not open Help";
  ASSERT_TRUE(tap_keys(w.dir(), {"ctrl+k", "v", "e", "l", "o", "c", "i", "t", "y"}, 5, kScanH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Return", 5, kScanH - 5));

  // The pane turns while the search's panel is still open beside it (the
  // echoes and the product row lie right of the column); only then the
  // Escapes, so the case does not hang on how soon a slow machine's frames
  // take the Enter.
  std::size_t vel_after = 0, ref_after = 0, row_changed = 0;
  const auto turned = scan_keys_shows(w, "velocity.png", [&](const gustline::RgbaImage& im) {
    vel_after = own_colours(im, vel, ref, kScanKeysEchoes);
    ref_after = own_colours(im, ref, vel, kScanKeysEchoes);
    row_changed = scan_changed(*bare, im, 308, 0, 760, 48);
    return vel_after > 200 && ref_after < vel_after / 4 && row_changed > 50;
  });
  EXPECT_TRUE(turned) << "the echoes in velocity's colours: " << vel_after
                      << ", in reflectivity's: " << ref_after << " (before " << ref_before
                      << "); the product row changed at " << row_changed << " pixels\n"
                      << slurp(w.window.err);

  // Escape closes the search's panel, a second one Help if it is left; the
  // pane stays on velocity, and along the top only the row's highlight moved.
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScanH - 5));
  ASSERT_TRUE(press_key(w.dir(), "Escape", 5, kScanH - 5));
  const auto closed = scan_keys_shows(w, "velocity-closed.png",
                                      [&](const auto& im) { return scan_keys_uncovered(*bare, im); });
  ASSERT_TRUE(closed) << "Escape left the column open";
  const auto after =
      screenshot_when(w.dir(), "velocity-after.png", [](const gustline::RgbaImage&) { return true; });
  ASSERT_TRUE(after);
  EXPECT_GT(own_colours(*after, vel, ref, kScanKeysEchoes), 200u) << "Escape took the velocity back";
  EXPECT_LT(scan_changed(*bare, *after, 308, 0, 760, 48), 3000u)
      << "more than the row's highlight changed along the top";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// A, then the arrows and Enter alone: the Alerts tab lists the two
// warnings, most severe first, and Enter on the tornado warning's card
// centres the map on it at zoom 8, its red outline standing where that
// view puts it.
TEST(ScanKeysOnDisplay, TheArrowsAndEnterOpenTheTornadoWarningsCard) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ScanWindow w(klot, gustline::default_settings());
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto bare = w.settled("card-bare.png", kScanKeysColumn);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  const gustline::Pane on_warning = klot_view(kScanTornadoLon, kScanTornadoLat, 8);
  ASSERT_FALSE(scan_tornado_outlined(*bare, on_warning)) << "the map stands on the warning before any key";

  ASSERT_TRUE(press_key(w.dir(), "a", 5, kScanH - 5)) << "xdotool is missing (scripts/setup installs it)";
  // The tab's two cards under its header, over the bare map there.
  ASSERT_TRUE(scan_keys_shows(w, "card-alerts.png", [&](const gustline::RgbaImage& im) {
    return scan_changed(*bare, im, 20, 135, 300, 285) > 280 * 150 / 3;
  })) << "A did not open the Alerts tab";
  // Each arrow a step: the first shows the focus on the tab's row, the next
  // moves it to the bell beside the count, the third to the first card.
  ASSERT_TRUE(step_keys(w.dir(), {"Down", "Down", "Down", "Return"}, 5, kScanH - 5));
  const auto centred = screenshot_when(w.dir(), "card-centred.png", [&](const gustline::RgbaImage& im) {
    return scan_tornado_outlined(im, on_warning);
  });
  ASSERT_TRUE(centred);
  EXPECT_TRUE(scan_tornado_outlined(*centred, on_warning))
      << "Enter on the tornado warning's card did not centre the map on it\n"
      << slurp(w.window.err);

  EXPECT_TRUE(ends_on_sigterm(w.window));
  const std::string saved = slurp(config_dir(w.dir()) / "settings.json");
  EXPECT_EQ(saved.find("\"mute_alerts\": true"), std::string::npos) << "the walk pressed the bell on its way";
}

// With metres per second set, a click inside the severe thunderstorm warning
// over the city opens its card in those terms: the feed's 60 MPH gust in m/s,
// and no inch mark or MPH anywhere in the card's text as the window drew it.
// (The feed's "1.00 IN" is no hail size the reader takes; the hail's units
// are the harness's cases.)
TEST(ScanKeysOnDisplay, AWarningsCardSpeaksTheUnitsSet) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  auto settings = gustline::default_settings();
  settings.velocity_unit = gustline::VelocityUnit::MetersPerSecond;
  test_support::TempDir texts;
  const auto drawn = texts.path() / "drawn.txt";
  ScanWindow w(klot, settings, {{"GUSTLINE_TEST_UI_TEXT", drawn.string()}});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto bare = w.settled("units-bare.png", kScanKeysColumn);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);

  // The middle of the warning's box, clear of the radar's pin.
  const gustline::Pane view = klot_view(kScanLon, kScanLat, kScanZoom);
  const auto inside = gustline::project_to_screen(view, kScreenPane, -87.69, 41.71);
  // The card's lines, as drawn in the card window.
  const auto card_lines = [&] {
    std::vector<std::string> lines;
    for (const DrawnItem& item : drawn_items(drawn))
      if (item.window.starts_with("Active Warnings")) lines.push_back(item.label);
    return lines;
  };
  std::vector<std::string> card;
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        card = card_lines();
        if (std::ranges::any_of(card, [](const std::string& l) { return l.find("Expires") != std::string::npos; }))
          return true;
        click_at(w.dir(), static_cast<int>(inside.x), static_cast<int>(inside.y));
        return false;
      },
      60s))
      << "no warning card opened at " << inside.x << "," << inside.y << "\n"
      << slurp(w.window.err);
  const auto facts =
      std::ranges::find_if(card, [](const std::string& l) { return l.find("Expires") != std::string::npos; });
  ASSERT_NE(facts, card.end());
  EXPECT_NE(facts->find("27 m/s"), std::string::npos) << *facts;
  for (const std::string& line : card) {
    EXPECT_EQ(line.find('"'), std::string::npos) << line;
    EXPECT_EQ(line.find("MPH"), std::string::npos) << line;
  }

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// A toast's border in the error's red (220, 90, 90) in the toasts' column
// at the top right.
std::size_t scan_keys_error_border(const gustline::RgbaImage& im) {
  return count_colour(im, 220, 90, 90, 12, kScanW - 460, 60, kScanW, 720);
}

// Over the scan and the warnings, a track picked in Chase Replay that holds
// no points is an error, told in red; the scan stays on screen under it.
// (The basemap this offline window cannot reach is an error of its own at
// the start: its toast is let go first.)
TEST(ScanKeysOnDisplay, AnErrorOverTheScanComesInRed) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  test_support::TempDir bin;
  const auto track = bin.path() / "empty.gpx";
  ASSERT_TRUE(base::write_file_atomic(track,
                                      "<?xml version=\"1.0\"?>\n"
                                      "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                                      "<trk><trkseg></trkseg></trk></gpx>\n"));
  gustline::Settings settings = gustline::default_settings();
  gustline::Binding replay;
  replay.shortcut.logical_key = gustline::LogicalKey::F6;
  replay.action = gustline::binding_action::Palette{
      gustline::palette_action::OpenWindow{gustline::WindowKind::ChaseReplay}};
  settings.keybinds = {replay};
  ScanWindow w(klot, settings, {{"GUSTLINE_TEST_DIALOG_ANSWER", track.string()}});
  ASSERT_NE(w.window.pid, -1);
  const Reaper reaper{w.window.pid};
  const auto bare = w.settled("error-bare.png", kScanKeysColumn);
  ASSERT_TRUE(bare) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  const auto clear = screenshot_when(
      w.dir(), "error-clear.png",
      [](const gustline::RgbaImage& im) { return scan_keys_error_border(im) == 0; }, 30s);
  ASSERT_TRUE(clear && scan_keys_error_border(*clear) == 0)
      << "an error toast stays on screen from the start";

  ASSERT_TRUE(press_key(w.dir(), "F6", 5, kScanH - 5)) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(screenshot_when(w.dir(), "error-replay.png", [](const gustline::RgbaImage&) { return true; }));
  // "Open GPX…" is the first button of the window's first row (the window
  // stands left of the button column); the pick answers a later frame. A
  // click every 3 s until the toast shows: each toast lives 4 s.
  std::size_t border = 0;
  std::optional<gustline::RgbaImage> toasted;
  test_support::wait_until(
      [&] {
        click_at(w.dir(), 825, 85);
        toasted = screenshot_when(
            w.dir(), "error.png",
            [&](const gustline::RgbaImage& im) {
              border = scan_keys_error_border(im);
              return border > 200;
            },
            3s);
        return border > 200;
      },
      60s, 1ms);
  EXPECT_GT(border, 200u) << "no red toast for the track with no points\n" << slurp(w.window.err);
  ASSERT_TRUE(toasted);
  EXPECT_TRUE(w.scan_and_warnings(*toasted)) << "the scan and the warnings left the screen";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

}  // namespace
