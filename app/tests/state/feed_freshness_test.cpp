// How current each feed is: the table's rule on a virtual clock, and real
// fetches of the warnings and discussions feeds against a loopback service
// that fails in each of the ways a service fails (a 503, an HTML page at 200,
// a body that stalls, a body cut short), read back through the pill's stale
// row and the bell's badge.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app/frame/feed_results.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/drawer_strip/drawer_strip_view.hpp"
#include "app/ui/panel/alerts_view.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
namespace rq = layer_request;

const base::SysTime kT0 = *base::parse_rfc3339("2024-05-20T21:00:00Z");

// The rule over one feed's history, step by step on a virtual clock.
TEST(FeedFreshness, OneRuleForEveryFeed) {
  struct Step {
    const char* what;
    std::chrono::seconds at;
    enum { Start, Answer, Fail, Look } kind;
    std::optional<StaleReason> stale;  // at a Look
    std::string text;                  // the status text at a Look, when stale
  };
  const Step steps[] = {
      {"asked once", 0s, Step::Start, {}, ""},
      {"in flight for a while", 30s, Step::Look, std::nullopt, ""},
      {"in flight too long", 61s, Step::Look, StaleReason::Stalled,
       "Warnings: the fetch has hung · nothing received yet"},
      {"the answer comes", 62s, Step::Answer, {}, ""},
      {"current", 63s, Step::Look, std::nullopt, ""},
      {"asked again", 120s, Step::Start, {}, ""},
      {"it fails", 121s, Step::Fail, {}, ""},
      {"stale with its failure, age and next try", 130s, Step::Look, StaleReason::Failed,
       "Warnings: the service answered 503 · last good 1 min ago · next try 21:04:00Z"},
      {"asked on cadence", 240s, Step::Start, {}, ""},
      {"answered", 241s, Step::Answer, {}, ""},
      {"current again", 242s, Step::Look, std::nullopt, ""},
      {"asked on cadence", 360s, Step::Start, {}, ""},
      {"and failing", 361s, Step::Fail, {}, ""},
      {"asked at the next try", 480s, Step::Start, {}, ""},
      {"answered", 481s, Step::Answer, {}, ""},
      {"current once more", 482s, Step::Look, std::nullopt, ""},
      {"its layer switched off: not asked for long", 1200s, Step::Look, std::nullopt, ""},
  };
  FeedFreshnessTable table;
  const LayerSlot slot = layer_slot_of(rq::ActiveAlerts{});
  for (const Step& s : steps) {
    SCOPED_TRACE(fmt::format("{} at {} s", s.what, s.at.count()));
    const base::SysTime now = kT0 + s.at;
    switch (s.kind) {
      case Step::Start: table.started(slot, "Warnings", now); break;
      case Step::Answer: table.answered(slot, now); break;
      case Step::Fail: table.failed(slot, "HTTP status server error (503 Service Unavailable)\nfor url", now); break;
      case Step::Look: {
        const auto stale = stale_feeds(table, now);
        // Whatever the reason, a stale feed's layer is drawn weaker.
        EXPECT_EQ(feed_strength(table, slot, now), s.stale ? kStaleLayerStrength : 1.0f);
        if (!s.stale) {
          EXPECT_TRUE(stale.empty()) << stale_feed_text(stale.front(), now, nullptr);
          break;
        }
        ASSERT_EQ(stale.size(), 1u);
        EXPECT_EQ(stale[0].reason, *s.stale);
        EXPECT_EQ(stale_feed_text(stale[0], now, nullptr), s.text);
        break;
      }
    }
  }
  // Overdue: started on a 120 s cadence, answers dropped, no failure either.
  FeedFreshnessTable quiet;
  quiet.started(slot, "Warnings", kT0);
  quiet.answered(slot, kT0 + 1s);
  for (int k = 1; k <= 3; ++k) {
    quiet.started(slot, "Warnings", kT0 + k * 120s);
    quiet.answered(slot, kT0 + k * 120s + 1s);
  }
  quiet.started(slot, "Warnings", kT0 + 480s);  // answered, then superseded
  const auto late = feed_staleness(slot, *quiet.find(slot), kT0 + 480s + 50s);
  EXPECT_FALSE(late) << "in flight 50 s, answered 2 min ago";
  FeedFreshness overdue = *quiet.find(slot);
  overdue.in_flight = false;
  EXPECT_FALSE(feed_staleness(slot, overdue, kT0 + 480s + 179s)) << "answered 298 s ago: within twice the cadence and a minute";
  EXPECT_EQ(feed_strength(table, "kind/99", kT0), 1.0f) << "a feed never asked for draws nothing stale";
  const auto far = feed_staleness(slot, overdue, kT0 + 480s + 190s);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->reason, StaleReason::Overdue);
  EXPECT_EQ(stale_feed_text(*far, kT0 + 480s + 190s, nullptr), "Warnings: no new answer · last good 5 min ago");
}

