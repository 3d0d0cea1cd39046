// How often the real window asks the radar buckets, counted at the loopback
// store: a volume on screen that keeps failing, whichever way it fails, is
// asked no more often than the back-off schedule allows over the time the
// window ran, and its failure is logged once with the next try; a good
// volume is downloaded once, and F5 over it lists the day again without
// downloading it; a live stream's start lists the chunk ring a bounded
// number of times before it takes its first chunk. Meanwhile the alerts
// service, played with the fixtures' storm moved over KLOT and to the
// window's day, is asked at its cadence and no more, also while it fails,
// and its warnings stand over the scan where they lie.
// The window runs on the real clock (set to the test day): each count is
// held to the schedule's count over the span it was taken in, which a slow
// machine only makes longer.

#include <signal.h>

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/standing_feeds.hpp"
#include "app/tests/window/grid_window_steps.hpp"
#include "app/tests/window/klot_live.hpp"
#include "app/tests/window_support.hpp"
#include "base/fetch_backoff.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/aws/realtime/chunks.hpp"
#include "test-support/alerts_service.hpp"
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

constexpr const char* kCountsVolume = "KLOT20220317_000842_V06";
constexpr const char* kCountsVolumeKey = "2022/03/17/KLOT/KLOT20220317_000842_V06";
constexpr const char* kCountsDayPrefix = "2022/03/17/KLOT";

