// The window as a desktop program: the zoom keys change the interface's
// scale and Ctrl+Q ends the program and saves, even with close-to-tray on
// (where a close only minimises); and a gustline:// link opened with
// xdg-open, through the desktop entry the install puts in place, reaches the
// running window.

#include <signal.h>

#include <gtest/gtest.h>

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
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  // The installed desktop entry, but for the executable's path.
  const auto applications = home.path() / "data" / "applications";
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
  const Child window = open_window({}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // xdg-open with the window's folders and hand-off port, as the desktop
  // session of that user would run it.
  const auto set = test_support::run_program(
      "/usr/bin/xdg-mime", {"default", "io.github.gustline.Gustline.desktop", "x-scheme-handler/gustline"},
      home.path(), env);
  ASSERT_EQ(set.status, 0) << set.err;
  const auto opened =
      test_support::run_program("/usr/bin/xdg-open", {"gustline://goto/KLOT,-88.08,41.6,7"}, home.path(), env);
  EXPECT_EQ(opened.status, 0) << opened.out << opened.err;
  // The window takes the link at its next poll, and says so; its pane then
  // stands at KLOT, which the close's save remembers as the last view.
  EXPECT_TRUE(test_support::wait_until(
      [&] { return slurp(window.err).find("a link arrived from another start: gustline://goto/KLOT") != std::string::npos; },
      60s, 100ms))
      << slurp(window.err);
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  ASSERT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  const auto saved = desktop_saved(home.path());
  ASSERT_TRUE(saved.last_view) << slurp(window.err);
  EXPECT_EQ(saved.last_view->site, "KLOT") << slurp(window.err);
}

}  // namespace
