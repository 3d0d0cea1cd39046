// Hosts that fail, in the real window: the basemap's host answering 503, the
// warnings' host an error page served as 200, the radar bucket 503. The map
// must not stay black and silent: each failure is named in an error toast.

#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <string>

#include "app/tests/window_support.hpp"
#include "app/tiles/vector_source.hpp"
#include "dezova/feeds/feed.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

TEST(FailuresXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("FailuresOnDisplay");
}

// Every answer a 503 with its HTML page, as a service that is down.
void failures_window_refuse(test_support::FixtureServer& server) {
  server.route_prefix("*", "/", [](const FixtureRequest&) {
    return FixtureResponse{
        503, {{"Content-Type", "text/html"}}, "<html><body>503 Service Unavailable</body></html>"};
  });
}

// Error toasts stand at the right, left of the colour bar, from about a
// third of the way down; their border is (220, 90, 90).
std::size_t failures_window_error_toast(const gustline::RgbaImage& im) {
  const int w = static_cast<int>(im.width);
  return count_colour(im, 220, 90, 90, 12, w - 460, 300, w, 720);
}

// The pane's basemap line: amber text along the bottom left, above the
// time bar.
std::size_t failures_window_basemap_line(const gustline::RgbaImage& im) {
  const int h = static_cast<int>(im.height);
  return count_colour(im, 240, 190, 90, 12, 0, h - 200, 720, h);
}

