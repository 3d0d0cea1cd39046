// The window's fetches, counted: over a minute of virtual time a radar
// object or listing of a loopback bucket that keeps failing is asked no more
// often than the back-off schedule allows, whatever way it fails, and so is
// a layer feed; a volume the pane holds is not downloaded again when the
// user reloads.
// Each frame runs once every fetch the frame before started has answered,
// so the counts do not depend on how fast the machine is.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>

#include "app/frame/action_host.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/pane_data.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tests/test_record.hpp"
#include "base/fetch_backoff.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
using test_support::FixtureResponse;

const std::string kCountsBucket(radar_archive::kArchiveBucket);
const std::string kCountsChunks(radar_archive::kChunksBucket);
constexpr sys_days kCountsDay = 2022y / March / 17;
constexpr milliseconds kFrameStep = 250ms;

// The object's key in the bucket, and its path on the loopback store.
std::string counts_object_key(std::string_view key) {
  return fmt::format("{:%Y/%m/%d}/{}/{}", kCountsDay, key.substr(0, 4), key);
}
std::string counts_object_path(std::string_view key) {
  return fmt::format("/{}/{}", kCountsBucket, counts_object_key(key));
}

class RadarFetchCounts : public ::testing::Test {
 protected:
  RadarFetchCounts() {
    base::set_clock(wall);
    app.clock = wall.get();
    // No live stream here: its chunk listings are another part's count.
    app.live_stream_started = now + 1000h;
    for (const auto day : {kCountsDay, kCountsDay - days(1)}) dezova::level2::forget_archive_day("KLOT", day);
  }
  ~RadarFetchCounts() override {
    base::set_clock(std::make_shared<base::SystemClock>());
    // The listing memory is the process's: days listed on this case's clock
    // must not pass for fresh on another's.
    for (const char* site : {"KLOT", "KTLX"})
      for (auto day = kCountsDay - days(1); day <= kCountsDay + days(2); day += days(1))
        dezova::level2::forget_archive_day(site, day);
  }

  void put(std::string_view key, std::string body) {
    store.put(kCountsBucket, counts_object_key(key), std::move(body),
              base::SysTime(kCountsDay));
  }
  void fail(std::string_view key, FixtureResponse answer) {
    put(key, "listed");
    store.server().route("GET", counts_object_path(key), [answer](const auto&) { return answer; });
  }
  Pane& pane() { return app.panes[0]; }
  // The pane comes to KLOT afresh, following live or on the archive day
  // (then a past day: one listing holds it), its requests counted from here.
  void come_to_klot(bool live) {
    // The process's listing memory may hold the day from an earlier case.
    dezova::level2::forget_archive_day("KLOT", kCountsDay);
    store.server().clear_requests();
    pane().site = "KLOT";
    pane().task_site.reset();
    pane().live = live;
    if (!live) {
      pane().selected_day = kCountsDay;
      wall->set(base::SysTime(kCountsDay) + 48h);
    }
  }
  // Away to another site: nothing of the case before is held or waited for.
  void leave_klot() {
    pane().site = "KTLX";
    start_pane_data_tasks(app, 0, now, host);
    ASSERT_TRUE(test_support::wait_until([&] { return settled(); }, 120s, 1ms));
    app.radar_backoff.forget_if([](std::string_view) { return true; });
    app.volume_cache = LruMap<std::string, radar_archive::SharedScan>{kVolumeCacheEntries};
  }
  // Every fetch the frames started has answered and its job has returned
  // (a lane drops a request whose key is still running).
  bool settled() {
    drain_radar_messages(app, app, app, now);
    const auto idle = [](const std::unique_ptr<base::BlockingLane>& lane) { return !lane || lane->pending() == 0; };
    return !pane().loading && !pane().frame_list_loading && app.prefetching.empty() && idle(app.volume_lane) &&
           idle(app.prefetch_lane);
  }
  // Frames every quarter second of virtual time for `span`.
  void run_for(milliseconds span) {
    for (auto t = 0ms; t < span; t += kFrameStep) {
      start_pane_data_tasks(app, 0, now, host);
      ASSERT_TRUE(test_support::wait_until([&] { return settled(); }, 120s, 1ms)) << "a fetch never answered";
      now += kFrameStep;
      wall->advance(kFrameStep);
    }
  }
  std::size_t gets(std::string_view key) const { return store.get_count(kCountsBucket, counts_object_key(key)); }
  std::size_t day_listings() const {
    return store.list_count(kCountsBucket, fmt::format("{:%Y/%m/%d}/KLOT", kCountsDay));
  }

