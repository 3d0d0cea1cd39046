// The pill's stale row says when a failing fetch is really asked again, a
// layer feed's and the pane's radar fetch's alike: the feed's next ask on its
// schedule, or the first one after its fetch back-off's try when that wait is
// the longer, as a time on the clock the pill's times are in (a try under a
// minute away as such), so the row stays still while the window waits and
// through the retries of a feed that keeps failing.

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/alerts/feature_time.hpp"
#include "app/frame/drawn_frame.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starts/switched_feeds.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_tasks.hpp"
#include "app/state/standing_feeds.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/chrome/chrome_body.hpp"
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

// "next try 21:04:00Z" as the pill words a try at `at` on the record's clock.
std::string pill_next_try_words(const App& app, base::SysTime at) {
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
  // The warnings' stale row, empty while they are current.
  std::string warnings_row() const {
    const LayerSlot slot = layer_slot_of(layer_request::ActiveAlerts{});
    for (const auto& feed : stale_feeds(app.freshness, clock.now()))
      if (feed.slot == slot) return stale_feed_text(feed, clock.now(), site_time_zone(app.panes[0].site, app.settings.time_display));
    return "";
  }
  // Every request the frame starts fails as the warnings service does when
  // it answers 503: the ticket marked failed and the failure on the channel.
  // Returns the slots of the requests it failed.
  std::vector<LayerSlot> fail_started() {
    std::vector<LayerSlot> slots;
    for (auto& [request, ticket] : std::exchange(started, {})) {
      ticket.fail(kError);
      ticket.end();
      EXPECT_TRUE(app.layer_results->send(
          LayerAnswer{ticket.id, layer_payload::LayerFailed{std::string(layer_feed_name(request)), kError}}));
      slots.push_back(ticket.id.slot);
    }
    return slots;
  }
  void hook_starts() {
    app.layer_task_hook = [this](LayerRequest r, LayerTicket t) { started.emplace_back(std::move(r), std::move(t)); };
  }

  static constexpr const char* kError = "HTTP status 503 Service Unavailable";
  std::vector<std::pair<LayerRequest, LayerTicket>> started;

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
    apply_radar_message(app, app, app, radar_fetch::LoadFailed{"KLOT", error, 0, key}, now);
    const auto* failing = app.radar_backoff.failure(key);
    ASSERT_TRUE(failing);
    ASSERT_EQ(failing->failures, static_cast<std::uint32_t>(round));
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    // The library's message in a reader's words.
    EXPECT_NE(mark->hover.find("Radar KLOT: the service answered 500"), std::string::npos) << mark->hover;
    EXPECT_NE(mark->hover.find(pill_next_try_words(app, failing->next_try, now)), std::string::npos) << mark->hover;
  }
  apply_radar_message(app, app, app, radar_fetch::Unchanged{"KLOT", 0}, now);
  const auto after = pill_view(app, {}).stale;
  EXPECT_TRUE(!after || after->hover.find("Radar KLOT") == std::string::npos) << after->hover;
}

// The warnings feed fails each time it is asked, at the times of the
// rounds (asked by hand, so no back-off holds it): the row's next try is the
// feed's next start by its cadence (its last start plus the time since the
// start before) while the back-off's wait is the shorter, on the clock of
// the pill's zone, none before a cadence is known, and the row stays as it
// is over the idle frames before that try.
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
      {"a minute and a half on", 150s, TimeDisplay::Utc, "next try 21:04:00Z"},
      {"150 s on, in the radar's zone", 300s, TimeDisplay::SiteLocal, "next try 4:07:30 PM CDT"},
  };
  const base::SysTime start = clock.now();
  for (std::size_t i = 0; i < std::size(rounds); ++i) {
    const auto& round = rounds[i];
    SCOPED_TRACE(round.what);
    pass(std::chrono::floor<std::chrono::seconds>(start + round.at - clock.now()));
    app.settings.time_display = round.display;
    // Asked, failed, and the failure taken as the frame takes it.
    spawn_app_task({app, app, app}, layer_request::ActiveAlerts{});
    ASSERT_TRUE(ticket);
    ticket->fail(error);
    ticket->end();
    ASSERT_TRUE(app.layer_results->send(LayerAnswer{ticket->id, layer_payload::LayerFailed{"Warnings", error}}));
    process_alert_feed_results(app, now);
    const auto mark = pill_view(app, {}).stale;
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->text.starts_with("⚠ Warnings: the service answered 503 · nothing received yet")) << mark->text;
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