TEST(FailuresOnDisplay, AFailedBasemapAndAFailedFeedAreNamedOnScreen) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  test_support::FixtureServer down;
  failures_window_refuse(down);
  test_support::FixtureServer portal;  // a captive portal: an HTML page at 200 for everything
  portal.route_prefix("*", "/", [](const FixtureRequest&) {
    return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html><body>Please sign in</body></html>"};
  });
  auto env = window_env(home.path());
  add_rewrite(env, std::string(gustline::vector_tile_host()), down.base_url());
  add_rewrite(env, test_support::ObjectStoreServer::public_url(std::string(radar_archive::kArchiveBucket)),
              down.base_url());
  add_rewrite(env, std::string(dezova::service::kNoaaMapServices), down.base_url());
  add_rewrite(env, std::string(dezova::service::kNwsApi), portal.base_url());
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  std::string why;
  const Child window = open_window({}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  std::size_t border = 0;
  const auto shown = screenshot_when(
      home.path(), "failed_hosts.png",
      [&](const gustline::RgbaImage& im) {
        border = failures_window_error_toast(im);
        return border > 200;
      },
      120s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(border, 200u) << "no error toast while the basemap's host and the warnings fail\n"
                          << slurp(window.err);
  // The toast goes after its seconds; the pane's load-state line, in amber
  // (240, 190, 90) at the bottom left above the time bar, stays while the
  // basemap's host fails.
  std::size_t line = 0;
  const auto lasting = screenshot_when(
      home.path(), "failed_basemap_line.png",
      [&](const gustline::RgbaImage& im) {
        line = failures_window_basemap_line(im);
        return line > 20 && failures_window_error_toast(im) == 0;
      },
      120s);
  ASSERT_TRUE(lasting) << "no screenshot";
  EXPECT_GT(line, 20u) << "no lasting basemap line once the toast went\n" << slurp(window.err);
  // Both hosts were asked, and each failure went out under the name a user
  // knows it by, which is what the toast leads with.
  test_support::wait_until(
      [&] {
        const std::string err = slurp(window.err);
        return err.find("Basemap: ") != std::string::npos && err.find("Warnings: ") != std::string::npos;
      },
      60s, 50ms);
  const std::string err = slurp(window.err);
  EXPECT_NE(err.find("Basemap: " + std::string(gustline::vector_tile_host()) + "/planet answered HTTP 503"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Warnings: "), std::string::npos) << err;
  EXPECT_GT(down.request_count(), 0u);
  EXPECT_GT(portal.request_count(), 0u);

  EXPECT_TRUE(ends_on_sigterm(window));
}

// The pill's stale row: amber (235, 170, 40) text in the top-left corner.
std::size_t failures_window_stale_row(const gustline::RgbaImage& im) {
  return count_colour(im, 235, 170, 40, 12, 0, 0, 760, 170);
}
// The time badge's word on the time bar (ground (20, 22, 27)) along the
// bottom rows, in the ink of one word: LIVE green, LOADING blue, FAILED red,
// STALLED orange, LOOP the live loop's darker green.
using FailuresWindowInk = std::array<std::uint8_t, 3>;
constexpr FailuresWindowInk kLiveInk{61, 213, 107}, kLoadingInk{120, 160, 220}, kFailedInk{230, 80, 60},
    kStalledInk{220, 120, 0}, kLoopInk{61, 160, 90};
std::size_t failures_window_badge(const gustline::RgbaImage& im, const FailuresWindowInk& ink) {
  const int w = static_cast<int>(im.width), h = static_cast<int>(im.height);
  return count_text_colour(im, ink, {20, 22, 27}, 8, 0, h - 220, w, h);
}

// Closer in than the other KLOT cases: the radar's sweep fills the map's middle.
constexpr const char* kFailuresKlotLink = "gustline://goto/KLOT,-88.0847,41.6044,9";

// A home past its first run and the radar archive's bucket on a loopback
// store, the window's environment (no basemap) sending the bucket there.
struct FailuresWindowArchive {
  const std::string bucket{radar_archive::kArchiveBucket};
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{bucket}};
  std::map<std::string, std::string> env;

  FailuresWindowArchive() {
    write_settings_past_first_run(home.path());
    env = window_env_without_basemap(home.path());
    add_rewrite(env, test_support::ObjectStoreServer::public_url(bucket),
                store.server().base_url() + "/" + bucket);
  }
  // The window on KLOT through `link`, its clock at `now`.
  Child open(const std::string& link, const std::string& now, std::string& why) {
    env["GUSTLINE_TEST_NOW"] = now;
    return open_window({gustline_exe().string(), link}, env, home.path(), why);
  }
};

// The warnings feed failing and the newest volume hanging, in the real window:
// the failed feed is named in the pill's stale row long after its toast has
// gone, and while the newest volume's download hangs the time badge says it
// is loading, never LIVE over a map with no radar.
TEST(FailuresOnDisplay, AStaleFeedAndAHungVolumeAreNotShownAsCurrent) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  FailuresWindowArchive archive;
  test_support::FixtureServer down;
  failures_window_refuse(down);
  archive.store.put(archive.bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", slurp(volume),
                    base::SysTime{});
  archive.store.set_download_delay(std::chrono::hours(1));  // listed, never delivered
  add_rewrite(archive.env, std::string(dezova::service::kNoaaMapServices), down.base_url());
  add_rewrite(archive.env, std::string(dezova::service::kNwsApi), down.base_url());
  std::string why;
  const Child window = archive.open(kKlotViewLink, "2022-03-17T00:12:00Z", why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  std::size_t stale = 0, loading = 0, live = 0;
  const auto shown = screenshot_when(
      archive.home.path(), "stale_and_loading.png",
      [&](const gustline::RgbaImage& im) {
        stale = failures_window_stale_row(im);
        loading = failures_window_badge(im, kLoadingInk);
        live = failures_window_badge(im, kLiveInk);
        return stale > 20 && loading > 10 && failures_window_error_toast(im) == 0;
      },
      120s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(stale, 20u) << "no stale row naming the failed warnings feed once its toast went\n" << slurp(window.err);
  EXPECT_GT(loading, 10u) << "no loading mark while the newest volume downloads\n" << slurp(window.err);
  EXPECT_EQ(live, 0u) << "LIVE over a map whose newest volume has not arrived";
  EXPECT_GT(archive.store.max_downloads_in_flight(), 0u) << "the newest volume was asked for";

  EXPECT_TRUE(ends_on_sigterm(window));
}

// A real KLOT sweep on screen, then a newer volume listed whose download
// hangs and later fails: the sweep stays drawn all along, the badge names the
// hang and then the failure, and LIVE, seen over the sweep while it was the
// newest, is never shown over it again.
TEST(FailuresOnDisplay, TheSweepStaysOnScreenWhileTheNextDownloadStalls) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  FailuresWindowArchive archive;
  const auto day = std::chrono::sys_days{std::chrono::year{2022} / 3 / 17};
  const std::string bytes = slurp(volume);
  archive.store.put(archive.bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", bytes, day + 9min);
  std::string why;
  const Child window = archive.open(kFailuresKlotLink, "2022-03-17T00:15:00Z", why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto ref = table_colours("REF"), vel = table_colours("VEL");
  ASSERT_FALSE(ref.empty());
  // The radar sits in the middle of the map: a box around it.
  const std::array<int, 4> box{340, 100, 940, 700};
  std::size_t sweep = 0, live = 0, stalled = 0, failed = 0;
  const auto read = [&](const gustline::RgbaImage& im) {
    sweep = own_colours(im, ref, vel, box);
    live = failures_window_badge(im, kLiveInk);
    stalled = failures_window_badge(im, kStalledInk);
    failed = failures_window_badge(im, kFailedInk);
  };
  const auto first = screenshot_when(
      archive.home.path(), "sweep_live.png",
      [&](const gustline::RgbaImage& im) {
        read(im);
        return sweep > 1000 && live > 10;
      },
      120s);
  ASSERT_TRUE(first) << "no screenshot";
  ASSERT_GT(sweep, 1000u) << "the first volume's sweep never showed\n" << slurp(window.err);
  ASSERT_GT(live, 10u) << "the newest volume in hand is not shown live";

  // A newer volume is listed; its download never comes.
  archive.store.set_download_delay(std::chrono::hours(1));
  archive.store.put(archive.bucket, "2022/03/17/KLOT/KLOT20220317_001342_V06", bytes, day + 14min);
  const auto hung = screenshot_when(
      archive.home.path(), "sweep_stalled.png",
      [&](const gustline::RgbaImage& im) {
        read(im);
        return sweep > 1000 && stalled > 10;
      },
      180s);
  ASSERT_TRUE(hung) << "no screenshot";
  EXPECT_GT(stalled, 10u) << "the hung download is not named\n" << slurp(window.err);
  EXPECT_GT(sweep, 1000u) << "the sweep went while the next volume's download hung";
  EXPECT_EQ(live, 0u) << "LIVE over the volume before the one downloading";
  EXPECT_GT(archive.store.max_downloads_in_flight(), 0u) << "the newer volume was asked for";

  // The store refuses from now on; the download in flight hangs until given up.
  archive.store.fail_downloads(503);
  const auto refused = screenshot_when(
      archive.home.path(), "sweep_failed.png",
      [&](const gustline::RgbaImage& im) {
        read(im);
        return failed > 10;
      },
      180s);
  ASSERT_TRUE(refused) << "no screenshot";
  EXPECT_GT(failed, 10u) << "the failed download is not named\n" << slurp(window.err);
  EXPECT_GT(sweep, 1000u) << "the sweep went when the next volume's download failed";
  EXPECT_EQ(live, 0u) << "LIVE after the newest volume failed to come";

  EXPECT_TRUE(ends_on_sigterm(window));
}

// Amber (235, 170, 40) in the side panel's list under its tabs, below
// where the pill's own stale line stands.
std::size_t failures_window_panel_amber(const gustline::RgbaImage& im) {
  return count_colour(im, 235, 170, 40, 14, 10, 120, 330, 560);
}

// A storm-day start with the services failing: the KLOT scan drawn, the
// newest volume listed after it answering 500, the warnings service a 503
// from the start. The badge says FAILED at the newest volume's first
// failure (before it is asked again), never a green LOOP over a loop that
// does not play; the Alerts list says its feed is failing instead of an
// all-clear.
TEST(FailuresOnDisplay, AFailedNewestVolumeAndAFailedWarningsFeedAreNamedAtOnce) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  FailuresWindowArchive archive;
  test_support::FixtureServer warnings;
  failures_window_refuse(warnings);
  const auto day = std::chrono::sys_days{std::chrono::year{2022} / 3 / 17};
  const std::string bytes = slurp(volume);
  const std::string newest = "2022/03/17/KLOT/KLOT20220317_001342_V06";
  archive.store.put(archive.bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", bytes, day + 9min);
  archive.store.put(archive.bucket, newest, bytes, day + 14min);
  archive.store.answer_instead(
      archive.bucket, newest,
      FixtureResponse{500,
                      {{"Content-Type", "application/xml"}},
                      "<Error><Code>InternalError</Code><Message>We encountered an internal "
                      "error.</Message></Error>"});
  add_rewrite(archive.env, std::string(dezova::service::kNwsApi), warnings.base_url());
  std::string why;
  const Child window = archive.open(kFailuresKlotLink, "2022-03-17T00:16:00Z", why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  const auto ref = table_colours("REF"), vel = table_colours("VEL");
  const std::array<int, 4> box{340, 100, 940, 700};
  std::size_t sweep = 0, failed = 0, loop = 0, live = 0;
  std::size_t asked_when_failed = 0;
  const auto shown = screenshot_when(
      archive.home.path(), "newest_failed.png",
      [&](const gustline::RgbaImage& im) {
        sweep = own_colours(im, ref, vel, box);
        failed = failures_window_badge(im, kFailedInk);
        loop = failures_window_badge(im, kLoopInk);
        live = failures_window_badge(im, kLiveInk);
        asked_when_failed = archive.store.get_count(archive.bucket, newest);
        return sweep > 1000 && failed > 10;
      },
      180s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(sweep, 1000u) << "the volume before the failed one is not kept on screen\n" << slurp(window.err);
  EXPECT_GT(failed, 10u) << "the newest volume's 500 is not named FAILED\n" << slurp(window.err);
  EXPECT_EQ(asked_when_failed, 1u) << "FAILED came only after the newest volume was asked again";
  EXPECT_EQ(loop, 0u) << "LOOP beside FAILED while no loop plays";
  EXPECT_EQ(live, 0u);

  // The Alerts list ("a" opens it): the feed's failure in amber under the
  // tabs, where an all-clear stood before.
  const std::size_t amber_before = failures_window_panel_amber(*shown);
  ASSERT_TRUE(press_key(archive.home.path(), "a")) << "xdotool is missing (scripts/setup installs it)";
  std::size_t amber = 0;
  const auto listed = screenshot_when(
      archive.home.path(), "alerts_feed_failing.png",
      [&](const gustline::RgbaImage& im) {
        amber = failures_window_panel_amber(im);
        return amber > amber_before + 60;
      },
      120s);
  ASSERT_TRUE(listed) << "no screenshot";
  EXPECT_GT(amber, amber_before + 60) << "the Alerts list does not say its feed fails\n" << slurp(window.err);
  EXPECT_GT(warnings.request_count(), 0u) << "the warnings were asked for";

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
