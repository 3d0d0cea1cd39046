// The window as a desktop program: the zoom keys change the interface's
// scale and Ctrl+Q ends the program and saves, even with close-to-tray on
// (where a close only minimises); and a gustline:// link opened with
// xdg-open, through the desktop entry the install puts in place, reaches the
// running window over the real KLOT scan and its warnings, and shows what it
// names (a closer view in velocity); a link that starts the program on a
// fresh profile shows its radar with no welcome over it; the window's
// class is the one the desktop entry names.

#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(DesktopXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("DesktopOnDisplay");
}

gustline::Settings desktop_saved(const std::filesystem::path& home) {
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").c_str());
  return gustline::read_settings_as_stored();
}

TEST(DesktopOnDisplay, ZoomKeysScaleTheInterfaceAndCtrlQQuitsAndSaves) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  gustline::Settings s = gustline::default_settings();
  s.setup_done = true;
  s.close_to_tray = true;
  std::filesystem::create_directories(config_dir(home.path()));
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), s));
  std::string why;
  const Child window = open_window({}, window_env_without_basemap(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // Two steps up, one down, then back to the default and up again: 1.1.
  for (const char* key : {"ctrl+equal", "ctrl+equal", "ctrl+minus", "ctrl+0", "ctrl+equal"})
    ASSERT_TRUE(press_key(home.path(), key)) << key;
  // Each press is taken in a frame of its own; the settings check writes
  // the scale within its second.
  EXPECT_TRUE(test_support::wait_until(
      [&] { return std::abs(desktop_saved(home.path()).ui_scale - 1.1f) < 1e-4f; }, 60s, 100ms))
      << "the scale saved is " << desktop_saved(home.path()).ui_scale << "\n"
      << slurp(window.err);
  ASSERT_TRUE(press_key(home.path(), "ctrl+q"));
  EXPECT_EQ(wait_exit(window, 60s), 0) << "Ctrl+Q did not end the window\n" << slurp(window.err);
  // The close's save ran: the view of the pane is remembered.
  EXPECT_TRUE(desktop_saved(home.path()).last_view.has_value());
}

TEST(DesktopOnDisplay, ALinkOpenedWithXdgOpenReachesTheRunningWindow) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  KlotWarningsWindow w(klot);
  ASSERT_TRUE(w.save(KlotWarningsWindow::settings()));
  // The installed desktop entry, but for the executable's path.
  const auto applications = w.dir() / "data" / "applications";
  std::filesystem::create_directories(applications);
  std::string entry =
      base::read_build_tree_file(test_support::source_dir() / "desktop" / "io.github.gustline.Gustline.desktop")
          .value();
  const auto exec = entry.find("Exec=gustline");
  ASSERT_NE(exec, std::string::npos);
  entry.replace(exec, 13, "Exec=" + gustline_exe().string());
  {
    std::ofstream(applications / "io.github.gustline.Gustline.desktop") << entry;
  }
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  const Reaper reaper{w.window.pid};
  // The product row at the pane's top-left names the moment.
  const std::array<int, 4> row{308, 0, 760, 48};
  const auto before = w.settled("xdg-before.png", row);
  ASSERT_TRUE(before) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);

  // xdg-open with the window's folders and hand-off port, as the desktop
  // session of that user would run it.
  const auto set = test_support::run_program(
      "/usr/bin/xdg-mime", {"default", "io.github.gustline.Gustline.desktop", "x-scheme-handler/gustline"},
      w.dir(), w.env);
  ASSERT_EQ(set.status, 0) << set.err;
  const auto opened =
      test_support::run_program("/usr/bin/xdg-open", {"gustline://goto/KLOT,-88.08,41.6,8,VEL"}, w.dir(), w.env);
  EXPECT_EQ(opened.status, 0) << opened.out << opened.err;
  // The window takes the link at its next poll, and says so.
  EXPECT_TRUE(test_support::wait_until(
      [&] { return slurp(w.window.err).find("a link arrived from another start: gustline://goto/KLOT") != std::string::npos; },
      60s, 100ms))
      << slurp(w.window.err);
  // The pane shows the link's velocity where it showed reflectivity, and
  // its product row names another moment.
  const auto ref = table_colours("REF"), vel = table_colours("VEL");
  const std::array<int, 4> around{340, 150, 940, 650};
  std::size_t vel_px = 0, ref_px = 0, named = 0;
  const auto after = screenshot_when(w.dir(), "xdg-after.png", [&](const gustline::RgbaImage& im) {
    vel_px = own_colours(im, vel, ref, around);
    ref_px = own_colours(im, ref, vel, around);
    named = screen_changed(*before, im, row[0], row[1], row[2], row[3]);
    return vel_px > 1000 && ref_px < vel_px / 4 && named > 20;
  });
  ASSERT_TRUE(after);
  EXPECT_GT(vel_px, 1000u) << "no velocity around the radar after the link";
  EXPECT_LT(ref_px, vel_px / 4) << "reflectivity still drawn after the link";
  EXPECT_GT(named, 20u) << "the product row did not change with the link's moment";

  // The close's save remembers the link's view as the last one.
  ASSERT_TRUE(ends_on_sigterm(w.window));
  const auto saved = desktop_saved(w.dir());
  ASSERT_TRUE(saved.last_view) << slurp(w.window.err);
  EXPECT_EQ(saved.last_view->site, "KLOT") << slurp(w.window.err);
  EXPECT_NEAR(saved.last_view->zoom, 8, 1e-6) << "the link's view is not the last one";
}

