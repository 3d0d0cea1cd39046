// The pill's stale row says when a failing fetch is asked again as the fetch
// back-off set it, for a layer feed and for the pane's radar fetch alike,
// not a guess from how often the feed was asked before.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/frame/feed_results.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// "next try in …" as the pill words a wait of `until - now` (steady times).
std::string pill_next_try_words(Instant until, Instant now) {
  return "next try in " +
         freshness_span_text(std::chrono::floor<std::chrono::seconds>(
             std::chrono::ceil<base::SysTime::duration>(until - now)));
}

struct PillBackoff : ::testing::Test {
  PillBackoff() {
    server.route_prefix("*", "/", [](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>503</html>"};
    });
    app.http_client = std::make_shared<base::HttpClient>(test_support::rewritten_client_options(
        {{std::string(dezova::service::kNwsApi), server.base_url()},
         {std::string(dezova::service::kNoaaMapServices), server.base_url()}}));
    app.clock = &clock;
  }
  // The warnings asked as the frame's start rule asks (held to the back-off),
  // their failure taken as the frame takes it.
  void fetch_warnings() {
    spawn_app_task(app, layer_request::ActiveAlerts{}, now);
    ASSERT_TRUE(test_support::wait_until([&] { return app.layer_results->size() > 0; }, 60s));
    process_alert_feed_results(app, now);
  }
  void pass(std::chrono::seconds span) {
    now += span;
    clock.advance(span);
  }

  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::FixtureServer server;
  TestRecord app{{.panes = {"KLOT"}, .runtime = RuntimeThreads{1, 2}}};
  base::VirtualClock clock{*base::parse_rfc3339("2024-05-20T21:00:00Z")};
  Instant now = Instant{} + 1000h;
};

// The warnings fail when asked, and again a minute later: the row's next try
// is the back-off's (a few seconds after the second failure), not the
// minute between the two asks.
TEST_F(PillBackoff, AFailingFeedsNextTryIsItsBackOffs) {
  const LayerSlot slot = layer_slot_of(layer_request::ActiveAlerts{});
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) pass(60s);
    fetch_warnings();
    const auto* failing = app.layer_requests.backoff().failure(slot);
    ASSERT_TRUE(failing) << "the warnings' fetch failed";
    ASSERT_EQ(failing->failures, static_cast<std::uint32_t>(round));
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->text.starts_with("⚠ Warnings: ")) << mark->text;
    EXPECT_NE(mark->text.find(pill_next_try_words(failing->next_try, now)), std::string::npos) << mark->text;
    EXPECT_EQ(mark->text.find("next try in 1 min"), std::string::npos) << "the cadence's guess: " << mark->text;
  }
}

// The pane's radar volume fails: it is named beside the feeds with its
// error and the next try its back-off set, again later with the longer
// wait of a second failure, and no longer once the site answers.
TEST_F(PillBackoff, AFailingRadarFetchIsNamedWithItsBackOffsNextTry) {
  const std::string key = "KLOT20240520_205500_V06";
  const std::string error = key + ": HTTP status server error (500 Internal Server Error)";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) pass(30s);
    apply_radar_message(app, radar_fetch::LoadFailed{"KLOT", error, 0, key}, now);
    const auto* failing = app.radar_backoff.failure(key);
    ASSERT_TRUE(failing);
    ASSERT_EQ(failing->failures, static_cast<std::uint32_t>(round));
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    EXPECT_NE(mark->hover.find("Radar KLOT: " + error), std::string::npos) << mark->hover;
    EXPECT_NE(mark->hover.find(pill_next_try_words(failing->next_try, now)), std::string::npos) << mark->hover;
  }
  apply_radar_message(app, radar_fetch::Unchanged{"KLOT", 0}, now);
  const auto after = pill_view(app, {}).stale;
  EXPECT_TRUE(!after || after->hover.find("Radar KLOT") == std::string::npos) << after->hover;
}

}  // namespace
}  // namespace gustline