// The storm cells at start: the layer and the site each ask at once, both
// fail, and the next poll comes two minutes later. The two asks a second
// apart are one ask, not a one-second schedule, so the failure stays on
// screen until that poll (it left after a minute), and the schedule is
// learnt from the polls.
TEST(FeedFreshness, AsksAtOnceAreNotTheFeedsSchedule) {
  FeedFreshnessTable table;
  const LayerSlot slot = layer_slot_of(rq::StormCells{});
  const auto ask = [&](std::chrono::milliseconds at) {
    table.asked(slot, kT0 + at, false);
    table.started(slot, "Storm cells", kT0 + at);
    table.failed(slot, "HTTP status client error (404 Not Found) for url (x)", kT0 + at + 200ms);
  };
  ask(0ms);
  ask(1200ms);
  for (const auto at : {30s, 70s, 110s}) {
    SCOPED_TRACE(fmt::format("{} s after the first ask", at.count()));
    const auto stale = stale_feeds(table, kT0 + at);
    ASSERT_EQ(stale.size(), 1u) << "the failing feed left the screen before its next poll";
    EXPECT_EQ(stale[0].reason, StaleReason::Failed);
    EXPECT_EQ(stale_feed_text(stale[0], kT0 + at, nullptr), "Storm cells: the service answered 404 · nothing received yet");
  }
  ask(120s);
  EXPECT_EQ(stale_feeds(table, kT0 + 200s).size(), 1u);
  EXPECT_EQ(stale_feeds(table, kT0 + 120s + 2 * 119s + 50s).size(), 1u) << "within twice the polls' cadence and a minute";
  EXPECT_TRUE(stale_feeds(table, kT0 + 120s + 2 * 119s + 70s).empty()) << "its layer switched off: not asked for long";
}

