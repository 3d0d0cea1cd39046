// The standing feed refresh: which requests one refresh makes, when the frame
// makes one, and a run of frames on a clock of our own against loopback feeds.

#include "app/state/standing_feeds.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/frame/frame.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rq = layer_request;

constexpr std::string_view kMdPath = "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query";

// A short readable form of a request list: kinds and their arguments.
std::string describe(const std::vector<LayerRequest>& requests) {
  std::string out;
  for (const auto& r : requests) {
    if (!out.empty()) out += " ";
    if (const auto* a = std::get_if<rq::ActiveAlerts>(&r)) {
      out += "alerts[";
      for (const auto& [lat, lon] : a->points) out += fmt::format("({:.2f},{:.2f})", lat, lon);
      out += "]";
    } else if (std::holds_alternative<rq::MesoscaleDiscussions>(r)) {
      out += "mds";
    } else if (const auto* w = std::get_if<rq::WinterSeverity>(&r)) {
      out += fmt::format("wssi{}", w->day);
    } else if (const auto* e = std::get_if<rq::ExcessiveRainfall>(&r)) {
      out += fmt::format("ero{}", e->day);
    } else if (const auto* o = std::get_if<rq::SpcOutlook>(&r)) {
      out += fmt::format("spc{}/{}", o->day, o->category);
    } else if (const auto* c = std::get_if<rq::StormCells>(&r)) {
      out += "cells:" + c->site;
    } else {
      out += "?";
    }
  }
  return out;
}

TEST(StandingFeeds, RequestsOfOneRefresh) {
  struct Case {
    std::optional<std::string> site;
    bool marker;
    std::uint8_t wssi, ero, spc_day, spc_kind;
    std::string want;
  };
  // KTLX stands at 35.33 N 97.28 W; TOKC is a TDWR site, KXYZ no site at all.
  const Case cases[] = {
      {std::nullopt, false, 0, 0, 0, 0, "alerts[] mds"},
      {"KTLX", true, 0, 0, 0, 0, "alerts[(35.33,-97.28)(36.00,-95.00)] mds cells:KTLX"},
      {"TOKC", false, 0, 0, 0, 0, "alerts[(35.28,-97.51)] mds"},
      {"KXYZ", false, 0, 0, 0, 0, "alerts[] mds cells:KXYZ"},
      {std::nullopt, false, 2, 3, 4, 2, "alerts[] mds wssi2 ero3 spc4/0"},
      {std::nullopt, false, 0, 0, 1, 2, "alerts[] mds spc1/2"},
      {std::nullopt, false, 4, 4, 9, 1, "alerts[] mds"},
  };
  for (const auto& c : cases) {
    TestRecord app({.panes = {c.site}});
    if (c.marker) {
      Marker m;
      m.lat = 36;
      m.lon = -95;
      app.settings.markers = {m};
    }
    app.wssi_day = c.wssi;
    app.ero_day = c.ero;
    app.spc_outlook_day = c.spc_day;
    app.spc_outlook_kind = c.spc_kind;
    EXPECT_EQ(describe(standing_feed_requests(app, app)), c.want) << c.site.value_or("no site");
  }
}

TEST(StandingFeeds, DueEvery120WholeSeconds) {
  const Instant t{Instant{} + 100h};
  EXPECT_TRUE(standing_feeds_due(std::nullopt, t));
  EXPECT_FALSE(standing_feeds_due(t, t + 119999ms));
  EXPECT_TRUE(standing_feeds_due(t, t + 120s));
  EXPECT_TRUE(standing_feeds_due(t, t + 1h));
  EXPECT_FALSE(standing_feeds_due(t + 1s, t)) << "an instant ahead of now";
}

