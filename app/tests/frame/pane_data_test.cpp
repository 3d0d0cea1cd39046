// The pane data step on a record built by hand, with a host that records the
// tasks it starts: site changes, the day's listing and its retry after a
// failure, the newest volume, playback, the frame on screen and prefetches.

#include "app/frame/pane_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/frame/palette_run.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/playback_pace.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app.hpp"
#include "app/tasks/live_stream_task.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/tests/pane/scan_fixture.hpp"
#include "app/tests/test_record.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

using Started = RecordingActionHost::Started;
using namespace std::chrono_literals;

class PaneData : public ::testing::Test {
 protected:
  void SetUp() override { app.panes[0].selected_day = std::chrono::year{2024} / 5 / 6; }
  Pane& pane() { return app.panes[0]; }
  void step() { start_pane_data_tasks(app, 0, now, host); }
  // Frames 0..n-1 listed for the pane's day, none cached.
  void list_frames(std::size_t n) {
    pane().task_site = pane().site;
    pane().frame_list_for = {{*pane().site, pane().selected_day}};
    pane().frame_keys.clear();
    for (std::size_t i = 0; i < n; ++i)
      pane().frame_keys.push_back("KLOT20240506_20" + std::to_string(10 + i) + "00_V06");
  }
  std::vector<std::string> started(std::string_view task) const {
    std::vector<std::string> out;
    for (const auto& s : host.started)
      if (s.task == task) out.push_back(s.what);
    return out;
  }

  // Away from the radar, so that centring on it shows.
  TestRecord app{{.panes = {"KLOT"}, .view = {0.1, 0.1}}};
  RecordingActionHost host;
  Instant now = Instant{} + 1000h;
};

TEST_F(PaneData, ANewSiteListsItsDayFetchesTheNewestAndCentresOnTheRadar) {
  pane().task_site.reset();  // its tasks never ran for KLOT
  step();
  EXPECT_EQ(host.started,
            (std::vector<Started>{{"cells", 0, "KLOT"}, {"list", 0, "KLOT"}, {"newest", 0, "KLOT"}}));
  const auto* klot = dezova::find_radar_site("KLOT");
  ASSERT_TRUE(klot);
  EXPECT_NEAR(pane().center_x, mercator_x(klot->lon), 1e-12);
  EXPECT_TRUE(pane().frame_list_loading);
  EXPECT_TRUE(pane().loading);
  host.started.clear();
  step();  // both in flight: nothing again
  EXPECT_TRUE(host.started.empty());

  // A workspace's view survives the site change once.
  pane().site = "KTLX";
  pane().keep_view_once = true;
  pane().center_x = 0.3;
  pane().loading = false;
  pane().frame_list_loading = false;
  step();
  EXPECT_EQ(pane().center_x, 0.3);
  EXPECT_FALSE(pane().keep_view_once);
}

// The old site's listing still out when another site is chosen: its answer
// will be dropped as another radar's, so it holds nothing back: the new
// site's day is listed in the step of the change, and its answer is taken.
TEST_F(PaneData, ASiteChosenWhileTheOldListingIsOutListsItsOwnDayAtOnce) {
  pane().task_site.reset();
  step();
  ASSERT_EQ(started("list"), (std::vector<std::string>{"KLOT"}));
  pane().site = "KTLX";
  step();
  EXPECT_EQ(started("list"), (std::vector<std::string>{"KLOT", "KTLX"}));
  const auto day = std::chrono::sys_days{pane().selected_day};
  apply_radar_message(app, app, app, radar_fetch::FrameList{"KLOT", {"KLOT20240506_201000_V06"}, 0, day}, now);
  EXPECT_TRUE(pane().frame_list_loading) << "the old site's answer ended the new site's listing";
  EXPECT_TRUE(pane().frame_keys.empty());
  apply_radar_message(app, app, app, radar_fetch::FrameList{"KTLX", {"KTLX20240506_201000_V06"}, 0, day}, now);
  EXPECT_FALSE(pane().frame_list_loading);
  EXPECT_EQ(pane().frame_keys, (std::vector<std::string>{"KTLX20240506_201000_V06"}));
}