// The standing feeds asked as the frame asks them, a frame a second, every
// fetch failing, for 40 minutes: a failed standing feed is asked every frame,
// so it is retried at its back-off's tries, not at the next refresh. After
// each failure the warnings' row names when the feed is next started: under
// a minute away as such, else the time, also once the back-off's wait
// outlasts the refresh's 120 s; and the row changes only when a failure is
// taken (or at the first held-back ask, which makes the schedule known),
// never when a retry starts or a try's time comes.
TEST_F(PillBackoff, AFailingFeedsNextTryIsWhenItIsReallyAskedAgain) {
  hook_starts();
  app.settings.time_display = TimeDisplay::Utc;
  const LayerSlot slot = layer_slot_of(layer_request::ActiveAlerts{});
  struct Failure {
    base::SysTime at;
    std::string row;
    std::chrono::milliseconds backoff_wait;
  };
  std::vector<Failure> failures;
  std::vector<base::SysTime> starts, cell_starts;
  // The radar's storm cells, a standing feed of the pane's site.
  const LayerSlot cells_slot = layer_slot_of(layer_request::StormCells{"KLOT"});
  std::string row;
  for (int second = 0; second < 40 * 60; ++second) {
    SCOPED_TRACE(second);
    if (second > 0) pass(1s);
    alert_refresh_step(app, app, app, app, now);
    for (const auto& [request, ticket] : started) {
      if (ticket.id.slot == slot) starts.push_back(clock.now());
      if (ticket.id.slot == cells_slot) cell_starts.push_back(clock.now());
    }
    const auto failed = fail_started();
    process_alert_feed_results(app, now);
    const std::string was = std::exchange(row, warnings_row());
    if (std::ranges::find(failed, slot) == failed.end()) {
      if (second > 1 || failures.size() != 1) ASSERT_EQ(row, was) << "the row moved with no failure taken";
      continue;
    }
    const auto* failing = app.layer_requests.backoff().failure(slot);
    ASSERT_TRUE(failing);
    failures.push_back({clock.now(), row, std::chrono::duration_cast<std::chrono::milliseconds>(failing->next_try - now)});
  }
  ASSERT_GE(failures.size(), 9u);
  ASSERT_EQ(starts.size(), failures.size());
  EXPECT_EQ(failures[0].row.find("next try"), std::string::npos)
      << "before a second ask the feed's schedule is unknown: " << failures[0].row;
  // The first retries follow the back-off's short waits, well before the refresh.
  EXPECT_LT(starts[1] - starts[0], 10s);
  EXPECT_LT(starts[4] - starts[0], kStandingFeedInterval);
  ASSERT_GE(cell_starts.size(), 5u);
  EXPECT_LT(cell_starts[1] - cell_starts[0], 10s) << "the storm cells failing at start waited for the refresh";
  EXPECT_LT(cell_starts[4] - cell_starts[0], kStandingFeedInterval);
  int outlasting = 0;
  for (std::size_t i = 1; i + 1 < failures.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string want = starts[i + 1] - failures[i].at < 60s ? std::string("next try in under a minute")
                                                                  : pill_next_try_words(app, starts[i + 1]);
    EXPECT_TRUE(failures[i].row.ends_with(want)) << failures[i].row << "\nwanted: " << want;
    outlasting += failures[i].backoff_wait > kStandingFeedInterval;
  }
  EXPECT_GE(outlasting, 3) << "the back-off's wait outlasted the refresh";
}

// A feed the frame asks for every frame while it has nothing, as a view's
// layer is, fails each time: retried at the back-off's waits of 2, 4, 8, 16
// and 32 s, its row reads one text over those retries, and the pill is
// painted again only when that text comes: a try under a minute away is told
// as such, not as a new time at each retry.
TEST_F(PillBackoff, AFeedFailingWithShortRetriesKeepsOneRow) {
  hook_starts();
  test_support::UiHarness ui;
  const LayerSlot slot = layer_slot_of(layer_request::ActiveAlerts{});
  DrawnFrame drawn;
  int paints = 0, retries = 0;
  std::string row;
  std::vector<std::string> rows;
  for (int second = 0; second < 600; ++second) {
    SCOPED_TRACE(second);
    if (second > 0) pass(1s);
    if (!app.layer_requests.in_flight(slot))
      spawn_app_task({app, app, app}, layer_request::ActiveAlerts{}, now);
    // Its sixth try waits 64 s: from there the row names a time.
    const auto* failing = app.layer_requests.backoff().failure(slot);
    if (!started.empty() && failing && failing->failures == 5) break;
    retries += !started.empty() && failing;
    fail_started();
    process_alert_feed_results(app, now);
    ui.frame([&] { draw_window_chrome(chrome_view(app, {0, 0, 1280, 800}, false, false, {80, 160, 255})); });
    const bool painted = drawn.changed_area(*ImGui::GetDrawData()).has_value();
    if (std::exchange(row, warnings_row()) != row) {
      rows.push_back(row);
      continue;
    }
    // The first frames lay the chrome out.
    if (second > 3) paints += painted;
  }
  EXPECT_EQ(retries, 4);
  ASSERT_EQ(rows.size(), 2u) << "the first failure, then its try under a minute away once the schedule is known";
  EXPECT_EQ(rows[1], "Warnings: the service answered 503 · nothing received yet · next try in under a minute");
  EXPECT_EQ(paints, 0) << "the pill was painted again while its row stood";
}

}  // namespace
}  // namespace gustline
