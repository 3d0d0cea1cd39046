// The files a start reads back from the user's folders, where the user or
// another program may have put something else: a named pipe in the place of
// each is passed over at once (a plain open would wait for a writer for
// ever), and the start goes on with the file's empty value.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "app/crash/crash_report.hpp"
#include "app/platform/folders.hpp"
#include "app/state/state_files.hpp"
#include "app/sync/cloud.hpp"
#include "app/sync/settings_sync.hpp"
#include "dezova/feeds/alerts/snapshot.hpp"
#include "test-support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;

struct PlacedFileCase {
  std::string name;
  std::function<fs::path()> where;
  // Reads the file as the start does; true when it gave the empty value.
  std::function<bool()> read;
};

fs::path placed_config(const char* name) {
  return *gustline::app_dir("config") / name;
}

TEST(PlacedFiles, APipeInThePlaceOfAStateFileIsPassedOver) {
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const PlacedFileCase cases[] = {
      {"google-tokens.json (sign-in)", [] { return placed_config("google-tokens.json"); },
       [] { return !gustline::load_google_tokens(*gustline::app_dir("config")); }},
      {"google-tokens.json (start)", [] { return placed_config("google-tokens.json"); },
       [] { return !gustline::load_google_tokens(); }},
      {"sync-state.json (sync)", [] { return placed_config("sync-state.json"); },
       [] { return gustline::load_sync_state(*gustline::app_dir("config")).remote_modified.empty(); }},
      {"sync-state.json (start)", [] { return placed_config("sync-state.json"); },
       [] { return gustline::load_sync_state().remote_modified.empty(); }},
      {"imgui.ini", [] { return placed_config("imgui.ini"); }, [] { return !gustline::read_ui_memory(); }},
      {"last-panic.txt", [] { return *gustline::last_panic_path(); },
       [] { return !gustline::read_last_panic_report(); }},
      {"alerts-last.json", [] { return *gustline::app_dir("cache") / dezova::kAlertSnapshotName; },
       [&] { return dezova::read_alert_snapshot(*gustline::app_dir("cache"), now).empty(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempHome home;
    const fs::path pipe = c.where();
    fs::create_directories(pipe.parent_path());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, c.read);
    if (read.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::ofstream(pipe) << "";  // a writer lets the stuck reader go, so the test ends
      read.wait();
      ADD_FAILURE() << "the read waited on the pipe";
      continue;
    }
    EXPECT_TRUE(read.get());
  }
}

}  // namespace
