// What the real window says when something went wrong, read from its drawn
// items and its screen. A placefile added in the Placefile Manager whose
// server refuses the connection: its row says "failed" in light red with the
// reason, and it is asked again on its back-off, each wait twice the last.
// A crash report left by the last run: the notice says its line, "Copy
// report" puts the report on the desktop clipboard and "Open an issue" hands
// the tracker's new-issue page to the desktop opener.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "app/ui/crash_notice/crash_notice_apply.hpp"
#include "app/ui/crash_notice/crash_notice_body.hpp"
#include "app/ui/placefile_manager/placefile_manager_body.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ChromeFailuresXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("ChromeFailuresOnDisplay");
}

// Set up (no first-run guide), no starter workspaces, F6 opening the
// Placefile Manager.
void chrome_failures_settings(const std::filesystem::path& home) {
  gustline::Settings settings = gustline::default_settings();
  settings.seeded_workspaces = true;
  settings.setup_done = true;
  gustline::Binding b;
  b.shortcut.logical_key = gustline::LogicalKey::F6;
  b.action = gustline::binding_action::Palette{
      gustline::palette_action::OpenWindow{gustline::WindowKind::Placefiles}};
  settings.keybinds = {b};
  std::filesystem::create_directories(config_dir(home));
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home), settings));
}

// The waits the window's log gives for `key`'s next tries, in order, from
// its "failed: …; asking again in N s" and "failed again (K in a row);
// asking again in N s" lines.
std::vector<int> chrome_failures_waits(const std::string& log, const std::string& key) {
  std::vector<int> waits;
  const std::regex wait(" asking again in ([0-9]+) s");
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(key + " failed") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(line, m, wait)) waits.push_back(std::stoi(m[1].str()));
  }
  return waits;
}

TEST(ChromeFailuresOnDisplay, ARefusedPlacefileSaysFailedInItsRowAndIsAskedAgain) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  chrome_failures_settings(home.path());
  // Bound and never listening: every connection to it is refused.
  const test_support::ReservedPort refused;
  const std::string url = "http://127.0.0.1:" + refused.text() + "/storms.txt";
  const test_support::FixtureServer services;
  auto env = window_env_served(home.path(), services);
  const auto drawn = home.path() / "drawn-items.txt";
  env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
  // The back-off's repeated failures are told at debug.
  env["GUSTLINE_LOG"] = "info,gustline::app=debug";
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.3,35.3,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto manager_item = [&](std::string_view label) {
    return find_drawn(drawn_items(drawn), gustline::kPlacefileManagerTitle, label);
  };
  std::optional<DrawnItem> field;
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        if ((field = manager_item("##new placefile url"))) return true;
        press_key(home.path(), "F6");
        return test_support::wait_until([&] { return (field = manager_item("##new placefile url")).has_value(); },
                                        5s);
      },
      90s))
      << "F6 opened no Placefile Manager\n" << slurp(window.err);
  // Where the drawer ends its slide.
  field = settled_drawn(drawn, gustline::kPlacefileManagerTitle, "##new placefile url");
  ASSERT_TRUE(field) << "the Placefile Manager never stood still";
  ASSERT_TRUE(click_at(home.path(), field->mid_x(), field->mid_y()));
  ASSERT_TRUE(type_text(home.path(), url));

  // Add is clicked until the row comes (a click a loaded machine drew no
  // frame for is lost).
  std::chrono::steady_clock::time_point added;
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        if (manager_item("status: ")) return true;
        const auto add = manager_item("Add##placefile");
        if (!add) return false;
        added = std::chrono::steady_clock::now();
        click_at(home.path(), add->mid_x(), add->mid_y());
        return test_support::wait_until([&] { return manager_item("status: ").has_value(); }, 10s);
      },
      90s))
      << "Add gave no placefile row\n" << slurp(window.err);

  std::optional<DrawnItem> status, reason;
  const bool failed = test_support::wait_until(
      [&] {
        status = manager_item("status: ");
        reason = manager_item("error: ");
        return status && status->label == "status: failed" && reason;
      },
      60s, 100ms);
  const auto seen = std::chrono::steady_clock::now();
  ASSERT_TRUE(failed) << "the row says \"" << (status ? status->label : std::string("nothing")) << "\"\n"
                      << slurp(window.err);
  std::cout << "the row said failed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(seen - added).count()
            << " ms after the click on Add\n";
  EXPECT_GT(reason->label.size(), std::string("error: ").size()) << "no reason beside the failure";
  EXPECT_EQ(reason->label.find("loading"), std::string::npos) << reason->label;
  EXPECT_EQ(reason->label, "error: the service could not be reached") << "in the user's words";

  // "failed" and its reason in light red (230, 130, 130) where the row drew them.
  const auto light_red = [](const gustline::RgbaImage& im, const DrawnItem& at) {
    return count_colour(im, 230, 130, 130, 24, at.min_x, at.min_y, at.max_x + 1, at.max_y + 1);
  };
  const auto shot = screenshot_when(home.path(), "placefile-failed.png", [&](const gustline::RgbaImage& im) {
    return light_red(im, *status) >= 10 && light_red(im, *reason) >= 20;
  });
  ASSERT_TRUE(shot);
  EXPECT_GE(light_red(*shot, *status), 10u) << "\"failed\" is not in light red";
  EXPECT_GE(light_red(*shot, *reason), 20u) << "the reason is not in light red: " << reason->label;

  // Asked again and again: the second and third failures come, each wait
  // (with its up to a quarter's jitter, rounded) twice the last.
  const std::string key = "placefile/" + url;
  std::vector<int> waits;
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        waits = chrome_failures_waits(slurp(window.err), key);
        return waits.size() >= 3;
      },
      90s))
      << "asked " << waits.size() << " times\n" << slurp(window.err);
  const std::vector<std::pair<int, int>> plain{{2, 3}, {4, 5}, {8, 10}};
  for (std::size_t i = 0; i < std::min(waits.size(), plain.size()); ++i) {
    EXPECT_GE(waits[i], plain[i].first) << "wait " << i + 1;
    EXPECT_LE(waits[i], plain[i].second) << "wait " << i + 1;
  }
  EXPECT_EQ(manager_item("status: ")->label, "status: failed") << "the row forgot its failure between tries";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

