// The window's background work in the real window: a replayed loop whose
// downloads fill the blocking pool, after which a reload still reaches the
// loopback store; a reload while neighbour frames stall on silent
// connections; and the exit, timed, with a live stream asleep after its
// volume's last chunk and with downloads stalled.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/tests/window/klot_live.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(BackgroundXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("BackgroundOnDisplay");
}

// Volume keys of the archive bucket the store was asked for, without repeats.
std::set<std::string> background_downloaded(const test_support::ObjectStoreServer& store) {
  std::set<std::string> keys;
  const std::string root = "/" + kArchiveBucketName + "/";
  for (const auto& r : store.requests())
    if (r.path.starts_with(root) && r.path.size() > root.size() && !r.query_param("list-type"))
      keys.insert(r.path.substr(root.size()));
  return keys;
}

struct BackgroundLoop {
  test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
  std::vector<std::string> keys;
  test_support::TempDir home;
  Child window;
  std::string why;  // what kept the window from drawing

  // Six frames of the test day, ten minutes apart, the newest at 17:50,
  // each the volume at `volume_path`.
  explicit BackgroundLoop(const std::filesystem::path& volume_path) {
    const auto read = base::read_build_tree_file(volume_path);
    if (!read) ADD_FAILURE() << "cannot read " << volume_path;
    const std::string volume = read.value_or("");
    const auto day = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15};
    for (int i = 0; i < 6; ++i) {
      keys.push_back(fmt::format("2026/12/15/KLOT/KLOT20261215_17{}000_V06", i));
      store.put(kArchiveBucketName, keys.back(), volume,
                base::SysTime(day + 17h + std::chrono::minutes(10 * i)));
    }
  }
  std::map<std::string, std::string> env(const std::filesystem::path& home) {
    auto e = window_env_without_basemap(home);
    for (const auto& b : {kArchiveBucketName, kChunksBucketName})
      add_rewrite(e, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
    e["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
    return e;
  }
  ~BackgroundLoop() { const Reaper reaper{window.pid}; }
  // The window at KLOT in `home`, past the first-run guide, ended with the
  // case; false with `why` when it never drew.
  bool open() {
    write_settings_past_first_run(home.path());
    window = open_window({kKlotViewLink}, env(home.path()), home.path(), why);
    return window.pid != -1;
  }
};

// Waits for the newest frame (the first download, from the day's listing),
// then answers every later download `delay` late and presses R until the
// replay has asked for `frames` frames: R takes effect once the pane holds
// the frame list. False when that never came.
bool background_replay(BackgroundLoop& loop, std::chrono::milliseconds delay, std::size_t frames) {
  if (!test_support::wait_until([&] { return background_downloaded(loop.store).contains(loop.keys.back()); },
                                120s))
    return false;
  loop.store.set_download_delay(delay);
  return test_support::wait_until(
      [&] {
        (void)press_key(loop.home.path(), "r");
        return background_downloaded(loop.store).size() >= frames;
      },
      120s, 3s);
}

// R plays the loop from its first frame: the frame on screen and its
// neighbours download together, each answered late so they are in flight at
// once (four such downloads, each waiting on the pool for its own decode,
// had held every pool thread for good). Every frame is then asked for, and
// F5 lists the day again (the listing is kept 20 s, so F5 is pressed until a
// listing reaches the store).
TEST(BackgroundOnDisplay, ReplayFillsThePoolAndReloadStillListsTheDay) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  BackgroundLoop loop(volume_path);
  ASSERT_TRUE(loop.open()) << loop.why;

  ASSERT_TRUE(background_replay(loop, 3s, 2)) << window_test::slurp(loop.window.err);
  ASSERT_TRUE(test_support::wait_until(
      [&] { return background_downloaded(loop.store).size() == loop.keys.size(); }, 180s))
      << "frames asked for: " << background_downloaded(loop.store).size() << "\n"
      << window_test::slurp(loop.window.err);
  EXPECT_GE(loop.store.max_downloads_in_flight(), 2u) << "the replay's downloads did not overlap";

  const std::size_t listed = loop.store.list_count(kArchiveBucketName);
  const bool relisted = test_support::wait_until(
      [&] {
        (void)press_key(loop.home.path(), "F5");
        return loop.store.list_count(kArchiveBucketName) > listed;
      },
      90s, 2s);
  EXPECT_TRUE(relisted) << "F5 after the replay asked the store for nothing\n"
                        << window_test::slurp(loop.window.err);
}

// Neighbour frames stalled on connections that stay open and silent hold
// part of the pool only: F5 still lists the day (before, four stalled
// downloads held every pool thread and F5 waited behind them). Then SIGINT
// ends the window with the downloads still stalled.
TEST(BackgroundOnDisplay, StalledNeighbourFramesHoldNeitherReloadNorExit) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  BackgroundLoop loop(volume_path);
  ASSERT_TRUE(loop.open()) << loop.why;
  // From now on no download is answered within the case.
  ASSERT_TRUE(background_replay(loop, 1h, 4)) << window_test::slurp(loop.window.err);
  const std::size_t listed = loop.store.list_count(kArchiveBucketName);
  // Under the whole-request time-out of 60 s, which was all that once freed
  // a stalled download's thread.
  const bool relisted = test_support::wait_until(
      [&] {
        (void)press_key(loop.home.path(), "F5");
        return loop.store.list_count(kArchiveBucketName) > listed;
      },
      50s, 2s);
  EXPECT_TRUE(relisted) << "F5 asked the store for nothing while neighbour frames stalled\n"
                        << window_test::slurp(loop.window.err);

  const auto [status, took] = exit_timed(loop.window, SIGINT);
  EXPECT_EQ(status, 0) << window_test::slurp(loop.window.err);
  EXPECT_LT(took, 60s);
}

// The live stream joins the real chunks-KLOT volume, reaches its last chunk
// and sleeps between looks at the next volume, which never comes (a radar
// that stopped sending); SIGTERM then ends the window.
TEST(BackgroundOnDisplay, TheWindowExitsWithTheLiveStreamAsleep) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(chunks_dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  const auto volume = base::read_build_tree_file(volume_path);
  ASSERT_TRUE(volume);
  const auto live = real_chunks::load_real_live_volume(chunks_dir);
  ASSERT_TRUE(live);
  test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
  live->publish(store);
  put_archived_before_live(store, *live, *volume);

  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  for (const auto& b : {kArchiveBucketName, kChunksBucketName})
    add_rewrite(env, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
  env["GUSTLINE_TEST_NOW"] = base::format_rfc3339(live->uploaded.back() + 30s);
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  // The stream has walked past the volume's end once it looks at volume 43
  // after taking the last chunk (the start's search may look there first).
  ASSERT_TRUE(test_support::wait_until([&] { return looks_past_live(store, *live); }, 180s))
      << window_test::slurp(window.err);

  const auto [status, took] = exit_timed(window, SIGTERM);
  EXPECT_EQ(status, 0) << window_test::slurp(window.err);
  EXPECT_LT(took, 60s);
}

}  // namespace
