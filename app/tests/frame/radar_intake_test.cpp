// Radar-data intake on a record built by hand: every message kind applied to
// a pane of synthetic volumes, the volume cache, the drops for other sites,
// panes and streams, the live update's sweep-image upkeep, and the new-scan
// chime with a recording player; then one drain through the frame itself.

#include "app/frame/radar_intake.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "app/frame/frame.hpp"
#include "app/pane/frame_on_screen.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/scan_intake.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/pane/scan_fixture.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/time_controls/time_controls_view.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "dezova/features/radar_sites.hpp"
#include "test-support/client_options.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
using scan_fixture::make_scan;
using scan_fixture::ScanSpec;

constexpr auto kRadarIntakeDay = year{2024} / 5 / 6;

// Keys and times of the fixture's volumes: 2024-05-06 20:00 plus `minute`.
base::SysTime time_at(int minute) {
  return base::SysTime{sys_days{kRadarIntakeDay} + hours{20} + minutes{minute}};
}
std::string key_at(int minute, std::string_view site = "KLOT") {
  const auto t = time_at(minute);
  const year_month_day d{floor<days>(t)};
  const hh_mm_ss hms{t - floor<days>(t)};
  return fmt::format("{}{:04}{:02}{:02}_{:02}{:02}{:02}_V06", site, int(d.year()), unsigned(d.month()),
                     unsigned(d.day()), hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

radar_fetch::Volume volume(int minute, std::string site = "KLOT", std::size_t pane = 0, ScanSpec spec = {}) {
  spec.minute = minute;
  return {site, key_at(minute, site), *make_scan(spec), pane, time_at(minute)};
}

// The first sweep of the fixture's volume of `minute`: its tilt `tilt` alone,
// at another strength than the whole volume's, so the two draw differently.
radar_fetch::FirstSweep first_sweep(int minute, std::size_t tilt = 1, std::string site = "KLOT") {
  const float elevations[] = {0.5f, 1.5f, 2.4f};
  auto scan = *make_scan({.elevations = {elevations[tilt]}, .dbz = 55.0f, .minute = minute});
  return {site, key_at(minute, site), std::move(scan), 0, time_at(minute), tilt};
}

radar_archive::SharedScan live_scan(std::vector<float> elevations, std::uint16_t pattern) {
  auto scan = *make_scan({.elevations = std::move(elevations)});
  scan.coverage_pattern.number = pattern;
  return std::make_shared<const radar_archive::RadarScan>(std::move(scan));
}

class RadarIntake : public ::testing::Test {
 protected:
  TestRecord app{{.panes = {"KLOT"}}};
  Instant now = Instant{} + 100h;
  std::vector<std::pair<AlertSound, float>> played;
  int hour = 12;
  base::VirtualClock wall{time_at(0)};
  ScanChime chime{[this](const AlertSound& s, float v) { played.emplace_back(s, v); },
                  [this](base::SysTime) { return hour; }, &wall};

  void SetUp() override { pane().selected_day = kRadarIntakeDay; }
  // A fresh pane on KLOT in place of the one a case changed, with nothing cached.
  void reset_pane() {
    app.panes.assign(1, new_pane(std::string("KLOT"), kTestPaneX, kTestPaneY, kTestPaneZoom));
    while (app.volume_cache.pop_least_recent()) {
    }
    SetUp();
  }
  Pane& pane() { return app.panes[0]; }
  void apply(RadarFetchMessage m) { apply_radar_message(app, app, app, std::move(m), now, chime); }
  bool cached(const std::string& key) const { return app.volume_cache.contains(key); }
  // The pane shows the volume of `minute` (installed as the pane's own intake does).
  void show(int minute) {
    ASSERT_EQ(install_pane_scan(pane(), 0, app.radar_build_keys, {"KLOT", 0, make_scan({.minute = minute})}),
              ScanInstall::installed);
    pane().scan->name = key_at(minute);
  }
  std::string shown() const { return app.panes[0].scan ? app.panes[0].scan->name : ""; }
};

TEST_F(RadarIntake, MessagesForAnotherSiteOrPaneChangeNothing) {
  pane().loading = pane().frame_list_loading = true;
  pane().error = "older error";
  app.prefetching.emplace(key_at(5, "KTLX"), Instant{});
  RadarFetchMessage messages[] = {
      volume(5, "KTLX"),  // the pane has switched to KLOT since it asked
      volume(5, "KLOT", 3),
      radar_fetch::LoadFailed{"KTLX", "HTTP 503", 0},
      radar_fetch::Unchanged{"KTLX", 0},
      radar_fetch::FrameList{"KTLX", {key_at(0, "KTLX")}, 0, sys_days{kRadarIntakeDay}},
      radar_fetch::Prefetched{"KTLX", key_at(5, "KTLX"), *make_scan({}), 0},
      radar_fetch::Volume{"klot", key_at(5), *make_scan({}), 0, time_at(5)},  // byte for byte
  };
  for (auto& m : messages) apply(std::move(m));
  EXPECT_EQ(app.volume_cache.size(), 0u);
  EXPECT_FALSE(pane().scan);
  EXPECT_TRUE(pane().loading);
  EXPECT_TRUE(pane().frame_list_loading);
  EXPECT_EQ(pane().error, "older error");
  EXPECT_TRUE(pane().frame_keys.empty());
  EXPECT_EQ(app.prefetching.size(), 1u);
  // A pane without a site takes nothing either.
  pane().site.reset();
  apply(volume(5));
  EXPECT_EQ(app.volume_cache.size(), 0u);
}

TEST_F(RadarIntake, AVolumeThePaneAskedForIsCachedAndShown) {
  Pane& p = pane();
  p.live = false;
  p.loading = true;
  p.error = "HTTP 503";
  p.tilt = 9;
  p.product = dezova::Moment::Velocity;  // velocity, which these volumes do not carry
  app.pending_loads[0] = {"KLOT", key_at(30)};
  app.pending_loads[1] = {"KTLX", std::nullopt};
  apply(volume(30));
  ASSERT_TRUE(cached(key_at(30)));
  ASSERT_TRUE(p.scan);
  EXPECT_EQ(p.scan->scan, *app.volume_cache.peek(key_at(30)));  // one volume, shared
  EXPECT_EQ(shown(), key_at(30));
  EXPECT_EQ(p.scan->time, time_at(30));
  EXPECT_FALSE(p.loading);
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.tilt, 2u);
  EXPECT_TRUE(p.available_moments[0]);
  EXPECT_FALSE(p.available_moments[1]);
  EXPECT_EQ(p.product, dezova::Moment::Reflectivity);
  EXPECT_FALSE(app.pending_loads.contains(0));
  EXPECT_TRUE(app.pending_loads.contains(1));
  // A pane that asked for an older volume gets what it asked for.
  apply(volume(10));
  EXPECT_EQ(shown(), key_at(10));
  EXPECT_TRUE(p.frame_keys.empty());

  // Moments once seen stay available; velocity is kept once it came.
  p.product = dezova::Moment::Velocity;
  apply(volume(40, "KLOT", 0, {.velocity = true}));
  apply(volume(45));
  EXPECT_EQ(p.product, dezova::Moment::Velocity);
  EXPECT_TRUE(p.available_moments[1]);
}

TEST_F(RadarIntake, AFollowingPaneThatPlaysAnOlderFrameKeepsPlaying) {
  Pane& p = pane();
  p.frame_keys = {key_at(0), key_at(5), key_at(10)};
  p.frame_cursor = 0;
  p.playing = true;
  show(0);
  apply(volume(15));
  EXPECT_TRUE(cached(key_at(15)));
  EXPECT_EQ(p.frame_keys, (std::vector<std::string>{key_at(0), key_at(5), key_at(10), key_at(15)}));
  EXPECT_EQ(p.frame_cursor, 0u);
  EXPECT_TRUE(p.playing);
  EXPECT_EQ(shown(), key_at(0));
}

TEST_F(RadarIntake, AFollowingPaneStaysOnTheNewestScan) {
  Pane& p = pane();
  p.frame_keys = {key_at(0), key_at(5), key_at(10)};
  p.frame_cursor = 2;
  show(10);
  apply(volume(15));
  EXPECT_EQ(shown(), key_at(15));
  ASSERT_EQ(p.frame_keys.size(), 4u);
  EXPECT_EQ(p.frame_keys.back(), key_at(15));
  // The same volume again is not a second frame.
  apply(volume(15));
  EXPECT_EQ(p.frame_keys.size(), 4u);
  // An older volume that answers late is cached but never replaces the newer scan.
  apply(volume(5));
  EXPECT_TRUE(cached(key_at(5)));
  EXPECT_EQ(shown(), key_at(15));
  EXPECT_EQ(p.frame_keys.size(), 4u);
  // Past midnight: the listing day moves on; the new day's frames come with its list.
  const int next_day = 4 * 60 + 1;
  apply(volume(next_day));
  EXPECT_EQ(p.selected_day, year_month_day{sys_days{kRadarIntakeDay} + days{1}});
  EXPECT_EQ(shown(), key_at(next_day));
  EXPECT_EQ(p.frame_keys.size(), 4u);
}

TEST_F(RadarIntake, ATdwrOrGermanPaneShowsEachVolumeWithoutTouchingItsFrames) {
  for (const auto site : {dezova::tdwr_sites().front().id, dezova::dwd_sites().front().id}) {
    Pane& p = pane();
    p.site = std::string(site);
    p.scan.reset();
    p.frame_keys = {"label-a"};
    apply(radar_fetch::Volume{std::string(site), "label-b", *make_scan({.minute = 3}), 0, time_at(3)});
    EXPECT_EQ(shown(), "label-b") << site;
    EXPECT_EQ(p.frame_keys, std::vector<std::string>{"label-a"}) << site;
    EXPECT_TRUE(cached("label-b"));
  }
}

TEST_F(RadarIntake, LiveUpdatesRefreshOnlyTheSweepImagesTheyTouched) {
  Pane& p = pane();
  app.live_stream_of = LiveStreamRecord{"KLOT", 0, 7};
  p.loading = true;
  app.pending_loads[0] = {"KLOT", std::nullopt};
  const auto update = [&](radar_archive::SharedScan scan, std::vector<float> tilts, std::uint64_t generation,
                          int minute) {
    apply(radar_fetch::LiveUpdate{"KLOT", key_at(minute), std::move(tilts), std::move(scan), 0,
                                  time_at(minute), generation});
  };
  // The first update of a pane without a volume installs it.
  update(live_scan({0.5f, 1.5f, 2.4f}, 212), {0.5f}, 7, 20);
  ASSERT_TRUE(p.scan);
  EXPECT_EQ(p.coverage_label, "VCP 212 (Precipitation, SZ-2)");
  EXPECT_EQ(p.updated_at, now);
  EXPECT_EQ(shown(), key_at(20));
  EXPECT_FALSE(p.loading);
  EXPECT_FALSE(app.pending_loads.contains(0));
  const auto fill = [&] {
    for (std::size_t tilt = 0; tilt < 3; ++tilt)
      ASSERT_TRUE(pane_sweep_image(*p.scan, 0, tilt, false, nullptr));
  };
  const auto kept = [&](std::size_t tilt) { return p.scan->sweeps.contains({0, tilt, false}); };
  fill();
  const auto* entry = p.scan.get();
  // Only the 0.5° sweep received radials: only its images are rebuilt.
  now += 30s;
  update(live_scan({0.5f, 1.5f, 2.4f}, 215), {0.52f}, 7, 20);
  EXPECT_EQ(p.scan.get(), entry);
  EXPECT_FALSE(kept(0));
  EXPECT_TRUE(kept(1));
  EXPECT_TRUE(kept(2));
  EXPECT_EQ(p.coverage_label, "VCP 215 (General surveillance, SZ-2)");
  EXPECT_EQ(p.updated_at, now);
  // An angle without a tilt near it drops nothing.
  fill();
  update(live_scan({0.5f, 1.5f, 2.4f}, 215), {9.9f}, 7, 20);
  EXPECT_TRUE(kept(0) && kept(1) && kept(2));
  // A new sweep: every image goes.
  update(live_scan({0.5f, 1.5f, 2.4f, 3.4f}, 99), {3.4f}, 7, 20);
  EXPECT_FALSE(kept(0) || kept(1) || kept(2));
  EXPECT_EQ(p.scan->tilt_count, 4u);
  EXPECT_EQ(p.coverage_label, "VCP 99");

  // A stopped stream's update, a stream of another pane, and after the
  // stream's end: nothing changes.
  fill();
  const auto before = p.scan->scan;
  update(live_scan({0.5f}, 12), {0.5f}, 6, 25);
  app.live_stream_of = LiveStreamRecord{"KLOT", 1, 7};
  update(live_scan({0.5f}, 12), {0.5f}, 7, 25);
  app.live_stream_of = LiveStreamRecord{"KLOT", 0, 7};
  apply(radar_fetch::LiveEnded{"KLOT", 0, 6});  // an older stream ending late
  ASSERT_TRUE(app.live_stream_of);
  apply(radar_fetch::LiveEnded{"KTLX", 0, 7});  // its own end, whatever the site
  EXPECT_FALSE(app.live_stream_of);
  update(live_scan({0.5f}, 12), {0.5f}, 7, 25);
  EXPECT_EQ(p.scan->scan, before);
  EXPECT_TRUE(kept(0));
  EXPECT_EQ(p.coverage_label, "VCP 99");
}

TEST_F(RadarIntake, LoadFailuresEndOnThePaneButAnIncompleteVolumeDoesNot) {
  test_support::LogCapture log("debug");
  struct Case {
    std::string error;
    std::string shown_error;
  };
  const Case cases[] = {
      {"KLOT20240506_200000_V06: missing coverage pattern", "before"},
      {"listing failed: HTTP 503 Service Unavailable", "listing failed: HTTP 503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    pane().error = "before";
    pane().loading = true;
    apply(radar_fetch::LoadFailed{"KLOT", c.error, 0});
    EXPECT_EQ(pane().error, c.shown_error);
    EXPECT_FALSE(pane().loading);
  }
  EXPECT_EQ(log.count("head volume not complete yet: KLOT20240506_200000_V06: missing coverage pattern"), 1u);

  pane().loading = true;
  apply(radar_fetch::Unchanged{"KLOT", 0});
  EXPECT_FALSE(pane().loading);
}

// The newest-volume poll over a pane that shows a volume: while a newer one
// downloads, and after its download failed, the volume before stays drawn and
// the badge says what is happening; only the newer volume in hand is live.
TEST_F(RadarIntake, TheFrameBeforeStaysOnScreenWhileTheNewestIsFetched) {
  Pane& p = pane();
  p.frame_keys = {key_at(0), key_at(5)};
  p.frame_cursor = 1;
  apply(volume(5));
  ASSERT_EQ(shown(), key_at(5));
  const auto drawn = p.scan;
  const RadarLayerInputs in;
  const auto badge_at = [&](base::SysTime wall) {
    return frame_status_badge(pane_frame_on_screen(p, TimeDisplay::Utc, wall)).text;
  };
  const auto still_drawn = [&] {
    const auto step = radar_layer_step(p, 0, app.radar_build_keys, in);
    return step.draw && p.scan == drawn;
  };
  // In hand, but not yet on the map.
  EXPECT_EQ(badge_at(time_at(6)), "LOADING");
  ASSERT_TRUE(still_drawn());
  EXPECT_EQ(badge_at(time_at(6)), "LIVE");

  struct Poll {
    const char* what;
    std::string error;
    const char* badge;  // once the failure is in
  };
  const Poll polls[] = {
      {"a download that hung", "downloading " + key_at(10) + ": stalled: nothing moved for 30 s", "FAILED"},
      {"a store that refused", "downloading " + key_at(10) + ": HTTP status 503 Service Unavailable", "FAILED"},
      {"the newer one still being written", key_at(10) + ": missing coverage pattern", "LIVE"},
  };
  for (const Poll& c : polls) {
    SCOPED_TRACE(c.what);
    // The poll starts, finds the newer volume and downloads it.
    p.loading = true;
    p.loading_since = time_at(6);
    EXPECT_NE(badge_at(time_at(6)), "LOADING") << "nothing newer is known while the poll only lists";
    apply(radar_fetch::NewestFetching{"KLOT", key_at(10), 0, time_at(10)});
    EXPECT_TRUE(still_drawn());
    EXPECT_EQ(badge_at(time_at(6) + 5s), "LOADING");
    EXPECT_EQ(badge_at(time_at(6) + 25s), "STALLED");
    EXPECT_EQ(p.frame_keys.size(), 2u) << "no slot for a volume not in hand";
    // It fails: the frame before stays, and so does the pane's frame list.
    apply(radar_fetch::LoadFailed{"KLOT", c.error, 0});
    EXPECT_TRUE(still_drawn());
    EXPECT_FALSE(p.loading);
    EXPECT_EQ(p.frame_cursor, 1u);
    EXPECT_EQ(badge_at(time_at(7)), c.badge);
    if (std::string_view(c.badge) == "FAILED") {
      EXPECT_EQ(p.error, c.error);
    }
    // A poll that finds nothing newer makes the shown volume live again, and
    // the failure leaves the map's status line (which shows a pane's error).
    p.loading = true;
    apply(radar_fetch::Unchanged{"KLOT", 0});
    EXPECT_EQ(badge_at(time_at(7)), "LIVE");
    EXPECT_EQ(p.error, "");
  }
  // Another site's announcement is no news for this pane.
  apply(radar_fetch::NewestFetching{"KTLX", key_at(10, "KTLX"), 0, time_at(10)});
  EXPECT_EQ(badge_at(time_at(7)), "LIVE");

  // The newer volume comes: it replaces the frame before, live.
  p.loading = true;
  apply(radar_fetch::NewestFetching{"KLOT", key_at(10), 0, time_at(10)});
  apply(radar_fetch::LoadFailed{"KLOT", "HTTP status 500", 0});
  ASSERT_EQ(badge_at(time_at(7)), "FAILED");
  p.loading = true;
  apply(radar_fetch::NewestFetching{"KLOT", key_at(10), 0, time_at(10)});
  apply(volume(10));
  EXPECT_EQ(shown(), key_at(10));
  EXPECT_EQ(p.frame_keys.back(), key_at(10));
  EXPECT_EQ(badge_at(time_at(11)), "LIVE");
}

// While the newest volume downloads, its first sweep is drawn ahead of it:
// the badge, the frame label, the age and the pill date that sweep, not the
// frame before; they date the frame before again while the pane is on a
// tilt the sweep does not hold.
TEST_F(RadarIntake, TheTimesDateTheFirstSweepDrawnAheadOfItsVolume) {
  Pane& p = pane();
  p.frame_keys = {key_at(0), key_at(5)};
  p.frame_cursor = 1;
  p.tilt = 1;
  apply(volume(5));
  ASSERT_EQ(shown(), key_at(5));
  app.settings.time_display = TimeDisplay::Utc;
  app.frame_times.wall = time_at(10) + 40s;
  p.loading = true;
  p.loading_since = time_at(10) + 30s;  // 10 s ago: not hung
  apply(radar_fetch::NewestFetching{"KLOT", key_at(10), 0, time_at(10)});
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* badge;
    const char* label;  // the scrubber's frame label
    const char* age;
    const char* pill;
  };
  const Step steps[] = {
      {"the frame before while the newest downloads", [] {}, "LOADING", "20:05:00Z", "· 5m ago",
       "2024-05-06 20:05Z"},
      {"the newest volume's first sweep drawn", [&] { apply(first_sweep(10)); }, "LIVE", "20:10:00Z",
       "· 40s ago", "2024-05-06 20:10Z"},
      {"the pane on a tilt the sweep does not hold", [&] { p.tilt = 0; }, "LOADING", "20:05:00Z", "· 5m ago",
       "2024-05-06 20:05Z"},
      {"back on the sweep's tilt", [&] { p.tilt = 1; }, "LIVE", "20:10:00Z", "· 40s ago", "2024-05-06 20:10Z"},
      {"its volume in hand", [&] { apply(volume(10)); }, "LIVE", "20:10:00Z", "· 40s ago", "2024-05-06 20:10Z"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // What the frame hands the map after the step.
    radar_layer_step(p, 0, app.radar_build_keys, RadarLayerInputs{});
    const ScrubberControls row = scrubber_hand_off(app, app, app, 1280).controls;
    EXPECT_EQ(row.badge.text, step.badge);
    EXPECT_EQ(row.frame_label.text, step.label);
    EXPECT_EQ(row.age_label.value_or(""), step.age);
    EXPECT_EQ(pill_view(app, {}).time, step.pill);
  }
}

TEST_F(RadarIntake, AFirstSweepIsDrawnUntilItsVolumeReplacesIt) {
  Pane& p = pane();
  app.settings.scan_chime = true;
  app.last_chimed_scan = time_at(0);
  p.loading = true;
  p.tilt = 1;
  const RadarLayerInputs in;
  const auto layer = [&] { return radar_layer_step(p, 0, app.radar_build_keys, in); };

  apply(first_sweep(5));
  ASSERT_TRUE(p.first_sweep);
  EXPECT_EQ(p.first_sweep->name, key_at(5));
  EXPECT_EQ(p.first_sweep->time, time_at(5));
  // Drawn, and nothing else: no volume cached or shown, no chime, still loading.
  EXPECT_FALSE(cached(key_at(5)));
  EXPECT_FALSE(p.scan);
  EXPECT_TRUE(p.loading);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(app.last_chimed_scan, time_at(0));
  const auto early = layer();
  ASSERT_TRUE(early.draw);
  ASSERT_TRUE(early.radar);
  EXPECT_EQ(p.tilt, 1u) << "the pane's tilt is not clamped to the sweep's one tilt";
  EXPECT_TRUE(p.first_sweep->sweeps.contains({0, 0, false}));

  // The whole volume replaces it and is the pane's from then on.
  apply(volume(5));
  EXPECT_FALSE(p.first_sweep);
  EXPECT_TRUE(cached(key_at(5)));
  EXPECT_EQ(shown(), key_at(5));
  EXPECT_FALSE(p.loading);
  EXPECT_EQ(played.size(), 1u);
  EXPECT_EQ(p.tilt, 1u);
  const auto whole = layer();
  ASSERT_TRUE(whole.draw);
  ASSERT_TRUE(whole.radar);
  EXPECT_NE(whole.radar->codes, early.radar->codes) << "the volume's own sweep is drawn";
  EXPECT_TRUE(p.scan->sweeps.contains({0, 1, false}));

  // A first sweep whose volume then fails is forgotten with it.
  p.loading = true;
  apply(first_sweep(10));
  ASSERT_TRUE(p.first_sweep);
  apply(radar_fetch::LoadFailed{"KLOT", "download_file: HTTP 500", 0});
  EXPECT_FALSE(p.first_sweep);
  EXPECT_EQ(shown(), key_at(5));
}

TEST_F(RadarIntake, FirstSweepsThePaneNoLongerWaitsForAreDropped) {
  struct Case {
    const char* what;
    std::function<void()> set;
    radar_fetch::FirstSweep sweep;
  };
  const Case cases[] = {
      {"after its volume", [&] { apply(volume(5)); }, first_sweep(5)},
      {"the volume came by prefetch",
       [&] { apply(radar_fetch::Prefetched{"KLOT", key_at(5), *make_scan({.minute = 5}), 0}); },
       first_sweep(5)},
      {"another site", [] {}, first_sweep(5, 1, "KTLX")},
      {"a pane without a site", [&] { pane().site.reset(); }, first_sweep(5)},
      {"a frame the pane stepped off",
       [&] {
         pane().live = false;
         pane().frame_keys = {key_at(0), key_at(5), key_at(10)};
         pane().frame_cursor = 2;
       },
       first_sweep(5)},
      {"a pane following live that shows a newer volume", [&] { show(10); }, first_sweep(5)},
      {"a following pane whose loop plays an older frame",
       [&] {
         pane().frame_keys = {key_at(0), key_at(5), key_at(10)};
         pane().frame_cursor = 0;
         pane().playing = true;
         show(0);
       },
       first_sweep(15)},
  };
  for (const auto& c : cases) {
    reset_pane();
    c.set();
    const auto scan_before = pane().scan;
    apply(c.sweep);
    EXPECT_FALSE(pane().first_sweep) << c.what;
    EXPECT_EQ(pane().scan, scan_before) << c.what;
  }
  // The same checks let through what the pane does wait for: its chosen older frame.
  reset_pane();
  pane().frame_keys = {key_at(0), key_at(5), key_at(10)};
  pane().frame_cursor = 0;
  pane().playing = true;
  show(10);
  apply(first_sweep(0));
  ASSERT_TRUE(pane().first_sweep);
  EXPECT_EQ(pane().first_sweep->name, key_at(0));
}

TEST_F(RadarIntake, FrameListsOfThePanesDayReplaceItsFrames) {
  Pane& p = pane();
  p.frame_list_loading = true;
  app.pending_loads[0] = {"KLOT", std::nullopt};
  // Another day's list (the pane moved on): dropped.
  apply(radar_fetch::FrameList{"KLOT", {key_at(-60 * 24)}, 0, sys_days{kRadarIntakeDay} - days{1}});
  EXPECT_FALSE(p.frame_list_loading);
  EXPECT_TRUE(p.frame_keys.empty());
  EXPECT_TRUE(app.pending_loads.contains(0));
  // The pane's day: the keys become its frames, the cursor on the newest.
  p.frame_list_loading = true;
  apply(radar_fetch::FrameList{"KLOT", {key_at(0), key_at(5), key_at(10)}, 0, sys_days{kRadarIntakeDay}});
  EXPECT_FALSE(p.frame_list_loading);
  EXPECT_EQ(p.frame_keys, (std::vector<std::string>{key_at(0), key_at(5), key_at(10)}));
  EXPECT_EQ(p.frame_cursor, 2u);
  EXPECT_FALSE(app.pending_loads.contains(0));
  // A pane that asked for a time stands on the nearest frame once the list is in.
  p.live = false;
  p.selected_time = time_at(4);
  apply(radar_fetch::FrameList{
      "KLOT", {key_at(0), key_at(5), key_at(10), key_at(15)}, 0, sys_days{kRadarIntakeDay}});
  EXPECT_EQ(p.frame_cursor, 1u);
  EXPECT_FALSE(p.selected_time);
}

TEST_F(RadarIntake, PrefetchedVolumesOnlyFillTheCache) {
  app.prefetching = {{key_at(5), now}, {key_at(10), now}};
  pane().loading = true;
  apply(radar_fetch::Prefetched{"KLOT", key_at(5), *make_scan({.minute = 5}), 0});
  ASSERT_EQ(app.prefetching.size(), 1u);
  EXPECT_TRUE(app.prefetching.contains(key_at(10)));
  ASSERT_TRUE(cached(key_at(5)));
  EXPECT_EQ((*app.volume_cache.peek(key_at(5)))->volume_time, make_scan({.minute = 5})->volume_time);
  EXPECT_FALSE(pane().scan);
  EXPECT_TRUE(pane().loading);
  // A second fetch of the key replaces the entry.
  apply(radar_fetch::Prefetched{"KLOT", key_at(5), *make_scan({.elevations = {0.5f}, .minute = 5}), 0});
  EXPECT_EQ((*app.volume_cache.peek(key_at(5)))->sweeps.size(), 1u);
  EXPECT_EQ(app.volume_cache.size(), 1u);
  // The cache keeps the 30 most recent volumes.
  for (int m = 0; m < 40; ++m)
    apply(radar_fetch::Prefetched{"KLOT", key_at(m), *make_scan({.minute = m}), 0});
  EXPECT_EQ(app.volume_cache.size(), kVolumeCacheEntries);
  EXPECT_FALSE(cached(key_at(9)));
  EXPECT_TRUE(cached(key_at(10)));
}

TEST_F(RadarIntake, TheChimeSoundsForNewerScansOfTheActiveFollowingPane) {
  app.settings.scan_chime = true;
  app.settings.alert_volume = 0.6f;
  app.settings.quiet_start_hour = 22;
  app.settings.quiet_end_hour = 7;
  app.panes.push_back(app.panes[0]);
  apply(volume(0));  // the reference time, silent
  EXPECT_TRUE(played.empty());
  apply(volume(5));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].first, app.settings.scan_sound);
  EXPECT_EQ(played[0].second, 0.6f);
  struct Case {
    const char* what;
    std::function<void()> set;
    int minute;
    bool sounds;
  };
  const Case cases[] = {
      {"the same scan", [] {}, 5, false},
      {"an older scan", [] {}, 3, false},
      {"muted", [&] { app.settings.mute_alerts = true; }, 10, false},
      {"quiet hours",
       [&] {
         app.settings.quiet_hours = true;
         hour = 23;
       },
       15, false},
      {"quiet hours over",
       [&] {
         app.settings.quiet_hours = true;
         hour = 7;
       },
       20, true},
      {"another pane", [&] { app.active_pane = 1; }, 25, false},
      {"not following", [&] { app.panes[0].live = false; }, 30, false},
      {"chime off", [&] { app.settings.scan_chime = false; }, 35, false},
      {"all clear again", [] {}, 40, true},
  };
  for (const auto& c : cases) {
    app.settings.scan_chime = true;
    app.settings.mute_alerts = app.settings.quiet_hours = false;
    hour = 12;
    app.active_pane = 0;
    app.panes[0].live = true;
    c.set();
    const auto before = played.size();
    chime_new_scan(app, app, app, 0, time_at(c.minute), chime);
    EXPECT_EQ(played.size() - before, c.sounds ? 1u : 0u) << c.what;
  }
}