// Ages and waits in steps of a minute or more, so a row that holds one stays
// still while the window waits.
// A list filled from a feed (the Alerts tab) says what its feed went
// through: an empty list is an all-clear only after a good answer of a
// current feed.
TEST(FeedFreshness, AListSaysWhenItsFeedNeverAnsweredOrFails) {
  const LayerSlot slot = layer_slot_of(rq::ActiveAlerts{});
  struct Case {
    const char* what;
    std::function<void(FeedFreshnessTable&)> history;
    std::optional<FeedListNote> note;
    const char* tab_empty;
    const char* count_empty;
  };
  const Case cases[] = {
      {"never asked", [](FeedFreshnessTable&) {}, FeedListNote{"Warnings: waiting for the first answer", false},
       "Alerts …", "waiting for the feed"},
      {"the first ask in flight", [&](FeedFreshnessTable& t) { t.started(slot, "Warnings", kT0 - 10s); },
       FeedListNote{"Warnings: waiting for the first answer", false}, "Alerts …", "waiting for the feed"},
      {"failing from the start",
       [&](FeedFreshnessTable& t) {
         t.started(slot, "Warnings", kT0 - 70s);
         t.failed(slot, "api.weather.gov answered HTTP 503\n<html>", kT0 - 65s);
         t.started(slot, "Warnings", kT0 - 10s);
         t.failed(slot, "api.weather.gov answered HTTP 503", kT0 - 5s);
       },
       FeedListNote{"Warnings: api.weather.gov answered 503 · nothing received yet · next try 21:00:50Z", true},
       "Alerts ⚠", "0 in view · feed failing"},
      {"a good answer, then a failure",
       [&](FeedFreshnessTable& t) {
         t.started(slot, "Warnings", kT0 - 70s);
         t.answered(slot, kT0 - 65s);
         t.started(slot, "Warnings", kT0 - 10s);
         t.failed(slot, "api.weather.gov answered HTTP 503", kT0 - 5s);
       },
       FeedListNote{"Warnings: api.weather.gov answered 503 · last good 1 min ago · next try "
                    "21:00:50Z",
                    true},
       "Alerts ⚠", "0 in view · feed failing"},
      {"answered and current",
       [&](FeedFreshnessTable& t) {
         t.started(slot, "Warnings", kT0 - 10s);
         t.answered(slot, kT0 - 5s);
       },
       std::nullopt, "Alerts", "0 in view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeedFreshnessTable t;
    c.history(t);
    const auto note = feed_list_note(t, slot, "Warnings", kT0, nullptr);
    EXPECT_EQ(note, c.note) << (note ? note->text : "none");
    EXPECT_EQ(alerts_tab_text(0, note), c.tab_empty);
    EXPECT_EQ(alerts_count_text(0, note), c.count_empty);
    if (note && note->failing) {
      EXPECT_EQ(alerts_tab_text(3, note), "Alerts (3) ⚠");
    }
  }
}

TEST(FeedFreshness, AgesChangeAtMostOnceAMinute) {
  const std::pair<std::chrono::seconds, std::string_view> spans[] = {
      {-5s, "under a minute"}, {0s, "under a minute"}, {59s, "under a minute"}, {60s, "1 min"},
      {89s, "1 min"},          {90s, "2 min"},          {5399s, "90 min"},        {5400s, "2 h"},
  };
  for (const auto& [span, text] : spans) EXPECT_EQ(freshness_span_text(span), text) << span.count();
  // Over an hour a second at a time, the row of a feed that failed after a
  // good answer reads no more texts than there are minutes.
  StaleFeed feed;
  feed.name = "Warnings";
  feed.failure = "HTTP status 503";
  feed.last_good = kT0;
  feed.next_try = kT0 + 2h;
  std::set<std::string> texts;
  for (auto at = kT0; at < kT0 + 1h; at += 1s) texts.insert(stale_feed_text(feed, at, nullptr));
  EXPECT_LE(texts.size(), 61u);
  EXPECT_TRUE(texts.contains("Warnings: the service answered 503 · last good under a minute ago · next try 23:00:00Z"));
}

// The loopback NWS and map services, with the warnings or the discussions
// failing as the case says; the window's record with a virtual clock.
struct FailingService {
  test_support::LoopbackOnly loopback;
  test_support::TempHome home;  // the warnings' snapshot is written under it
  test_support::FixtureServer server;
  TestRecord app{{.panes = {std::nullopt}, .runtime = RuntimeThreads{1, 2}}};
  base::VirtualClock clock{kT0};
  FailingService() {
    overlay_on(app.overlays, OverlayKind::Alerts) = true;
    test_support::serve_alert_zones(server);
    auto options = test_support::rewritten_client_options(
        {{std::string(dezova::service::kNwsApi), server.base_url()},
         {std::string(dezova::service::kNoaaMapServices), server.base_url()}});
    options.stall_timeout = 300ms;  // a stalled body fails at once, not in 30 s
    app.http_client = std::make_shared<base::HttpClient>(options);
    app.clock = &clock;
  }
  // Starts the request as the frame does and takes its answer as the frame does.
  void fetch(const LayerRequest& request) {
    spawn_app_task({app, app, app}, request);
    ASSERT_TRUE(test_support::wait_until([&] { return app.layer_results->size() > 0; }, 20s));
    clock.advance(1s);
    process_alert_feed_results(app, Instant{});
  }
};

constexpr std::string_view kMdPath = "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query";

// The pill's row is narrow, but it tells the failure in words all the same:
// the whole message is read for them, not its first 48 characters, where a
// refused connection or an unreadable answer had not been said yet.
TEST(FeedFreshness, ThePillRowPutsTheWholeFailureInWords) {
  const base::SysTime now = kT0;
  const std::pair<std::string, std::string> cases[] = {
      {"request to https://api.weather.gov/alerts/active failed: Failed to connect to 127.0.0.1 port 9 "
       "after 0 ms: Couldn't connect to server",
       "the service could not be reached"},
      {"the answer is no GeoJSON document: not valid JSON: parse error at line 1, column 1: syntax error "
       "while parsing value - invalid literal; last read: '<'",
       "the data could not be read"},
      {"HTTP status server error (503 Service Unavailable) for url (https://api.weather.gov/alerts/active)",
       "the service answered 503"},
      {"storm tracking (NST): listing TLX_NMD_2026_12_14: HTTP status server error (503 Service "
       "Unavailable) for url (https://unidata-nexrad-level3.s3.amazonaws.com/)",
       "the service answered 503"},
      {"no product of the hour was listed", "no product of the hour was listed"},
  };
  for (const auto& [failure, words] : cases) {
    SCOPED_TRACE(failure);
    StaleFeed feed{.slot = "kind/0", .name = "Warnings", .failure = failure};
    StaleFeed other{.slot = "kind/1", .name = "Mesoscale discussions", .failure = failure};
    const auto mark = stale_feeds_mark({feed, other}, now, nullptr);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->text, "⚠ Warnings: " + words + " · nothing received yet  (+1 more)");
    EXPECT_EQ(mark->hover, "Warnings: " + words + " · nothing received yet\nMesoscale discussions: " + words +
                               " · nothing received yet");
  }
}