TEST_F(PaneData, ASiteChangeKeepsTheFollowedCell) {
  // Chase mode points the pane at the radar nearest the fix: the follow goes on.
  pane().task_site = pane().site;
  app.feeds.cells.cells_site = "KLOT";
  StormCell cell;
  cell.id = cell.storm_id = "D6";
  cell.lon = -88.0, cell.lat = 41.6;
  app.feeds.cells.cells = {cell};
  app.feeds.cells.tracked = TrackedCell{"KLOT", cell, {}};
  pane().site = "KILX";
  step();
  EXPECT_TRUE(app.feeds.cells.cells.empty()) << "the old radar's list goes";
  ASSERT_TRUE(app.feeds.cells.tracked);
  EXPECT_EQ(app.feeds.cells.tracked->cell.id, "D6");
  EXPECT_EQ(started("cells"), (std::vector<std::string>{"KILX"}));
}

TEST_F(PaneData, OtherNetworksListNothing) {
  pane().site = "TORD";
  step();
  EXPECT_EQ(host.started, (std::vector<Started>{{"newest", 0, "TORD"}}));
}

TEST_F(PaneData, AFailedListingIsAskedForAgainAfterItsDelay) {
  step();
  ASSERT_EQ(started("list").size(), 1u);
  apply_radar_message(
      app, app, app,
      radar_fetch::FrameListFailed{"KLOT", "503", 0, std::chrono::sys_days{pane().selected_day}}, now);
  EXPECT_FALSE(pane().frame_list_loading);
  now += 1s;
  step();
  EXPECT_EQ(started("list").size(), 1u);
  ASSERT_TRUE(pane().next_try);
  ASSERT_TRUE(pane().frame_list_retry_at);
  now = *pane().frame_list_retry_at;
  step();
  EXPECT_EQ(started("list").size(), 2u);
}

// The poll asks with the newest volume the pane holds: after stepping back
// to the loop's newest frame from the memory cache, that frame, not the
// older one last loaded from the archive, so an unchanged newest volume is
// not downloaded again.
TEST_F(PaneData, TheNewestPollNamesTheNewestVolumeThePaneHolds) {
  list_frames(3);
  pane().frame_cursor = 2;  // following the newest frame
  const auto& k = pane().frame_keys;
  struct Case {
    const char* what;
    bool newest_cached;
    std::optional<std::string> shown;
    std::optional<std::string> known;
  };
  const Case cases[] = {
      {"the newest in memory, an older one last loaded", true, k[0], k[2]},
      {"the newest in memory, nothing loaded", true, std::nullopt, k[2]},
      {"the newest not held", false, k[0], k[0]},
      {"the newest loaded itself", false, k[2], k[2]},
  };
  for (const auto& c : cases) {
    app.volume_cache = LruMap<std::string, radar_archive::SharedScan>{kVolumeCacheEntries};
    if (c.newest_cached) app.volume_cache.put(k[2], nullptr);
    pane().shown_archive_key = c.shown;
    pane().loading = false;
    pane().live_polled_at.reset();
    host.known_keys.clear();
    step();
    ASSERT_EQ(host.known_keys.size(), 1u) << c.what;
    EXPECT_EQ(host.known_keys[0], c.known) << c.what;
  }
}

// F5 lists the day first; the newest-volume poll follows once that listing
// has answered (its own listing is then that answer), and a volume whose
// back-off has not passed is not asked for, the pane saying when it will be.
TEST_F(PaneData, AfterAReloadTheNewestPollWaitsForTheListing) {
  list_frames(3);
  pane().live_polled_at = now;
  reload_active_pane(app, host);
  step();
  EXPECT_EQ(started("list").size(), 1u);
  EXPECT_TRUE(started("newest").empty()) << "the poll went out beside the reload's listing";
  apply_radar_message(app, app, app,
                      radar_fetch::FrameList{"KLOT",
                                             {pane().frame_keys.begin(), pane().frame_keys.end()},
                                             0,
                                             std::chrono::sys_days{pane().selected_day}},
                      now);
  step();
  EXPECT_EQ(started("newest").size(), 1u);

  apply_radar_message(app, app, app, radar_fetch::LoadFailed{"KLOT", "HTTP 500", 0}, now);
  ASSERT_TRUE(pane().next_try);
  pane().live_polled_at = now - 1h;  // the poll interval has passed; the back-off has not
  step();
  EXPECT_EQ(started("newest").size(), 1u);
  now = app.radar_backoff.failure(newest_volume_backoff_key("KLOT"))->next_try;
  step();
  EXPECT_EQ(started("newest").size(), 2u);
}