  test_support::TempHome home;
  std::shared_ptr<base::VirtualClock> wall = std::make_shared<base::VirtualClock>(base::SysTime(kCountsDay) + 12h);
  TestRecord app{{.panes = {"KLOT"}, .runtime = RuntimeThreads{2, kWindowBlockingThreads}}};
  // After the record, so it goes first and no download outlives it.
  test_support::ObjectStoreServer store{{kCountsBucket, kCountsChunks}};
  FrameActionHost host{app};
  Instant now = Instant{} + 1000h;
};

struct FailingObject {
  const char* what;
  FixtureResponse answer;
};

const FailingObject kFailingObjects[] = {
    {"HTTP 500", FixtureResponse{500, {}, "<Error><Code>InternalError</Code></Error>"}},
    {"an HTML page at 200", FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html><body>Busy</body></html>"}},
    {"a cut body", FixtureResponse{200, {}, "AR2V0006." + std::string(2000, 'x'), {}, {}, false, {}, 100000}},
    {"an endless body announcing 10 GB",
     FixtureResponse{200, {{"Content-Length", "10737418240"}}, "AR2V0006.", {}, {}, false, std::string(4096, 'x')}},
};

// The frame on screen of an archive day and the neighbour fetched ahead of
// it: each failing object is asked at most as often as the schedule allows.
TEST_F(RadarFetchCounts, AFailingArchiveVolumeIsAskedOnlyOnTheBackOffSchedule) {
  const std::string shown = "KLOT20220317_000842_V06", ahead = "KLOT20220317_001500_V06";
  const auto bound = base::backoff_tries_within(app.radar_backoff.schedule(), 60s);
  // A minute of frames on an archive day whose two volumes fail.
  const auto minute = [&](const FailingObject& c) {
    fail(shown, c.answer);
    fail(ahead, c.answer);
    come_to_klot(false);
    run_for(60s);
    std::cout << "[counts] " << c.what << ": " << gets(shown) << " GETs of the frame on screen, " << gets(ahead)
              << " of the one ahead, in 60 s (bound " << bound << ")\n";
  };

  // First with no wait between tries, as every failure was asked again at
  // the next frame before: the count the bound guards against.
  const base::FetchBackoff policy = app.radar_backoff;
  app.radar_backoff = base::FetchBackoff("gustline::app", {.first = 0ms, .cap = 0ms, .jitter = 0});
  std::cout << "[counts] without back-off:\n";
  minute(kFailingObjects[0]);
  EXPECT_GT(gets(shown), 10 * bound) << "the harness would not see a path that retries at every frame";
  leave_klot();
  app.radar_backoff = policy;

  for (const auto& c : kFailingObjects) {
    SCOPED_TRACE(c.what);
    minute(c);
    EXPECT_GE(gets(shown), 1u);
    EXPECT_LE(gets(shown), bound);
    EXPECT_LE(gets(ahead), bound);
    ASSERT_TRUE(pane().next_try);
    EXPECT_GT(*pane().next_try, wall->now() - kFrameStep) << "the pane says when it asks again";
    leave_klot();
  }
}

// A live pane whose newest volume fails: the poll and its fall-back are
// held to the schedule too; and a day listing that fails is asked again on
// the same schedule.
TEST_F(RadarFetchCounts, AFailingNewestVolumeAndAFailingListingAreAskedOnlyOnTheBackOffSchedule) {
  const std::string older = "KLOT20220317_000842_V06", newest = "KLOT20220317_001500_V06";
  const auto bound = base::backoff_tries_within(app.radar_backoff.schedule(), 60s);
  app.settings.poll_interval_secs = 1;  // the shortest poll the settings allow; the back-off holds it
  for (const auto& c : kFailingObjects) {
    SCOPED_TRACE(c.what);
    fail(older, c.answer);
    fail(newest, c.answer);
    come_to_klot(true);
    run_for(60s);
    std::cout << "[counts] live, " << c.what << ": " << gets(newest) << " GETs of the newest volume, "
              << gets(older) << " of its fall-back, in 60 s (bound " << bound << ")\n";
    EXPECT_GE(gets(newest), 1u);
    EXPECT_LE(gets(newest), bound);
    EXPECT_LE(gets(older), bound);
    ASSERT_TRUE(pane().next_try);
    leave_klot();
  }

  store.fail_listings(503);
  come_to_klot(false);
  run_for(60s);
  std::cout << "[counts] failing listing: " << day_listings() << " listings in 60 s (bound " << bound << ")\n";
  EXPECT_GE(day_listings(), 1u);
  EXPECT_LE(day_listings(), bound);
}

// F5 on a live pane that holds the newest volume: the day is listed once,
// afresh, and nothing is downloaded; the polls after it ask the listing only.
TEST_F(RadarFetchCounts, AReloadOfAHeldVolumeListsOnceAndDownloadsNothing) {
  const auto real = test_support::shared_data("level2/KLOT20220317_000842_V06");
  if (!real) GTEST_SKIP() << "the shared Level II sample is not here";
  const std::string key = "KLOT20220317_000842_V06";
  put(key, test_support::slurp(*real));
  wall->set(base::SysTime(kCountsDay) + 1h);
  pane().live = true;
  pane().selected_day = kCountsDay;
  run_for(2s);
  ASSERT_TRUE(pane().scan);
  ASSERT_EQ(pane().scan->name, key);
  ASSERT_EQ(gets(key), 1u);

  store.server().clear_requests();
  reload_active_pane(app, host);
  run_for(2s);
  std::cout << "[counts] F5 on a held volume: " << day_listings() << " listings, " << gets(key) << " GETs\n";
  EXPECT_EQ(day_listings(), 1u);
  EXPECT_EQ(gets(key), 0u);
  EXPECT_EQ(pane().scan->name, key);

  // The polls that follow list the day (its memory lasts 20 s) and fetch nothing.
  app.settings.poll_interval_secs = 30;
  store.server().clear_requests();
  run_for(65s);
  std::cout << "[counts] 65 s of polls after it: " << day_listings() << " listings, " << gets(key) << " GETs\n";
  EXPECT_GE(day_listings(), 1u);
  EXPECT_EQ(gets(key), 0u);
}

// A live pane coming to a site starts its frame list and its first poll of
// the newest volume in one frame: both need the day's listing, which is
// asked once, however long the store takes to answer it.
TEST_F(RadarFetchCounts, ALivePaneListsItsDayOnceAtStart) {
  const std::string key = "KLOT20220317_000842_V06";
  put(key, "listed");
  store.set_listing_delay(1s);
  come_to_klot(true);
  pane().selected_day = kCountsDay;  // today on the case's clock
  // Short of the failed download's first back-off: no second try of it.
  run_for(1500ms);
  std::cout << "[counts] a live pane's start: " << day_listings() << " listings of its day\n";
  EXPECT_EQ(day_listings(), 1u);
  EXPECT_TRUE(pane().frame_list_for) << "the frame list has answered";
  EXPECT_EQ(gets(key), 1u) << "the poll took its newest volume from that listing";
  store.set_listing_delay(0ms);
}

// A layer feed whose fetch keeps failing is started no more often than the
// schedule allows, even by a start rule that asks for it at every frame; its
// answer ends the wait at once, and a user's own request is never held back.
TEST(LayerFetchCounts, AFailingLayerIsStartedOnlyOnTheBackOffSchedule) {
  TestRecord app({.panes = {"KLOT"}});
  std::vector<LayerTicket> started;
  app.layer_task_hook = [&](LayerRequest, LayerTicket ticket) { started.push_back(std::move(ticket)); };
  const auto fail_all = [&] {
    for (auto& t : started)
      if (!t.cell->ended.load()) {
        t.fail("HTTP status server error (500 Internal Server Error)");
        t.end();
      }
  };
  Instant now = Instant{} + 1000h;
  for (auto t = 0ms; t < 60s; t += kFrameStep, now += kFrameStep) {
    if (started.empty() || started.back().cell->ended.load())
      spawn_app_task({app, app, app}, layer_request::Spotters{}, now);
    fail_all();
  }
  const auto bound = base::backoff_tries_within(app.layer_requests.backoff().schedule(), 60s);
  std::cout << "[counts] failing layer feed: " << started.size() << " starts in 60 s (bound " << bound << ")\n";
  EXPECT_GE(started.size(), 2u);
  EXPECT_LE(started.size(), bound);

  const std::size_t before = started.size();
  spawn_app_task({app, app, app}, layer_request::Spotters{});  // the user's own
  ASSERT_EQ(started.size(), before + 1);
  EXPECT_TRUE(app.layer_requests.accept(started.back().id));
  spawn_app_task({app, app, app}, layer_request::Spotters{}, now);
  EXPECT_EQ(started.size(), before + 2) << "an answer ends the back-off";
}

}  // namespace
}  // namespace gustline