// Frames on our own clock against the alerts feed and a discussions service
// that is down: the first frame refreshes, the next one takes the alerts, no
// frame before 120 s asks again, the failure reaches the task error list.
TEST(StandingFeeds, FramesRefreshEvery120SecondsAndDrainTheResults) {
  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::UiHarness ui;
  test_support::FixtureServer server;
  test_support::serve_alert_zones(server);
  test_support::serve_text(server, "/alerts/active", test_support::alerts_fixture("active.geojson"));
  test_support::serve_text(server, std::string(kMdPath),
                           "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>", 503,
                           "text/html");
  (void)take_task_errors();

  TestRecord app({.panes = {std::nullopt}, .runtime = RuntimeThreads{2, 2}});
  std::atomic<int> repaints{0};
  app.repaint = [&] { ++repaints; };
  overlay_on(app.overlays, OverlayKind::Alerts) = true;
  app.http_client = std::make_shared<base::HttpClient>(test_support::rewritten_client_options(
      {{std::string(dezova::service::kNwsApi), server.base_url()},
       {std::string(dezova::service::kNoaaMapServices), server.base_url()}}));
  const auto count = [&](std::string_view path) {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  };
  const Instant t0 = Instant{} + 100h;
  const auto frame = [&](Instant t) {
    FrameInput in;
    in.now = t;
    in.wall = base::clock().now();
    in.focused = false;  // an unfocused window never wakes the feeds early
    ui.frame([&] { update_frame(app, in); });
  };

  frame(t0);
  EXPECT_EQ(app.last_feed_refresh, t0);
  std::vector<TaskError> errors;
  // The settings' writer may ask for a repaint too: wait for the alerts and the failure.
  test_support::wait_until(
      [&] {
        auto more = take_task_errors();
        errors.insert(errors.end(), more.begin(), more.end());
        return !errors.empty() && app.layer_results->size() >= 2;
      },
      60s, 10ms);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, "Mesoscale discussions") << "the toast names the feed that failed";
  EXPECT_NE(errors[0].error.find("503"), std::string::npos) << errors[0].error;
  ASSERT_EQ(app.layer_results->size(), 2u) << "the alerts arrived, and the failure is told";
  EXPECT_TRUE(app.alert_features.empty());

  const auto visible_before = app.feeds.visible_warnings;
  frame(t0 + 2s);
  EXPECT_EQ(app.layer_results->size(), 0u);
  // The failed feed is stale and says why; the warnings that came are current.
  const auto stale = stale_feeds(app.freshness, app.clock->now());
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_EQ(stale[0].name, "Mesoscale discussions");
  EXPECT_EQ(stale[0].reason, StaleReason::Failed);
  EXPECT_NE(stale[0].failure.find("503"), std::string::npos) << stale[0].failure;
  EXPECT_FALSE(app.alert_features.empty());
  EXPECT_FALSE(app.seen_alert_keys.items().empty());
  EXPECT_NE(app.feeds.visible_warnings, visible_before) << "the visible list is built anew after the alerts";
  ASSERT_TRUE(app.feeds.visible_warnings);
  EXPECT_FALSE(app.feeds.visible_warnings->empty()) << "the warnings that came are drawn";
  // The failed feed is asked again on its back-off's try, long before the
  // refresh; the one that answered waits for the refresh.
  frame(t0 + 119s);
  EXPECT_EQ(app.last_feed_refresh, t0);
  test_support::wait_until([&] { return count(kMdPath) >= 2 && app.layer_results->size() >= 1; }, 60s, 10ms);
  EXPECT_EQ(count("/alerts/active"), 1u);
  EXPECT_EQ(count(kMdPath), 2u);
  ASSERT_EQ(app.layer_results->size(), 1u) << "the retry's failure is told";

  frame(t0 + 120s);
  EXPECT_EQ(app.last_feed_refresh, t0 + 120s);
  // The refresh asks the good feed again; the one whose retry failed a
  // second ago waits its back-off's longer try.
  test_support::wait_until([&] { return count("/alerts/active") >= 2; }, 60s, 10ms);
  EXPECT_EQ(count("/alerts/active"), 2u);
  EXPECT_EQ(count(kMdPath), 2u);
  app.runtime->shutdown();
}

}  // namespace
}  // namespace gustline