TEST_F(PaneData, TheNewestVolumeIsAskedForOncePerInterval) {
  app.settings.poll_interval_secs = 30;
  list_frames(3);
  pane().live_polled_at = now;
  step();
  EXPECT_TRUE(started("newest").empty());
  now += 30s;
  step();
  EXPECT_EQ(started("newest").size(), 1u);
  pane().loading = false;
  app.settings.battery_saver = true;
  now += 30s;
  step();
  EXPECT_EQ(started("newest").size(), 1u);  // 60 s when saving battery
  now += 30s;
  step();
  EXPECT_EQ(started("newest").size(), 2u);
}

// An idle window draws only when asked: between two polls the step asks to
// be woken when the next is due, so each interval is kept to the second
// and the polls come that far apart, not at the next input.
TEST_F(PaneData, TheStepAsksToBeWokenWhenTheNextPollIsDue) {
  for (const std::uint64_t interval : {10u, 30u, 45u}) {
    SCOPED_TRACE(interval);
    host.started.clear();
    app.settings.poll_interval_secs = interval;
    list_frames(3);
    pane().loading = false;
    pane().live_polled_at = now;
    now += 3s;
    const auto wake = start_pane_data_tasks(app, 0, now, host).repaint_within;
    ASSERT_TRUE(wake) << "no wake asked: the next poll waits for some input";
    EXPECT_DOUBLE_EQ(*wake, static_cast<double>(interval) - 3);
    EXPECT_TRUE(started("newest").empty());
    // Woken when asked, the step polls; the next wake is a whole interval on.
    now += std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(*wake));
    step();
    EXPECT_EQ(started("newest").size(), 1u);
    pane().loading = false;
    const auto next = start_pane_data_tasks(app, 0, now, host).repaint_within;
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(*next, static_cast<double>(interval));
  }
}

TEST_F(PaneData, PausedOnFrameZeroLoadsItThenItsNeighbours) {
  list_frames(10);
  pane().live = false;
  step();
  EXPECT_EQ(started("volume"), (std::vector<std::string>{pane().frame_keys[0]}));
  EXPECT_EQ(started("prefetch"), (std::vector<std::string>{pane().frame_keys[1], pane().frame_keys[2]}));
  EXPECT_TRUE(pane().loading);
}

TEST_F(PaneData, PrefetchesStopAtFourInFlightAndExpire) {
  list_frames(10);
  pane().live = false;
  pane().frame_cursor = 5;
  for (int i = 0; i < 3; ++i) app.prefetching.emplace("other" + std::to_string(i), now);
  step();
  EXPECT_EQ(started("prefetch"), (std::vector<std::string>{pane().frame_keys[6]}));
  now += kVolumeRequestLife;
  step();
  // All four expired: the neighbours are asked for again, in table order.
  const auto& k = pane().frame_keys;
  EXPECT_EQ(started("prefetch"), (std::vector<std::string>{k[6], k[6], k[4], k[7], k[3]}));
}