TEST(ChromeFailuresOnDisplay, TheCrashNoticeCopiesItsReportAndOpensAnIssue) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  chrome_failures_settings(home.path());
  // The report as the crash hook writes it, lines and all.
  const std::string report =
      "Gustline 0.12.0-beta.1 on linux\n2026-12-15 10:00:00Z\n\n"
      "panic: index out of range in the sweep cache\nat app/pane/pane_scan.cpp:214:9\n\n"
      "   0: gustline::pane_scan_sweep\n   1: gustline::run_frame\n";
  std::ofstream(config_dir(home.path()) / "last-panic.txt", std::ios::binary) << report;
  // The desktop opener played by a script that notes what it was handed.
  test_support::TempDir bin;
  const auto opened = bin.path() / "opened.txt";
  std::ofstream(bin.path() / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
  std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
  const test_support::FixtureServer services;
  auto env = window_env_served(home.path(), services);
  env["PATH"] = bin.path().string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  const auto drawn = home.path() / "drawn-items.txt";
  env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.3,35.3,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto notice_item = [&](std::string_view label) {
    return find_drawn(drawn_items(drawn), gustline::kCrashNoticeTitle, label);
  };
  std::optional<DrawnItem> line, copy, issue;
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        line = notice_item(gustline::kCrashNoticeLine);
        copy = notice_item("Copy report");
        issue = notice_item("Open an issue");
        return line && copy && issue;
      },
      90s))
      << "the crash notice never showed its line and both buttons\n" << slurp(drawn) << slurp(window.err);
  EXPECT_EQ(line->label, gustline::kCrashNoticeLine);
  EXPECT_TRUE(notice_item("report")) << "the report is no text box";
  for (const DrawnItem* item : {&*line, &*copy, &*issue}) {
    EXPECT_GE(item->min_x, 0) << item->label;
    EXPECT_LE(item->max_x, kScreenW) << item->label;
    EXPECT_LE(item->max_y, kScreenH) << item->label;
  }

  // A click a loaded machine drew no frame for is lost: clicked again only
  // after a long look at the clipboard.
  std::optional<std::string> clipped;
  for (int attempt = 0; attempt < 4 && clipped != report; ++attempt) {
    ASSERT_TRUE(click_at(home.path(), copy->mid_x(), copy->mid_y()));
    test_support::wait_until(
        [&] {
          clipped = clipboard_text(home.path());
          return clipped == report;
        },
        20s, 250ms);
  }
  EXPECT_EQ(clipped, report) << "the clipboard holds something else";
  EXPECT_TRUE(notice_item("Copy report")) << "copying closed the notice";

  std::string handed;
  for (int attempt = 0; attempt < 4 && handed.empty(); ++attempt) {
    ASSERT_TRUE(click_at(home.path(), issue->mid_x(), issue->mid_y()));
    test_support::wait_until(
        [&] {
          handed = slurp(opened);
          return !handed.empty();
        },
        20s, 250ms);
  }
  EXPECT_EQ(handed, gustline::crash_issue_address()) << slurp(window.err);

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
