// The pill's stale row says when a failing fetch is asked again, a layer
// feed's and the pane's radar fetch's alike: the later of the feed's cadence
// and its fetch back-off, as a time on the clock the pill's times are in, so
// the row stays still while the window waits.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/alerts/feature_time.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// "next try 4:00:04 PM CDT" as the pill words a try at `until` (a steady
// time, `now` on the record's clock) in the pane's zone.
std::string pill_next_try_words(const App& app, Instant until, Instant now) {
  const base::SysTime at = app.clock->now() + std::chrono::ceil<base::SysTime::duration>(until - now);
  return "next try " + format_feature_time_and_gpx(std::chrono::ceil<std::chrono::seconds>(at),
                                                   site_time_zone(app.panes[0].site, app.settings.time_display),
                                                   true);
}

struct PillBackoff : ::testing::Test {
  PillBackoff() { app.clock = &clock; }
  void pass(std::chrono::seconds span) {
    now += span;
    clock.advance(span);
  }

  TestRecord app{{.panes = {"KLOT"}}};
  base::VirtualClock clock{*base::parse_rfc3339("2024-05-20T21:00:00Z")};
  Instant now = Instant{} + 1000h;
};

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
    EXPECT_NE(mark->hover.find(pill_next_try_words(app, failing->next_try, now)), std::string::npos) << mark->hover;
  }
  apply_radar_message(app, radar_fetch::Unchanged{"KLOT", 0}, now);
  const auto after = pill_view(app, {}).stale;
  EXPECT_TRUE(!after || after->hover.find("Radar KLOT") == std::string::npos) << after->hover;
}

// The warnings feed fails each time it is asked, at the times of the
// rounds: the row's next try is the feed's next start by its cadence (its
// last start plus the time since the start before), on the clock of the
// pill's zone, none before a cadence is known, and the row stays as it is
// over the idle frames before that try.
TEST_F(PillBackoff, AFailingFeedsNextTryIsItsCadencesOnTheClockAndStaysStill) {
  const std::string error = "HTTP status 503 Service Unavailable";
  std::optional<LayerTicket> ticket;
  app.layer_task_hook = [&](LayerRequest, LayerTicket t) { ticket = std::move(t); };
  const struct {
    const char* what;
    std::chrono::seconds at;  // since the first
    TimeDisplay display;
    const char* cadence_words;  // the cadence's next start, as the row words it
  } rounds[] = {
      {"the first failure: no cadence yet", 0s, TimeDisplay::Utc, ""},
      {"a minute on", 60s, TimeDisplay::Utc, "next try 21:02:00Z"},
      {"6 s on", 66s, TimeDisplay::Utc, "next try 21:01:12Z"},
      {"34 s on, in the radar's zone", 100s, TimeDisplay::SiteLocal, "next try 4:02:14 PM CDT"},
  };
  const base::SysTime start = clock.now();
  for (std::size_t i = 0; i < std::size(rounds); ++i) {
    const auto& round = rounds[i];
    SCOPED_TRACE(round.what);
    pass(std::chrono::floor<std::chrono::seconds>(start + round.at - clock.now()));
    app.settings.time_display = round.display;
    // Asked, failed, and the failure taken as the frame takes it.
    spawn_app_task(app, layer_request::ActiveAlerts{});
    ASSERT_TRUE(ticket);
    ticket->fail(error);
    ticket->end();
    ASSERT_TRUE(app.layer_results->send(LayerAnswer{ticket->id, layer_payload::LayerFailed{"Warnings", error}}));
    process_alert_feed_results(app, now);
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->text.starts_with("⚠ Warnings: " + error + " · nothing received yet")) << mark->text;
    if (*round.cadence_words)
      EXPECT_TRUE(mark->text.ends_with(round.cadence_words)) << mark->text << "\nwanted: " << round.cadence_words;
    else
      EXPECT_EQ(mark->text.find("next try"), std::string::npos) << mark->text;
    // Idle frames a second apart, up to the try or the next round: nothing
    // in the row moves.
    const auto next = stale_feeds(app.freshness, clock.now()).at(0).next_try;
    base::SysTime until = i + 1 < std::size(rounds) ? start + rounds[i + 1].at - 1s : clock.now() + 30s;
    if (next) until = std::min(until, *next - 2s);
    for (int idle = 1; clock.now() + 1s <= until; ++idle) {
      pass(1s);
      process_alert_feed_results(app, now);
      ASSERT_EQ(pill_view(app, {}).stale->text, mark->text) << "after " << idle << " idle s";
    }
  }
}

}  // namespace
}  // namespace gustline