TEST_F(PaneData, PlaybackStepsWrapsAndHoldsForAFrameBeingFetched) {
  list_frames(10);
  for (const auto& k : pane().frame_keys) app.volume_cache.put(k, nullptr);
  app.settings.live_loop_frames = 6;
  pane().playing = true;
  pane().looping = true;
  pane().live = true;
  pane().frame_rate = 1;
  pane().frame_cursor = 9;
  step();
  EXPECT_EQ(pane().frame_cursor, 4u);  // 10 frames, the newest 6 loop
  step();
  EXPECT_EQ(pane().frame_cursor, 4u);  // within the interval
  now += 1s;
  step();
  EXPECT_EQ(pane().frame_cursor, 5u);

  // The next frame is still being fetched: playback waits, up to 8 s.
  app.volume_cache.erase(pane().frame_keys[6]);
  app.prefetching.emplace(pane().frame_keys[6], now);
  now += 1s;
  step();
  EXPECT_EQ(pane().frame_cursor, 5u);
  now += kPlaybackHold;
  app.prefetching[pane().frame_keys[6]] = now - kPlaybackHold;
  step();
  EXPECT_EQ(pane().frame_cursor, 6u);
}

TEST_F(PaneData, TheBatterySaverPlaysTheLoopAtHalfItsRate) {
  const struct {
    float rate;
    bool saver;
    double interval;
  } paces[] = {{1, false, 1}, {1, true, 2}, {4, true, 0.5}, {0.25f, true, 8}, {0.0625f, true, 10}, {0, true, 10}};
  for (const auto& p : paces)
    EXPECT_DOUBLE_EQ(loop_frame_interval_seconds(p.rate, p.saver), p.interval) << p.rate << " " << p.saver;

  list_frames(10);
  for (const auto& k : pane().frame_keys) app.volume_cache.put(k, nullptr);
  app.settings.battery_saver = true;
  pane().playing = true;
  pane().looping = true;
  pane().live = false;
  pane().frame_rate = 1;
  pane().frame_cursor = 2;
  step();
  EXPECT_EQ(pane().frame_cursor, 3u);
  now += 1s;
  step();
  EXPECT_EQ(pane().frame_cursor, 3u) << "one second is half the saver's interval";
  now += 1s;
  step();
  EXPECT_EQ(pane().frame_cursor, 4u);
}

TEST_F(PaneData, LoopRangesAndRatesThatAreNotNumbers) {
  EXPECT_EQ(frame_interval_seconds(0), 10.0);
  EXPECT_EQ(frame_interval_seconds(1e9f), 0.05);
  EXPECT_EQ(frame_interval_seconds(std::numeric_limits<float>::quiet_NaN()), 10.0);
  EXPECT_EQ(frame_interval_seconds(std::numeric_limits<float>::infinity()), 10.0);
  EXPECT_EQ(frame_interval_seconds(-3), 10.0);

  list_frames(5);
  for (const auto& k : pane().frame_keys) app.volume_cache.put(k, nullptr);
  pane().live = false;
  pane().playing = true;
  pane().frame_rate = std::numeric_limits<float>::quiet_NaN();
  pane().loop_range_on = true;
  pane().loop_start = 7;
  pane().loop_end = 20;
  pane().frame_cursor = 4;
  const auto asked = start_pane_data_tasks(app, 0, now, host);
  EXPECT_EQ(pane().frame_cursor, 4u);  // the start lies past the clamped end
  ASSERT_TRUE(asked.repaint_within);
  EXPECT_EQ(*asked.repaint_within, 10.0);
}

TEST_F(PaneData, ACachedFrameIsShownWithoutALoad) {
  list_frames(3);
  auto scan = std::make_shared<radar_archive::RadarScan>();
  scan->site = radar_archive::RadarSite{{'K', 'L', 'O', 'T'}, 41.6f, -88.1f, 202, 20};
  app.volume_cache.put(pane().frame_keys[1], scan);
  pane().live = false;
  pane().frame_cursor = 1;
  step();
  EXPECT_TRUE(started("volume").empty());
  ASSERT_TRUE(pane().scan);
  EXPECT_EQ(pane().scan->name, pane().frame_keys[1]);
  EXPECT_FALSE(pane().loading);
}