// The window of `home` with both radar buckets on `store`, its clock at
// `now`, and the alerts service on `alerts` when given.
std::map<std::string, std::string> counts_window_env(const std::filesystem::path& home,
                                                     test_support::ObjectStoreServer& store, const std::string& now,
                                                     test_support::FixtureServer* alerts = nullptr) {
  auto env = window_env_without_basemap(home);
  for (const auto& b : {kArchiveBucketName, kChunksBucketName})
    add_rewrite(env, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
  if (alerts) add_rewrite(env, std::string(dezova::service::kNwsApi), alerts->base_url());
  env["GUSTLINE_TEST_NOW"] = now;
  return env;
}

// The alerts service with the fixtures' storm over KLOT, issued ten minutes
// before `now`; `answer`, when given, is what its list answers instead.
void serve_counts_alerts(test_support::FixtureServer& web, const std::string& now,
                         std::optional<FixtureResponse> answer = std::nullopt) {
  const auto shift = std::chrono::floor<std::chrono::seconds>(*base::parse_rfc3339(now)) - 10min -
                     test_support::kAlertsIssued;
  test_support::FixtureHandler list;
  if (answer) list = [a = *answer](const test_support::FixtureRequest&) { return a; };
  test_support::serve_alerts_moved(web, test_support::kOverKlotLon, test_support::kOverKlotLat, shift, list);
}

// The alerts list's requests: nationwide, and scoped to a point (the pane's radar).
struct AlertsAsked {
  std::size_t nationwide = 0, scoped = 0;
};
AlertsAsked alerts_asked(const test_support::FixtureServer& web) {
  AlertsAsked n;
  for (const auto& r : web.requests())
    if (r.method == "GET" && r.path == "/alerts/active") ++(r.query_param("point") ? n.scoped : n.nationwide);
  return n;
}

// The most fetches of a standing feed within `span` of the window's start:
// one at start, then one a cadence.
std::size_t standing_feed_bound(std::chrono::steady_clock::duration span) {
  return 1 + static_cast<std::size_t>(span / gustline::kStandingFeedInterval);
}

// The alerts list asked at its cadence and no more since `started` while it
// answers, and no more than its fetch back-off allows while it fails (a
// failed standing feed is asked again as soon as its back-off lets it): one
// fetch is one nationwide list and, when that answered, one list for the
// pane's radar.
void expect_alerts_at_their_cadence(const test_support::FixtureServer& web,
                                    std::chrono::steady_clock::time_point started, bool answering,
                                    const std::string& what) {
  const AlertsAsked asked = alerts_asked(web);
  const auto span = std::chrono::steady_clock::now() - started;
  const std::size_t bound =
      answering ? standing_feed_bound(span)
                : base::backoff_tries_within(base::BackoffSchedule{},
                                             std::chrono::ceil<std::chrono::milliseconds>(span));
  std::cout << "[counts] window, " << what << ": alerts list asked " << asked.nationwide << " times nationwide, "
            << asked.scoped << " for the radar, in "
            << std::chrono::duration_cast<std::chrono::seconds>(span).count() << " s (bound " << bound << ")\n";
  EXPECT_GE(asked.nationwide, 1u) << "the alerts were never asked";
  EXPECT_LE(asked.nationwide, bound) << "the alerts list was asked more often than its cadence or its back-off";
  if (answering)
    EXPECT_LE(asked.scoped, asked.nationwide);
  else
    EXPECT_EQ(asked.scoped, 0u) << "a failed nationwide list is not followed by the scoped one";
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
  // What the alerts list answers meanwhile; none: the storm over KLOT.
  std::optional<FixtureResponse> alerts{};
};

// An archive frame on screen whose volume is listed but fails to download:
// the window asks for it again only on the back-off schedule, however often
// it draws, and says once that it failed and when it asks again. The alerts
// list, failing with it in two of the cases, is asked at its cadence.
TEST(FetchCountsOnDisplay, AFailingVolumeOnScreenIsAskedOnlyOnTheBackOffSchedule) {
  GUSTLINE_WINDOW_CASE();
  FixtureResponse stall{200, {}, "AR2V0006."};
  stall.stall = true;  // held open and silent after its first bytes
  const FailingVolume cases[] = {
      {"HTTP 500", FixtureResponse{500, {}, "<Error><Code>InternalError</Code></Error>"},
       FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html><body>Service Unavailable</body></html>"}},
      {"an HTML page at 200",
       FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html><body>Busy</body></html>"},
       FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html><body>Maintenance</body></html>"}},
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
    test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
    store.put(kArchiveBucketName, kCountsVolumeKey, "listed", *base::parse_rfc3339("2022-03-17T00:08:50Z"));
    const FixtureResponse answer = c.answer;
    store.server().route("GET", "/" + kArchiveBucketName + "/" + kCountsVolumeKey,
                         [answer](const auto&) { return answer; });
    test_support::FixtureServer web;
    const std::string now = "2022-03-19T12:00:00Z";
    serve_counts_alerts(web, now, c.alerts);
    test_support::TempDir home;
    write_settings_past_first_run(home.path());
    // Two days on: the archive day is listed once and holds still.
    auto env = counts_window_env(home.path(), store, now, &web);
    env["GUSTLINE_TEST_STALL_MS"] = "1000";
    const auto started = std::chrono::steady_clock::now();
    std::string why;
    const Child window =
        open_window({"gustline://goto/KLOT,-88.08,41.6,7,2022-03-17T00:08:42Z"}, env, home.path(), why);
    ASSERT_NE(window.pid, -1) << why;
    const Reaper reaper{window.pid};

    const bool asked = test_support::wait_until(
        [&] { return store.get_count(kArchiveBucketName, kCountsVolumeKey) >= kTries; }, 180s, 10ms);
    // The count first, then its span: the count cannot hold a try made after the span.
    const std::size_t gets = store.get_count(kArchiveBucketName, kCountsVolumeKey);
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
    expect_alerts_at_their_cadence(web, started, !c.alerts,
                                   c.alerts ? std::string(c.what) + " and a failing alerts list" : c.what);

    EXPECT_TRUE(ends_on_sigterm(window));
  }
}

// A warning of the storm over KLOT as it must stand on the screen: its
// colour and its outline, the fixture's moved as the service serves it.
struct CountsWarning {
  const char* event;
  std::array<std::uint8_t, 3> colour;
  std::vector<std::array<double, 2>> ring;  // lon, lat; closed
};
const CountsWarning kCountsWarnings[] = {
    {"Tornado Warning",
     {255, 0, 0},
     {{-97.58, 35.21}, {-97.33, 35.37}, {-97.19, 35.30}, {-97.41, 35.13}, {-97.58, 35.21}}},
    {"Severe Thunderstorm Warning",
     {255, 165, 0},
     {{-98.10, 36.02}, {-97.80, 36.02}, {-97.80, 36.25}, {-98.10, 36.02}}},
};

// The share of points along the warning's edges, or `off` pixels outside
// them, that have the warning's colour within two pixels: near all on the
// outline, few beside it, so a stretch of echo of that colour is no outline.
double counts_outline_share(const gustline::RgbaImage& im, const gustline::Pane& view, const CountsWarning& w,
                            double off) {
  std::vector<std::array<double, 2>> at;
  for (const auto& [lon, lat] : w.ring) {
    const auto p = gustline::project_to_screen(view, {0, 0, kGridsW, kGridsH}, lon + test_support::kOverKlotLon,
                                               lat + test_support::kOverKlotLat);
    at.push_back({p.x, p.y});
  }
  double cx = 0, cy = 0;
  for (std::size_t i = 0; i + 1 < at.size(); ++i) cx += at[i][0] / double(at.size() - 1), cy += at[i][1] / double(at.size() - 1);
  const auto near_colour = [&](int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        if (x + dx < 0 || y + dy < 0 || x + dx >= int(im.width) || y + dy >= int(im.height)) continue;
        const std::uint8_t* px = grids_px(im, x + dx, y + dy);
        bool all = true;
        for (int c = 0; c < 3; ++c) all = all && std::abs(int(px[c]) - int(w.colour[c])) <= 50;
        if (all) return true;
      }
    return false;
  };
  std::size_t points = 0, coloured = 0;
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    const double ex = at[i + 1][0] - at[i][0], ey = at[i + 1][1] - at[i][1];
    const double len = std::hypot(ex, ey);
    // Outward: the side of the edge away from the middle of the shape.
    double nx = -ey / len, ny = ex / len;
    const double mx = at[i][0] + ex / 2, my = at[i][1] + ey / 2;
    if ((mx - cx) * nx + (my - cy) * ny < 0) nx = -nx, ny = -ny;
    // Clear of the corners, where two edges meet.
    for (double t = 0.2; t <= 0.81; t += 0.1) {
      ++points;
      coloured += near_colour(static_cast<int>(std::lround(at[i][0] + t * ex + off * nx)),
                              static_cast<int>(std::lround(at[i][1] + t * ey + off * ny)));
    }
  }
  return points ? double(coloured) / double(points) : 0.0;
}

// A live pane over a good volume downloads it once; F5 over it lists the
// day afresh, and the newest-volume poll that follows finds the pane holds
// it and downloads nothing. At start the day is listed once, though the
// frame list and the first poll both need it. The storm's warnings stand
// over the scan where they lie, and their list is asked at its cadence.
TEST(FetchCountsOnDisplay, AVolumeOnScreenIsDownloadedOnceAndF5OnlyListsTheDayAgain) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  const auto bytes = base::read_build_tree_file(volume);
  ASSERT_TRUE(bytes);
  test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
  store.put(kArchiveBucketName, kCountsVolumeKey, *bytes, *base::parse_rfc3339("2022-03-17T00:08:50Z"));
  // Long enough for the warnings to be seen on their own first.
  store.set_download_delay(15s);
  test_support::FixtureServer web;
  const std::string now = "2022-03-17T00:12:00Z";
  serve_counts_alerts(web, now);
  test_support::TempDir home;
  // The longest poll the settings allow: no poll of its own comes between
  // the counts and F5.
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.poll_interval_secs = 600;
  std::filesystem::create_directories(config_dir(home.path()));
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  auto env = counts_window_env(home.path(), store, now, &web);
  env["GUSTLINE_LOG"] = "info,gustline::app=debug";
  const auto started = std::chrono::steady_clock::now();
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
  // The warnings over it, each outlined in its colour where it lies.
  const gustline::Pane view = grids_view("KLOT", -88.08, 41.6, 7);
  const auto warned = [&](const gustline::RgbaImage& im) {
    return std::ranges::all_of(kCountsWarnings, [&](const CountsWarning& w) {
      return counts_outline_share(im, view, w, 0) >= 0.8;
    });
  };
  // First the warnings alone (the volume's answer is held back), then the
  // scan under them: what changed is the scan's drawing, and the outlines
  // stand over it.
  const auto warned_alone = screenshot_when(
      home.path(), "counts-warned.png", [&](const auto& im) { return warned(im) && !bar_shown(im); }, 120s);
  ASSERT_TRUE(warned_alone && warned(*warned_alone) && !bar_shown(*warned_alone))
      << "the warnings were not drawn before the volume came\n"
      << slurp(window.err);
  // The volume's echo, weak and speckled on this clear evening, around the
  // radar: what changed there since the warnings came alone, leaving out the
  // tornado warning, whose outline pulses. (Its sweep image is drawn a
  // little after the colour bar shows the volume.)
  const auto radar = grids_at(view, -88.0847, 41.6044);
  int wx0 = kGridsW, wy0 = kGridsH, wx1 = 0, wy1 = 0;
  for (const auto& [lon, lat] : kCountsWarnings[0].ring) {
    const auto p = grids_at(view, lon + test_support::kOverKlotLon, lat + test_support::kOverKlotLat);
    wx0 = std::min(wx0, p[0] - 8), wy0 = std::min(wy0, p[1] - 8);
    wx1 = std::max(wx1, p[0] + 8), wy1 = std::max(wy1, p[1] + 8);
  }
  const auto scan_pixels = [&](const gustline::RgbaImage& im) {
    return grids_changed(*warned_alone, im, radar[0] - 100, radar[1] - 100, radar[0] + 100, radar[1] + 100) -
           grids_changed(*warned_alone, im, std::max(wx0, radar[0] - 100), std::max(wy0, radar[1] - 100),
                         std::min(wx1, radar[0] + 100), std::min(wy1, radar[1] + 100));
  };
  constexpr std::size_t kScanPixels = 150;
  const auto shown = screenshot_when(
      home.path(), "counts-shown.png",
      [&](const auto& im) { return bar_shown(im) && warned(im) && scan_pixels(im) > kScanPixels; }, 180s);
  ASSERT_TRUE(shown && bar_shown(*shown)) << "the volume never reached the screen\n" << slurp(window.err);
  std::cout << "[counts] window, the scan under the warnings: " << scan_pixels(*shown)
            << " pixels around the radar changed\n";
  EXPECT_GT(scan_pixels(*shown), kScanPixels) << "the scan is not drawn under the warnings";
  for (const auto& w : kCountsWarnings) {
    SCOPED_TRACE(w.event);
    const double on = counts_outline_share(*shown, view, w, 0), beside = counts_outline_share(*shown, view, w, 10);
    std::cout << "[counts] window, " << w.event << ": " << on << " of its outline in its colour, " << beside
              << " beside it, over the scan\n";
    EXPECT_GE(on, 0.8) << "the warning is not outlined where it lies";
    EXPECT_LE(beside, 0.3) << "its colour stands beside the outline as much as on it";
  }
  const std::size_t first_gets = store.get_count(kArchiveBucketName, kCountsVolumeKey);
  const std::size_t first_listings = store.list_count(kArchiveBucketName, kCountsDayPrefix);
  std::cout << "[counts] window, a good volume: " << first_gets << " GETs, " << first_listings
            << " listings of its day\n";
  EXPECT_EQ(first_gets, 1u) << "a good volume is downloaded once";
  EXPECT_EQ(first_listings, 1u) << "the frame list and the first poll listed the day each";

  const auto unchanged = [&] {
    return counts_log_lines(slurp(window.err), {"newest volume of KLOT unchanged"});
  };
  const std::size_t unchanged_before = unchanged();
  store.server().clear_requests();
  ASSERT_TRUE(press_key(home.path(), "F5"));
  ASSERT_TRUE(test_support::wait_until([&] { return unchanged() > unchanged_before; }, 120s, 50ms))
      << "no newest-volume poll answered after F5\n"
      << slurp(window.err);
  const std::size_t listings = store.list_count(kArchiveBucketName, kCountsDayPrefix);
  const std::size_t gets = store.get_count(kArchiveBucketName, kCountsVolumeKey);
  std::cout << "[counts] window, F5 over it: " << listings << " listings of its day, " << gets << " GETs\n";
  EXPECT_EQ(listings, 1u) << "F5 lists the day once, afresh";
  EXPECT_EQ(gets, 0u) << "F5 downloaded the volume on screen again";
  const auto after = screenshot_when(home.path(), "counts-after-f5.png", bar_shown, 60s);
  EXPECT_TRUE(after && bar_shown(*after)) << "the volume left the screen";
  // Left alone until it asks for the warnings again at their cadence, then
  // the pointer passes over it, as a window on the desk is looked at again:
  // that asks no feed before the next cadence. (A window that took the idle
  // stretch for a wake from sleep would ask again at the look.)
  const std::size_t asked_before_look = alerts_asked(web).nationwide;
  ASSERT_TRUE(test_support::wait_until([&] { return alerts_asked(web).nationwide > asked_before_look; },
                                       gustline::kStandingFeedInterval + 180s, 100ms))
      << "the warnings were not asked again at their cadence\n"
      << slurp(window.err);
  for (int x : {300, 500, 700}) ASSERT_TRUE(move_pointer(home.path(), x, 500));
  ASSERT_TRUE(screenshot(home.path(), "counts-looked-at.png"));
  expect_alerts_at_their_cadence(web, started, true, "a good volume, F5 and a look after a while");

  EXPECT_TRUE(ends_on_sigterm(window));
}