// The mark moves with every scan of the active pane: the start's scan,
// taken before the pane went live or while the chime was off, makes the
// live stream's next one new.
TEST_F(RadarIntake, TheFirstScanMarksTheChimeEvenBeforeThePaneGoesLive) {
  app.settings.scan_chime = true;
  app.panes[0].live = false;
  chime_new_scan(app, app, app, 0, time_at(0), chime);
  EXPECT_EQ(app.last_chimed_scan, time_at(0));
  app.panes[0].live = true;
  chime_new_scan(app, app, app, 0, time_at(5), chime);
  EXPECT_EQ(played.size(), 1u) << "the live stream's first volume, newer than the one on screen";
  app.settings.scan_chime = false;
  chime_new_scan(app, app, app, 0, time_at(10), chime);
  EXPECT_EQ(app.last_chimed_scan, time_at(10));
  app.settings.scan_chime = true;
  chime_new_scan(app, app, app, 0, time_at(10), chime);
  EXPECT_EQ(played.size(), 1u) << "the scan shown while the chime was off is no new scan";
  chime_new_scan(app, app, app, 0, time_at(15), chime);
  EXPECT_EQ(played.size(), 2u);
}

TEST(CoverageLabel, KnownAndOtherPatterns) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {12, "VCP 12 (Precipitation, fast update)"},
      {31, "VCP 31 (Clear air, long pulse)"},
      {32, "VCP 32 (Clear air, short pulse)"},
      {35, "VCP 35 (Clear air, SZ-2)"},
      {112, "VCP 112 (Precipitation, MPDA + SZ-2)"},
      {212, "VCP 212 (Precipitation, SZ-2)"},
      {215, "VCP 215 (General surveillance, SZ-2)"},
      {121, "VCP 121"},
      {0, "VCP 0"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(coverage_pattern_label(n), text);
}