TEST_F(PaneData, TheLiveLoopShowsItsOlderFramesFromTheCache) {
  // Following live, the newest volume drawn; the loop steps back onto an
  // older cached frame, which is drawn in its place, not refused as late.
  list_frames(4);
  const auto cached_at = [&](std::size_t i) {
    auto scan = std::make_shared<radar_archive::RadarScan>();
    scan->volume_time = std::chrono::sys_days{pane().selected_day} + std::chrono::hours(20) +
                        std::chrono::minutes(10 + static_cast<int>(i));
    app.volume_cache.put(pane().frame_keys[i], scan);
    return scan;
  };
  std::shared_ptr<radar_archive::RadarScan> newest;
  for (std::size_t i = 0; i < 4; ++i) newest = cached_at(i);
  pane().scan = std::make_shared<PaneScan>(make_pane_scan(newest, "KLOT", pane().data_generation));
  pane().scan->name = pane().frame_keys[3];
  pane().live = true;
  pane().playing = true;
  pane().anim_clock = now;  // the loop does not step in this test
  pane().frame_cursor = 1;
  step();
  ASSERT_TRUE(pane().scan);
  EXPECT_EQ(pane().scan->name, pane().frame_keys[1]);
  EXPECT_EQ(pane().scan->scan->volume_time, app.volume_cache.get(pane().frame_keys[1])->get()->volume_time);
  EXPECT_TRUE(pane().live);
}

// A pane that shows a volume of its site, as the intake leaves it.
void pane_data_show_volume(Pane& pane, std::string name) {
  auto scan = std::make_shared<radar_archive::RadarScan>();
  pane.scan = std::make_shared<PaneScan>(make_pane_scan(scan, pane.site.value_or(""), pane.data_generation));
  pane.scan->name = std::move(name);
}

// The newest volume of the listing is shown, then the live stream grows it
// and names the scan after its chunk: the next poll still asks about the
// archive key, so an unchanged newest volume is not downloaded again.
TEST_F(PaneData, TheNewestPollComparesTheArchiveKeyAfterALiveUpdate) {
  list_frames(3);
  const std::string newest = pane().frame_keys.back();  // 20:12
  apply_radar_message(app, app, app,
                      radar_fetch::Volume{"KLOT", newest, *scan_fixture::make_scan({.minute = 12}), 0,
                                          *parse_compact_timestamp(newest)},
                      now);
  ASSERT_TRUE(pane().scan);
  app.live_stream_of = LiveStreamRecord{"KLOT", 0, 0};
  auto grown = scan_fixture::make_scan({.elevations = {0.5f, 1.5f, 2.4f, 3.4f}, .minute = 14});
  apply_radar_message(
      app, app, app,
      radar_fetch::LiveUpdate{
          "KLOT", "20240506-201400-009-I", {3.4f}, grown, 0, *parse_compact_timestamp(newest) + 2min, 0},
      now);
  ASSERT_EQ(pane().scan->name, "20240506-201400-009-I");
  step();
  ASSERT_EQ(started("newest").size(), 1u);
  EXPECT_EQ(host.known_keys.back(), newest);
}