// A link that starts the program on a fresh profile shows its radar at
// once: the welcome does not cover it, and the linked site is the default
// the welcome would have asked for.
TEST(DesktopOnDisplay, ALinkOnAFreshProfileShowsItsRadarWithNoWelcomeOverIt) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  KlotWarningsWindow w(klot);
  ASSERT_FALSE(std::filesystem::exists(config_dir(w.dir()) / "settings.json"));
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  const Reaper reaper{w.window.pid};
  const auto shot = screenshot_when(w.dir(), "fresh-link.png", [&](const gustline::RgbaImage& im) {
    return w.scan_and_warnings(im);
  });
  ASSERT_TRUE(shot) << "the linked scan and its warnings never showed\n" << slurp(w.window.err);
  EXPECT_TRUE(w.scan_and_warnings(*shot)) << "a window covers the linked radar";
  ASSERT_TRUE(ends_on_sigterm(w.window));
  const auto saved = desktop_saved(w.dir());
  EXPECT_TRUE(saved.setup_done) << "the next start would open on the welcome";
  EXPECT_EQ(saved.default_site, "KLOT");
}

// A dock ties a window to its desktop entry by the window's class: both
// names of WM_CLASS, as xprop reads them off the real window, are the
// entry's StartupWMClass, case and all.
TEST(DesktopOnDisplay, TheWindowsClassIsTheDesktopEntrysStartupWMClass) {
  GUSTLINE_WINDOW_CASE();
  const std::string entry =
      base::read_build_tree_file(test_support::source_dir() / "desktop" / "io.github.gustline.Gustline.desktop")
          .value();
  const std::string key = "\nStartupWMClass=";
  const auto at = entry.find(key);
  ASSERT_NE(at, std::string::npos) << "the entry names no StartupWMClass";
  const std::string wm_class = entry.substr(at + key.size(), entry.find('\n', at + 1) - at - key.size());
  ASSERT_FALSE(wm_class.empty());

  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  std::string why;
  const Child window = open_window({}, window_env_without_basemap(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const auto id = shown_window(home.path(), {"--pid", std::to_string(window.pid)});
  ASSERT_TRUE(id) << "the window never showed";
  const auto prop = test_support::run_program("/usr/bin/xprop", {"-id", *id, "WM_CLASS"}, home.path());
  ASSERT_EQ(prop.status, 0) << "xprop is missing (scripts/setup installs it)\n" << prop.err;
  EXPECT_EQ(prop.out, "WM_CLASS(STRING) = \"" + wm_class + "\", \"" + wm_class + "\"\n");

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