// A live stream over the newest volume finds the folder being written near
// the end of the ring with a bounded number of listings before it takes its
// first chunk.
TEST(FetchCountsOnDisplay, ALiveStartListsTheRingABoundedNumberOfTimesBeforeItsFirstChunk) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(chunks_dir, "level2/chunks-KLOT");
  test_support::ObjectStoreServer store{{kArchiveBucketName, kChunksBucketName}};
  const auto live = real_chunks::load_real_live_volume(chunks_dir);
  const auto volume = base::read_build_tree_file(volume_path);
  ASSERT_TRUE(live && volume);
  // The volume being written in the ring's second-last folder, three older
  // ones before it, five minutes apart, each with its start chunk only.
  constexpr std::uint64_t kWritten = 998;
  for (std::uint64_t v = kWritten - 3; v < kWritten; ++v) {
    const auto older = live->volume_start - std::chrono::minutes(5 * (kWritten - v));
    store.put(kChunksBucketName, fmt::format("KLOT/{}/{:%Y%m%d-%H%M%S}-001-S", v, older), live->bodies[0],
              base::SysTime(older) + 1s);
  }
  for (std::size_t k = 0; k < live->names.size(); ++k)
    store.put(kChunksBucketName, fmt::format("KLOT/{}/{}", kWritten, live->names[k]), live->bodies[k],
              live->uploaded[k]);
  put_archived_before_live(store, *live, *volume);

  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = counts_window_env(home.path(), store, base::format_rfc3339(live->uploaded.back() + 30s));
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const std::string chunks_root = "/" + kChunksBucketName + "/";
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

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