// The live loop plays four cached frames while the stream grows the newest:
// a chunk that arrives while an older frame is on screen changes only the
// held newest volume, which the loop shows again at its newest slot; an
// older volume answering the newest-volume poll takes no frame's place.
TEST_F(PaneData, ALiveChunkDuringTheLoopGrowsOnlyTheNewestFrame) {
  list_frames(4);  // 20:10 .. 20:13
  app.settings.live_loop_frames = 6;
  for (int i = 0; i < 4; ++i)
    app.volume_cache.put(pane().frame_keys[static_cast<std::size_t>(i)],
                         scan_fixture::make_scan({.minute = 10 + i}));
  const std::string newest = pane().frame_keys.back();
  apply_radar_message(app, app, app,
                      radar_fetch::Volume{"KLOT", newest, *scan_fixture::make_scan({.minute = 13}), 0,
                                          *parse_compact_timestamp(newest)},
                      now);
  ASSERT_TRUE(pane().scan);
  pane().loading = true;  // no newest-volume poll within the test
  pane().frame_cursor = 3;
  step();
  ASSERT_EQ(started("live").size(), 1u);
  const auto chunk = [&](const char* name, int minute, std::vector<float> elevations) {
    const float top = elevations.back();
    auto grown = scan_fixture::make_scan({.elevations = std::move(elevations), .minute = 13});
    apply_radar_message(
        app, app, app,
        radar_fetch::LiveUpdate{"KLOT",
                                name,
                                {top},
                                grown,
                                0,
                                *parse_compact_timestamp(newest) + std::chrono::minutes(minute),
                                app.live_stream_of->generation},
        now);
    return grown;
  };
  chunk("20240506-201300-002-I", 0, {0.5f, 1.5f});
  ASSERT_EQ(pane().scan->name, "20240506-201300-002-I");

  pane().playing = pane().looping = true;
  pane().frame_rate = 1;
  step();  // wraps to the oldest frame
  ASSERT_EQ(pane().frame_cursor, 0u);
  ASSERT_EQ(pane().scan->name, pane().frame_keys[0]);
  ASSERT_TRUE(app.live_stream_of);  // the stream goes on through the loop
  const auto grown = chunk("20240506-201300-005-I", 1, {0.5f, 1.5f, 2.4f});
  EXPECT_EQ(pane().scan->name, pane().frame_keys[0]);
  EXPECT_EQ(pane().scan->scan, *app.volume_cache.peek(pane().frame_keys[0]));
  // The poll's fallback past a newest volume still being written.
  apply_radar_message(
      app, app, app,
      radar_fetch::Volume{"KLOT", pane().frame_keys[2], *scan_fixture::make_scan({.minute = 12}), 0,
                          *parse_compact_timestamp(pane().frame_keys[2])},
      now);
  EXPECT_EQ(pane().scan->name, pane().frame_keys[0]);

  for (std::size_t slot = 1; slot < 4; ++slot) {
    now += 1s;
    step();
    ASSERT_EQ(pane().frame_cursor, slot);
    if (slot < 3) {
      EXPECT_EQ(pane().scan->name, pane().frame_keys[slot]);
    }
  }
  EXPECT_EQ(pane().scan->name, "20240506-201300-005-I");
  EXPECT_EQ(pane().scan->scan, grown);
  EXPECT_EQ(pane().scan->tilt_count, 3u);
  EXPECT_EQ(started("live").size(), 1u);
  // At the newest slot a chunk grows the volume on screen again.
  const auto* entry = pane().scan.get();
  const auto later = chunk("20240506-201300-006-I", 2, {0.5f, 1.5f, 2.4f, 3.4f});
  EXPECT_EQ(pane().scan.get(), entry);
  EXPECT_EQ(pane().scan->scan, later);
}

TEST_F(PaneData, TheActivePaneStreamsLiveAndASiteChangeStopsItAndRestartsAMinuteLater) {
  list_frames(3);
  pane().loading = true;  // the newest volume is in flight: only the stream is new
  pane_data_show_volume(pane(), pane().frame_keys.back());
  step();
  EXPECT_EQ(host.started, (std::vector<Started>{{"live", 0, "KLOT"}}));
  ASSERT_TRUE(app.live_stream_of);
  EXPECT_EQ(app.live_stream_of->generation, 0u);
  step();  // still the same pane and site: the stream goes on
  EXPECT_EQ(started("live").size(), 1u);

  // Another site: the stream stops at once and the cells are fetched anew;
  // the next stream waits for its volume and for the minute since the last start.
  auto& cells = app.feeds.cells;
  cells.cells_site = "KLOT";
  cells.cells.push_back({});
  pane().site = "KILX";
  now += 10s;
  step();
  EXPECT_FALSE(app.live_stream_of);
  EXPECT_EQ(app.live_stream_cancel->generation(), 1u);
  EXPECT_TRUE(cells.cells.empty());
  EXPECT_FALSE(cells.cells_site);
  EXPECT_EQ(started("cells"), (std::vector<std::string>{"KILX"}));
  pane_data_show_volume(pane(), "KILX20240506_201500_V06");
  now += 40s;
  step();
  EXPECT_EQ(started("live").size(), 1u);
  now += 10s;
  step();
  EXPECT_EQ(host.started.back(), (Started{"live", 0, "KILX"}));
  EXPECT_EQ(host.live_generations, (std::vector<std::uint64_t>{0, 1}));
}

