// How often the real window asks the radar buckets, counted at the loopback
// store: a volume on screen that keeps failing, whichever way it fails, is
// asked no more often than the back-off schedule allows over the time the
// window ran, and its failure is logged once with the next try; a good
// volume is downloaded once, and F5 over it lists the day again without
// downloading it; a live stream's start lists the chunk ring a bounded
// number of times before it takes its first chunk.
// The window runs on the real clock (set to the test day): each count is
// held to the schedule's count over the span it was taken in, which a slow
// machine only makes longer.

#include <signal.h>

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/fetch_backoff.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/aws/realtime/chunks.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;
using test_support::FixtureResponse;

TEST(FetchCountsXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("FetchCountsOnDisplay");
}

const std::string kCountsArchive(radar_archive::kArchiveBucket);
const std::string kCountsChunks(radar_archive::kChunksBucket);
constexpr const char* kCountsVolume = "KLOT20220317_000842_V06";
constexpr const char* kCountsVolumeKey = "2022/03/17/KLOT/KLOT20220317_000842_V06";
constexpr const char* kCountsDayPrefix = "2022/03/17/KLOT";

// The window of `home` with both radar buckets on `store`, its clock at `now`.
std::map<std::string, std::string> counts_window_env(const std::filesystem::path& home,
                                                     test_support::ObjectStoreServer& store, const std::string& now) {
  auto env = window_env_without_basemap(home);
  for (const auto& b : {kCountsArchive, kCountsChunks})
    add_rewrite(env, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
  env["GUSTLINE_TEST_NOW"] = now;
  return env;
}

// Lines of the window's log that hold every one of `parts`.
std::size_t counts_log_lines(const std::string& log, std::initializer_list<std::string_view> parts) {
  std::size_t n = 0, at = 0;
  while (at < log.size()) {
    const auto end = std::min(log.find('\n', at), log.size());
    const std::string_view line(log.data() + at, end - at);
    bool all = true;
    for (const auto p : parts) all = all && line.find(p) != std::string_view::npos;
    n += all;
    at = end + 1;
  }
  return n;
}

struct FailingVolume {
  const char* what;
  FixtureResponse answer;
};

// An archive frame on screen whose volume is listed but fails to download:
// the window asks for it again only on the back-off schedule, however often
// it draws, and says once that it failed and when it asks again.
TEST(FetchCountsOnDisplay, AFailingVolumeOnScreenIsAskedOnlyOnTheBackOffSchedule) {
  GUSTLINE_WINDOW_CASE();
  FixtureResponse stall{200, {}, "AR2V0006."};
  stall.stall = true;  // held open and silent after its first bytes
  const FailingVolume cases[] = {
      {"HTTP 500", FixtureResponse{500, {}, "<Error><Code>InternalError</Code></Error>"}},
      {"an HTML page at 200",
       FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html><body>Busy</body></html>"}},
      {"a cut body", FixtureResponse{200, {}, "AR2V0006." + std::string(2000, 'x'), {}, {}, false, {}, 100000}},
      {"a stalled body", stall},
  };
  // The tries a failing key may have had within a span of its first.
  const auto bound = [](std::chrono::steady_clock::duration span) {
    return base::backoff_tries_within(base::BackoffSchedule{},
                                      std::chrono::ceil<std::chrono::milliseconds>(span));
  };
  // Past the schedule's fourth try (14 s after the first): a window that
  // asks at every frame has passed it at once.
  constexpr std::size_t kTries = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ObjectStoreServer store{{kCountsArchive, kCountsChunks}};
    store.put(kCountsArchive, kCountsVolumeKey, "listed", *base::parse_rfc3339("2022-03-17T00:08:50Z"));
    const FixtureResponse answer = c.answer;
    store.server().route("GET", "/" + kCountsArchive + "/" + kCountsVolumeKey,
                         [answer](const auto&) { return answer; });
    test_support::TempDir home;
    write_settings_past_first_run(home.path());
    // Two days on: the archive day is listed once and holds still.
    auto env = counts_window_env(home.path(), store, "2022-03-19T12:00:00Z");
    env["GUSTLINE_TEST_STALL_MS"] = "1000";
    const auto started = std::chrono::steady_clock::now();
    std::string why;
    const Child window =
        open_window({"gustline://goto/KLOT,-88.08,41.6,7,2022-03-17T00:08:42Z"}, env, home.path(), why);
    ASSERT_NE(window.pid, -1) << why;
    const Reaper reaper{window.pid};

    const bool asked = test_support::wait_until(
        [&] { return store.get_count(kCountsArchive, kCountsVolumeKey) >= kTries; }, 180s, 10ms);
    // The count first, then its span: the count cannot hold a try made after the span.
    const std::size_t gets = store.get_count(kCountsArchive, kCountsVolumeKey);
    const auto span = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(asked) << "the window stopped asking for a failing volume\n" << slurp(window.err);
    std::cout << "[counts] window, " << c.what << ": " << gets << " GETs of the volume on screen in "
              << std::chrono::duration_cast<std::chrono::seconds>(span).count() << " s (bound " << bound(span)
              << ")\n";
    EXPECT_LE(gets, bound(span)) << "asked more often than the back-off allows";

    // Logged with its next try once, not at each try.
    ASSERT_TRUE(test_support::wait_until(
        [&] { return counts_log_lines(slurp(window.err), {kCountsVolume, "failed: ", "asking again in"}) > 0; },
        60s, 50ms))
        << slurp(window.err);
    const std::string err = slurp(window.err);
    EXPECT_EQ(counts_log_lines(err, {kCountsVolume, "failed: ", "asking again in"}), 1u) << err;

    ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  }
}

// A live pane over a good volume downloads it once; F5 over it lists the
// day afresh, and the newest-volume poll that follows finds the pane holds
// it and downloads nothing.
TEST(FetchCountsOnDisplay, AVolumeOnScreenIsDownloadedOnceAndF5OnlyListsTheDayAgain) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  const auto bytes = base::read_build_tree_file(volume);
  ASSERT_TRUE(bytes);
  test_support::ObjectStoreServer store{{kCountsArchive, kCountsChunks}};
  store.put(kCountsArchive, kCountsVolumeKey, *bytes, *base::parse_rfc3339("2022-03-17T00:08:50Z"));
  test_support::TempDir home;
  // The longest poll the settings allow: no poll of its own comes between
  // the counts and F5.
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.poll_interval_secs = 600;
  std::filesystem::create_directories(config_dir(home.path()));
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = counts_window_env(home.path(), store, "2022-03-17T00:12:00Z");
  env["GUSTLINE_LOG"] = "info,gustline::app=debug";
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(move_pointer(home.path(), 5, 795));

  // The volume on screen: the colour bar shows the reflectivity colours.
  const gustline::ColorTable& ref = gustline::builtin_color_tables()[0].table;
  const auto bar_shown = [&](const gustline::RgbaImage& im) {
    const auto rows = colour_bar_rows_matching(im, ref);
    return std::ranges::all_of(rows, [](int n) { return n > 60; });
  };
  const auto shown = screenshot_when(home.path(), "counts-shown.png", bar_shown, 180s);
  ASSERT_TRUE(shown && bar_shown(*shown)) << "the volume never reached the screen\n" << slurp(window.err);
  const std::size_t first_gets = store.get_count(kCountsArchive, kCountsVolumeKey);
  std::cout << "[counts] window, a good volume: " << first_gets << " GETs, "
            << store.list_count(kCountsArchive, kCountsDayPrefix) << " listings of its day\n";
  EXPECT_EQ(first_gets, 1u) << "a good volume is downloaded once";

  const auto unchanged = [&] {
    return counts_log_lines(slurp(window.err), {"newest volume of KLOT unchanged"});
  };
  const std::size_t unchanged_before = unchanged();
  store.server().clear_requests();
  ASSERT_TRUE(press_key(home.path(), "F5"));
  ASSERT_TRUE(test_support::wait_until([&] { return unchanged() > unchanged_before; }, 120s, 50ms))
      << "no newest-volume poll answered after F5\n"
      << slurp(window.err);
  const std::size_t listings = store.list_count(kCountsArchive, kCountsDayPrefix);
  const std::size_t gets = store.get_count(kCountsArchive, kCountsVolumeKey);
  std::cout << "[counts] window, F5 over it: " << listings << " listings of its day, " << gets << " GETs\n";
  EXPECT_EQ(listings, 1u) << "F5 lists the day once, afresh";
  EXPECT_EQ(gets, 0u) << "F5 downloaded the volume on screen again";
  const auto after = screenshot_when(home.path(), "counts-after-f5.png", bar_shown, 60s);
  EXPECT_TRUE(after && bar_shown(*after)) << "the volume left the screen";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// A live stream over the newest volume finds the folder being written near
// the end of the ring with a bounded number of listings before it takes its
// first chunk.
TEST(FetchCountsOnDisplay, ALiveStartListsTheRingABoundedNumberOfTimesBeforeItsFirstChunk) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(chunks_dir, "level2/chunks-KLOT");
  test_support::ObjectStoreServer store{{kCountsArchive, kCountsChunks}};
  const auto live = real_chunks::load_real_live_volume(chunks_dir);
  const auto volume = base::read_build_tree_file(volume_path);
  ASSERT_TRUE(live && volume);
  // The volume being written in the ring's second-last folder, three older
  // ones before it, five minutes apart, each with its start chunk only.
  constexpr std::uint64_t kWritten = 998;
  for (std::uint64_t v = kWritten - 3; v < kWritten; ++v) {
    const auto older = live->volume_start - std::chrono::minutes(5 * (kWritten - v));
    store.put(kCountsChunks, fmt::format("KLOT/{}/{:%Y%m%d-%H%M%S}-001-S", v, older), live->bodies[0],
              base::SysTime(older) + 1s);
  }
  for (std::size_t k = 0; k < live->names.size(); ++k)
    store.put(kCountsChunks, fmt::format("KLOT/{}/{}", kWritten, live->names[k]), live->bodies[k],
              live->uploaded[k]);
  const auto newest = live->volume_start - std::chrono::minutes(6);
  const std::string key = fmt::format("KLOT{:%Y%m%d_%H%M%S}_V06", newest);
  store.put(kCountsArchive, fmt::format("{:%Y/%m/%d}/KLOT/{}", newest, key), *volume, base::SysTime(newest));

  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = counts_window_env(home.path(), store, base::format_rfc3339(live->uploaded.back() + 30s));
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const std::string chunks_root = "/" + kCountsChunks + "/";
  // The listings of the chunk ring before its first download, none when
  // nothing was downloaded from it yet.
  const auto listings_before_first_chunk = [&]() -> std::optional<std::size_t> {
    std::size_t listings = 0;
    for (const auto& r : store.requests()) {
      if (!r.path.starts_with(chunks_root)) continue;
      if (r.method == "GET" && r.path.size() > chunks_root.size()) return listings;
      listings += r.path == chunks_root;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(test_support::wait_until([&] { return listings_before_first_chunk().has_value(); }, 180s, 50ms))
      << "the live stream never took a chunk\n"
      << slurp(window.err);
  const std::size_t listings = *listings_before_first_chunk();
  std::cout << "[counts] window, live start near the ring's end: " << listings
            << " listings before the first chunk (bound " << radar_archive::kMostLiveStartListings << ")\n";
  EXPECT_GE(listings, 1u);
  EXPECT_LE(listings, radar_archive::kMostLiveStartListings);

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