// The frame drains the channel in its radar phase, in the order of the sends.
TEST(RadarIntakeFrame, TheFrameDrainsTheRadarChannel) {
  test_support::LoopbackOnly loopback;  // the standing feeds go nowhere
  test_support::TempHome home;
  test_support::UiHarness ui;
  TestRecord app({.runtime = RuntimeThreads{2, 2}, .http_client = true});
  app.settings = default_settings();
  app.saved_settings = app.settings;
  Pane p = new_pane("KLOT", 0.25, 0.37, 8);
  p.live = false;
  p.loading = true;
  // Its day is listed already: the frame's data step starts nothing.
  p.frame_list_for = {{"KLOT", p.selected_day}};
  app.panes.push_back(std::move(p));
  const auto sender = app.radar_messages;  // a task's clone
  ASSERT_TRUE(sender->send(volume(5)));
  ASSERT_TRUE(sender->send(radar_fetch::LoadFailed{"KLOT", "HTTP 404", 0}));
  ASSERT_TRUE(sender->send(volume(10)));
  FrameInput in;
  in.now = Instant{} + 100h;
  in.wall = base::clock().now();
  ui.frame([&] { update_frame(app, in); });
  EXPECT_FALSE(app.radar_messages->try_recv());
  EXPECT_EQ(app.volume_cache.size(), 2u);
  ASSERT_TRUE(app.panes[0].scan);
  EXPECT_EQ(app.panes[0].scan->name, key_at(10));
  EXPECT_EQ(app.panes[0].error, "");  // the later volume cleared it
  EXPECT_FALSE(app.panes[0].loading);
}

}  // namespace
}  // namespace gustline