// A stream that ends by itself (a bucket with no chunks) starts again after
// the poll interval, then after twice that, and so on; the step asks for a
// repaint at the restart, which would else wait for the next input; an
// update resets the wait.
TEST_F(PaneData, AStreamThatEndsByItselfRestartsOnThePollIntervalBackingOff) {
  app.settings.poll_interval_secs = 30;
  list_frames(3);
  pane().loading = true;
  pane_data_show_volume(pane(), pane().frame_keys.back());
  step();
  ASSERT_EQ(started("live").size(), 1u);
  for (const auto wait : {30s, 60s, 120s}) {
    SCOPED_TRACE(wait.count());
    apply_radar_message(app, app, app, radar_fetch::LiveEnded{"KLOT", 0, app.live_stream_of->generation},
                        now);
    ASSERT_FALSE(app.live_stream_of);
    now += wait - 1s;
    const auto asked = start_pane_data_tasks(app, 0, now, host);
    ASSERT_TRUE(asked.repaint_within);
    EXPECT_NEAR(*asked.repaint_within, 1.0, 1e-6);
    const auto starts = started("live").size();
    now += 1s;
    step();
    EXPECT_EQ(started("live").size(), starts + 1);
  }
  apply_radar_message(app, app, app,
                      radar_fetch::LiveUpdate{"KLOT",
                                              "20240506-201400-009-I",
                                              {0.5f},
                                              scan_fixture::make_scan({.minute = 14}),
                                              0,
                                              *parse_compact_timestamp(pane().frame_keys.back()) + 2min,
                                              app.live_stream_of->generation},
                      now);
  EXPECT_EQ(app.live_stream_failures, 0u);
}

TEST_F(PaneData, WhatStopsOrNeverStartsTheLiveStream) {
  struct Case {
    const char* what;
    std::function<void(App&)> set;
    bool stream_after;
  };
  const std::vector<Case> cases = {
      {"playing back older frames", [](App& a) { a.panes[0].playing = true; a.panes[0].frame_cursor = 0; },
       false},
      {"playing at the newest frame", [](App& a) { a.panes[0].playing = true; a.panes[0].frame_cursor = 2; },
       true},
      {"not following live", [](App& a) { a.panes[0].live = false; }, false},
      {"no volume shown", [](App& a) { a.panes[0].scan.reset(); }, false},
      {"another pane made active", [](App& a) { a.active_pane = 1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRecord a({.panes = {"KLOT", "KLOT"}});
    for (auto& p : a.panes) {
      p.task_site = p.site;
      p.frame_list_for = {{"KLOT", p.selected_day}};
      p.frame_keys = {"KLOT20240506_200000_V06", "KLOT20240506_201000_V06", "KLOT20240506_202000_V06"};
      p.frame_rate = 1e-3f;  // no step within the test
      p.loading = true;
      pane_data_show_volume(p, p.frame_keys.back());
    }
    for (const auto& k : a.panes[0].frame_keys) a.volume_cache.put(k, nullptr);
    RecordingActionHost h;
    start_pane_data_tasks(a, 0, now, h);
    ASSERT_TRUE(a.live_stream_of);
    c.set(a);
    // A pane that is not the active one neither starts nor stops the stream.
    for (std::size_t i = 0; i < a.panes.size(); ++i) start_pane_data_tasks(a, i, now + 1s, h);
    EXPECT_EQ(a.live_stream_of.has_value(), c.stream_after);
    EXPECT_EQ(a.live_stream_cancel->generation(), c.stream_after ? 0u : 1u);
  }

  // Radars of the other networks have no Level II stream and no cell table.
  pane().site = "TORD";
  pane().loading = true;
  pane_data_show_volume(pane(), "TORD");
  step();
  EXPECT_TRUE(started("live").empty());
  EXPECT_TRUE(started("cells").empty());
}

}  // namespace
}  // namespace gustline