TEST(FeedFreshness, EveryFeedFailingAnyWayIsShownStale) {
  struct Feed {
    std::string name;
    LayerRequest request;
    std::string path;
    std::string good_body;
  };
  const Feed feeds[] = {
      {"Warnings", rq::ActiveAlerts{}, "/alerts/active", test_support::alerts_fixture("active.geojson")},
      {"Mesoscale discussions", rq::MesoscaleDiscussions{}, std::string(kMdPath),
       R"({"type":"FeatureCollection","features":[]})"},
  };
  struct Failure {
    std::string what;
    test_support::FixtureResponse answer;
    std::string named;  // in the stale row
  };
  const std::string html = "<html><body><h1>Service busy</h1></body></html>";
  const Failure failures[] = {
      {"503", {503, {{"Content-Type", "text/html"}}, html}, "503"},
      {"an HTML page at 200", {200, {{"Content-Type", "text/html"}}, html}, ""},
      {"a stalled body",
       {.status = 200,
        .headers = {{"Content-Type", "application/geo+json"}},
        .body = R"({"type":"Feature)",
        .stall = true},
       "stalled"},
      {"a cut body",
       {.status = 200,
        .headers = {{"Content-Type", "application/geo+json"}},
        .body = R"({"type":"FeatureCollection","fea)",
        .missing_bytes = 4000},
       ""},
  };
  for (const auto& feed : feeds) {
    for (const auto& failure : failures) {
      SCOPED_TRACE(feed.name + " / " + failure.what);
      (void)take_task_errors();
      FailingService s;
      // A good answer first: what the feed shows, then the failure after it.
      s.server.route("GET", feed.path, [&](const test_support::FixtureRequest&) {
        return test_support::FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, feed.good_body};
      });
      s.fetch(feed.request);
      EXPECT_FALSE(pill_view(s.app, {}).stale) << pill_view(s.app, {}).stale->text;
      s.clock.advance(120s);
      s.server.route("GET", feed.path, [&](const test_support::FixtureRequest&) { return failure.answer; });
      s.fetch(feed.request);

      const auto stale = stale_feeds(s.app.freshness, s.clock.now());
      ASSERT_EQ(stale.size(), 1u);
      EXPECT_EQ(stale[0].name, feed.name);
      EXPECT_EQ(stale[0].reason, StaleReason::Failed);
      EXPECT_NE(stale[0].failure.find(failure.named), std::string::npos) << stale[0].failure;
      const auto mark = pill_view(s.app, {}).stale;
      ASSERT_TRUE(mark);
      EXPECT_TRUE(mark->text.starts_with("⚠ " + feed.name + ": ")) << mark->text;
      EXPECT_NE(mark->text.find(" · last good 2 min ago"), std::string::npos) << mark->text;
      // The bell says its count may be old only for the warnings feed, whose
      // polygons (what it last gave, kept) are drawn at half strength.
      const auto bell = drawer_strip_view(s.app, s.app, s.app, s.app, s.app, s.app, 0);
      EXPECT_EQ(bell.badge.has_value() && bell.badge->text.ends_with("?"), feed.name == "Warnings");
      if (feed.name == "Warnings") {
        EXPECT_FALSE(s.app.alert_features.empty()) << "what the feed last gave stays";
        std::size_t dimmed = 0;
        for (const auto& f : *s.app.feeds.visible_warnings) {
          const auto same = std::ranges::find_if(s.app.alert_features, [&](const dezova::GeoFeature& a) {
            return f.alert && a.alert && a.alert->id == f.alert->id;
          });
          if (same == s.app.alert_features.end()) continue;
          EXPECT_EQ(f.fill[3], same->fill[3] / 2);
          EXPECT_EQ(f.stroke[3], same->stroke[3] / 2);
          ++dimmed;
        }
        EXPECT_GT(dimmed, 0u);
      }

      // The feed answers again: current, nothing named.
      s.clock.advance(120s);
      s.server.route("GET", feed.path, [&](const test_support::FixtureRequest&) {
        return test_support::FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, feed.good_body};
      });
      s.fetch(feed.request);
      EXPECT_TRUE(stale_feeds(s.app.freshness, s.clock.now()).empty());
      EXPECT_FALSE(pill_view(s.app, {}).stale);
    }
  }
}

}  // namespace
}  // namespace gustline
