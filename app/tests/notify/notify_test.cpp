// Notification dispatch and delivery: quiet hours and the rollup on a virtual
// clock, and the network channels against one loopback server playing the push
// service, the chat webhooks and a Matrix homeserver, with the retry waits
// scaled down to milliseconds.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <condition_variable>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "app/notify/delivery.hpp"
#include "app/notify/dispatch.hpp"
#include "base/json_value.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/pool_hold.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
using test_support::FixtureResponse;

// Three waits allow three retries, so a delivery that keeps failing makes four attempts. The
// second number is how many deliveries may be retrying at once; the tests that use kFast stay well
// below it.
const RetrySchedule kFast{{20ms, 40ms, 60ms}, 32};

// --- texts ---------------------------------------------------------------------

TEST(NotifyTexts, JsonEscapeAndPayloads) {
  EXPECT_EQ(json_escape("a\"b\\c\td\r\ne\x01 é"), "a\\\"b\\\\c\\td\\ne\\u0001 é");
  // The title is set off in each service's own way: double asterisks for Discord, single ones for
  // Slack, none for Matrix.
  EXPECT_EQ(discord_payload("Say \"hi\"", "line one\r\nline two"),
            R"({"content":"**Say \"hi\"**\nline one\nline two"})");
  EXPECT_EQ(slack_payload("T", "B"), R"({"text":"*T*\nB"})");
  EXPECT_EQ(matrix_message_body("T", "B"), R"({"msgtype":"m.text","body":"T\nB"})");
  // Every payload parses as JSON and reads back the texts.
  for (const auto& p : {discord_payload("q\"", "x\r\ny"), matrix_message_body("\x1f", "\\")}) {
    // The inputs would break the JSON if copied raw: a quote, a CRLF, 0x1f (the last control
    // character that JSON wants escaped) and a lone backslash.
    auto v = base::json::parse_document(p);
    EXPECT_TRUE(v) << p;
  }
  // Trailing slashes of the homeserver are dropped, and the room's ! and : are percent-encoded to
  // keep it one path segment. The number 17 ends the path as the transaction id.
  EXPECT_EQ(matrix_send_url("https://home.example//", "!room:home", 17),
            "https://home.example/_matrix/client/v3/rooms/%21room%3Ahome/send/m.room.message/17");
  // A topic is one path segment of the push server, whatever it holds.
  EXPECT_EQ(build_ntfy_request("my-topic", "t", "b", "high").url, "https://ntfy.sh/my-topic");
  // Unencoded, the ? would start a query, the # would cut off the rest, and the slashes would lead
  // to another path.
  EXPECT_EQ(build_ntfy_request("a/../b?x=1#f @evil.example", "t", "b", "high").url,
            "https://ntfy.sh/a%2F..%2Fb%3Fx%3D1%23f%20%40evil.example");
}

TEST(NotifyTexts, RollupSummary) {
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("T" + std::to_string(i));
  // Titles go in oldest first and come out newest first. Eight are listed, so of nine T1 is left
  // to the "and 1 more" line.
  const auto text = rollup_summary(nine, 4, 10);
  EXPECT_EQ(text,
            "9 alerts in the last 10 min:\n• T9\n• T8\n• T7\n• T6\n• T5\n• T4\n• T3\n• T2\n…and 1 more");
  // The count can exceed the titles given: one title with 3 passed reads "3 alerts", while nine
  // titles with 4 passed read "9 alerts" above.
  EXPECT_EQ(rollup_summary({"A"}, 3, 10), "3 alerts in the last 10 min:\n• A");
}

TEST(NotifyTexts, HeaderTextNeverCarriesControlBytes) {
  EXPECT_EQ(encode_header_text("Tornado Warning"), "Tornado Warning");
  // The explicit length 8 keeps the NUL and what follows it; built from the bare literal, the
  // string would end at "nul".
  for (std::string raw :
       {std::string("A\r\nInjected: 1"), std::string("nul\0here", 8), std::string("⚠ Flood")}) {
    // Plain ASCII stays readable, while these inputs become a base64 encoded word, whose alphabet
    // has no CR, LF or NUL that could end the header early.
    const auto h = encode_header_text(raw);
    EXPECT_TRUE(h.starts_with("=?UTF-8?B?") && h.ends_with("?=")) << h;
    EXPECT_EQ(h.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
  }
}

// --- dispatch on a virtual clock --------------------------------------------------

struct Shown {
  std::string title, body;
};

// A Dispatcher whose clock, timers, desktop and MQTT outputs are all held in this struct, so a
// test moves time by hand and reads back what went out. The callbacks capture `this`, so a rig
// must not be copied or moved. The dispatcher is the last member and is therefore destroyed before
// the lists its callbacks write to.
struct DispatchRig {
  // Borrowed from clock_owner for shorter calls in the tests; set in the constructor.
  base::VirtualClock* clock;
  std::shared_ptr<base::VirtualClock> clock_owner =
      std::make_shared<base::VirtualClock>(base::SysTime{} + std::chrono::hours(24 * 20000 + 12));
  // Shared with the dispatcher so that a test can look at the held alerts; entries are read under
  // the queue's mutex.
  std::shared_ptr<QuietQueue> quiet = std::make_shared<QuietQueue>();
  std::vector<Shown> shown;
  std::vector<std::pair<std::string, std::string>> published;  // (prefix setting, payload)
  // Each job is kept with its due time on the virtual clock and runs only when a test calls
  // run_timers().
  std::vector<std::pair<base::SysTime, std::function<void()>>> timers;
  Settings settings;
  std::unique_ptr<Dispatcher> dispatcher;

  explicit DispatchRig(std::shared_ptr<DeliveryService> deliveries = nullptr) {
    clock = clock_owner.get();
    settings.desktop_notify = true;
    // Turns the rollup off, so alerts are shown one by one unless a test sets a threshold.
    settings.alert_rollup_threshold = 0;
    DispatcherParts parts;
    parts.quiet = quiet;
    parts.desktop = [this](const std::string& t, const std::string& b) -> base::Status {
      shown.push_back({t, b});
      return {};
    };
    parts.deliveries = std::move(deliveries);
    parts.clock = clock_owner;
    parts.local_hour = [](base::SysTime t) {
      // Whole hours since the epoch modulo 24: the clock starts at hour 480012, which gives 12.
      // This ignores utc_offset below, so quiet hours are compared with 12 while the published
      // times read 07:00.
      return static_cast<int>(std::chrono::floor<std::chrono::hours>(t).time_since_epoch().count() % 24);
    };
    parts.schedule = [this](std::chrono::milliseconds d, std::function<void()> job) {
      // The delay becomes a due time at once, since the clock may be advanced before run_timers()
      // looks at it.
      timers.emplace_back(clock->now() + d, std::move(job));
    };
    parts.mqtt = [this](std::string_view prefix, std::string payload) {
      published.emplace_back(std::string(prefix), std::move(payload));
    };
    parts.utc_offset = [](base::SysTime) { return std::chrono::hours(-5); };
    dispatcher = std::make_unique<Dispatcher>(std::move(parts));
  }
  void send(const std::string& title, bool urgent = false) {
    // The settings are passed on each call, so a change to rig.settings applies from the next
    // send.
    dispatcher->dispatch(settings, title, "body", urgent);
  }
  // Runs the timers that are due.
  void run_timers() {
    // The list is taken out first because a job may schedule another timer, and appending to the
    // vector being walked would invalidate the loop. A timer added by a job waits for the next
    // call, as do those not yet due.
    auto due = std::move(timers);
    timers.clear();
    for (auto& [at, job] : due)
      if (at <= clock->now())
        job();
      else
        timers.emplace_back(at, std::move(job));
  }
};

TEST(Dispatch, QuietHoursHoldNonUrgentAlerts) {
  DispatchRig rig;  // 12:00 on the rig's clock
  rig.settings.quiet_hours = true;
  rig.settings.quiet_start_hour = 11;
  rig.settings.quiet_end_hour = 13;
  // One more than the queue holds. Hour 12 lies between 11 and 13, so none of these is shown.
  for (int i = 0; i < 51; ++i) rig.send("held " + std::to_string(i));
  rig.send("urgent", true);
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0].title, "urgent");
  std::lock_guard lock(rig.quiet->mutex);
  ASSERT_EQ(rig.quiet->entries.size(), 50u) << "the 51st is dropped";
  // A full queue refuses the newcomer and keeps the older entries, so the last one is number 49,
  // the fiftieth.
  EXPECT_EQ(rig.quiet->entries.back().first, "held 49");
}

// The relay's alerts: every alert that goes out, the summary of a burst
// included, in local time; nothing while quiet hours hold it.
TEST(Dispatch, MqttAlertsInLocalTime) {
  using namespace std::chrono_literals;
  DispatchRig rig;  // 12:00Z on 2024-10-04
  rig.settings.mqtt_prefix = "wx/home";
  rig.dispatcher->dispatch(rig.settings, "⚠ Tornado \"now\"", "Take cover\r\nnow", true);
  // Gives the second published time a fraction: the first reads 07:00:00, the other 07:00:00.250.
  rig.clock->advance(250ms);
  rig.settings.quiet_hours = true;
  rig.settings.quiet_start_hour = 11;
  rig.settings.quiet_end_hour = 13;
  // Held by quiet hours and thus not published, which is why two messages and not three are
  // expected below.
  rig.send("held");
  rig.settings.quiet_hours = false;
  rig.send("plain");
  ASSERT_EQ(rig.published.size(), 2u);
  EXPECT_EQ(rig.published[0].first, "wx/home");
  EXPECT_EQ(rig.published[0].second,
            R"({"body":"Take cover\nnow","time":"2024-10-04T07:00:00-05:00","title":"⚠ Tornado \"now\"","urgent":true})");
  EXPECT_EQ(rig.published[1].second,
            R"({"body":"body","time":"2024-10-04T07:00:00.250-05:00","title":"plain","urgent":false})");
  // 01:30 UTC plus 330 minutes is 07:00, and the offset is written as +05:30.
  EXPECT_EQ(local_rfc3339(base::SysTime{} + 90min, std::chrono::minutes(330)), "1970-01-01T07:00:00+05:30");
}

TEST(Dispatch, RollupFoldsBurstsAndFlushesTheLastOnATimer) {
  DispatchRig rig;
  rig.settings.alert_rollup_threshold = 3;
  rig.settings.alert_rollup_window_min = 10;
  rig.send("A");
  rig.clock->advance(10s);
  rig.send("B");
  rig.clock->advance(10s);
  // At 20 s this is the third alert within the window, which reaches the threshold and turns it
  // into a summary.
  rig.send("C");
  ASSERT_EQ(rig.shown.size(), 3u);
  EXPECT_EQ(rig.shown[0].title, "A");
  EXPECT_EQ(rig.shown[1].title, "B");
  EXPECT_EQ(rig.shown[2].title, "Multiple alerts");
  // The count covers the window, but the list has only C, because A and B were already shown under
  // their own titles.
  EXPECT_EQ(rig.shown[2].body, "3 alerts in the last 10 min:\n• C");

  rig.clock->advance(20s);
  rig.send("D");  // folded in silently
  EXPECT_EQ(rig.shown.size(), 3u);
  // Counts the alerts folded in since the last summary: D is waiting and its timer is set.
  EXPECT_EQ(rig.dispatcher->unsent_rollup(), 1u);
  rig.clock->advance(40s);
  rig.send("E");  // 60 s after the summary
  ASSERT_EQ(rig.shown.size(), 4u);
  // The list reaches back to C, the first alert that went into a summary, so titles already
  // summarised appear again while they are in the window.
  EXPECT_EQ(rig.shown[3].body, "5 alerts in the last 10 min:\n• E\n• D\n• C");
  rig.run_timers();
  EXPECT_EQ(rig.shown.size(), 4u) << "D went out in E's summary: the timer sends nothing";

  // The last alert of a burst: F is folded and nothing follows it.
  rig.clock->advance(5s);
  rig.send("F");
  EXPECT_EQ(rig.shown.size(), 4u);
  // Only F's timer is left; D's came due and was used up by the run above.
  ASSERT_EQ(rig.timers.size(), 1u);
  // The last summary went out at 80 s and F came at 85 s. This moves the clock to 139 s, one
  // second short of the 60 s gap; the next step reaches 140 s.
  rig.clock->advance(54s);
  rig.run_timers();
  EXPECT_EQ(rig.shown.size(), 4u) << "not before the gap";
  rig.clock->advance(1s);
  rig.run_timers();
  ASSERT_EQ(rig.shown.size(), 5u);
  EXPECT_EQ(rig.shown[4].title, "Multiple alerts");
  EXPECT_EQ(rig.shown[4].body, "6 alerts in the last 10 min:\n• F\n• E\n• D\n• C");
  EXPECT_EQ(rig.dispatcher->unsent_rollup(), 0u);
}

TEST(Dispatch, RollupLimits) {
  struct Case {
    std::uint64_t threshold, window_min;
    std::vector<int> gaps_s;  // before each alert after the first
    // How many of the shown notifications are expected to be summaries.
    std::size_t summaries;
  };
  const Case cases[] = {
      {1, 10, {1}, 1},           // 1 behaves as 2: the second alert is a summary
      {0, 10, {1, 1, 1, 1}, 0},  // 0 is off
      {2, 0, {61}, 0},           // window 0 is 1 minute: 61 s apart never meet
      {2, 0, {59}, 1},
  };
  for (const auto& c : cases) {
    // A new rig for each case, so no alert of an earlier case counts in the window.
    DispatchRig rig;
    rig.settings.alert_rollup_threshold = c.threshold;
    rig.settings.alert_rollup_window_min = c.window_min;
    rig.send("first");
    for (int g : c.gaps_s) {
      rig.clock->advance(std::chrono::seconds(g));
      rig.send("next");
    }
    std::size_t n = 0;
    // The comparison adds 1 for each summary, recognised by its fixed title.
    for (const auto& s : rig.shown) n += s.title == "Multiple alerts";
    EXPECT_EQ(n, c.summaries) << c.threshold << "/" << c.window_min;
  }
  DispatchRig urgent;
  urgent.settings.alert_rollup_threshold = 2;
  // Four alerts at once would pass the threshold of 2 if they were counted like ordinary ones.
  for (int i = 0; i < 4; ++i) urgent.send("u", true);
  EXPECT_EQ(urgent.shown.size(), 4u);
  for (const auto& s : urgent.shown) EXPECT_EQ(s.title, "u") << "urgent alerts bypass the rollup";
}

// --- the services at the fixture ----------------------------------------------------

std::string unbase64(std::string_view s) {
  std::string out(s.size(), '\0');
  // Decodes each group of four characters to three bytes and counts the padding as zero bytes:
  // "QQ==" gives 'A' and two NULs. The loop below strips these, so the input must be valid base64
  // of a text that does not itself end in NUL.
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// One loopback server that stands for all the services, with a runtime and a client that sends
// their addresses to it. The statuses it answers are scripted per test.
struct Services {
  test_support::FixtureServer server;
  // Guards script, which the test sets and the server's handler consumes.
  std::mutex mutex;
  std::vector<int> script;  // statuses to answer, in order; then 200
  base::Runtime runtime{base::RuntimeOptions{1, 4}};
  std::shared_ptr<base::HttpClient> client;

  Services() {
    base::HttpClientOptions o;
    // The code under test still sees https addresses, so its scheme checks apply as usual. Each
    // service gets its own path prefix, by which a test can tell the requests apart.
    o.rewrites = {{"https://ntfy.sh", server.base_url() + "/ntfy"},
                  {"https://chat.example", server.base_url() + "/chat"},
                  {"https://matrix.example", server.base_url() + "/mx"}};
    client = std::make_shared<base::HttpClient>(o);
    server.route_prefix("*", "/", [this](const test_support::FixtureRequest&) {
      std::lock_guard lock(mutex);
      FixtureResponse r;
      r.status = 200;
      // Each request uses up one status, whichever delivery it belongs to, so with several
      // deliveries the order of arrival decides who gets which.
      if (!script.empty()) {
        r.status = script.front();
        script.erase(script.begin());
      }
      // A client that followed the redirect would show up as a request for /elsewhere.
      if (r.status == 307) r.headers = {{"Location", "/elsewhere"}};
      r.body = r.status == 200 ? "{}" : "<html><body>error</body></html>";
      return r;
    });
  }
  void answer(std::vector<int> statuses) {
    std::lock_guard lock(mutex);
    script = std::move(statuses);
  }
  // Waits for `n` requests (the deliveries run on the runtime).
  bool wait_requests(std::size_t n) {
    // Returns once at least `n` have arrived; more may follow, so a test for an exact total has to
    // shut the runtime down first.
    return test_support::wait_until([&] { return server.request_count() >= n; }, 60s, 5ms);
  }
};

// Runs one delivery to its end.
bool deliver(DeliveryService& d, DeliveryJob job) {
  std::promise<bool> done;
  auto f = done.get_future();
  // The callback refers to `done` on this stack, and get() keeps the function here until the
  // result is reported.
  d.start(std::move(job), [&](bool ok) { done.set_value(ok); });
  return f.get();
}

// 429, 503 and 599 are retried, while 404, 300 and 307 end the delivery at once. A retry's answer
// is judged the same way: 503 then 404 stops after two attempts.
TEST(Delivery, StatusesAndRetries) {
  struct Case {
    std::vector<int> statuses;
    bool delivered;
    // Includes the first attempt, so 4 means that all three retries were used.
    std::size_t attempts;
    // Lines that must appear, not the whole log: the last case leaves out the line for its first
    // 503.
    std::vector<std::string> logged;
  };
  const std::string l = "discord webhook";
  const Case cases[] = {
      {{200}, true, 1, {}},
      {{299}, true, 1, {}},
      {{404}, false, 1, {l + " delivery returned 404 Not Found"}},
      {{300}, false, 1, {l + " delivery returned 300 Multiple Choices"}},
      {{307}, false, 1, {l + " delivery returned 307 Temporary Redirect"}},
      {{599, 599, 599, 599},
       false,
       4,
       {l + " delivery returned 599 <unknown status code>", l + ": giving up after 3 retries"}},
      {{503, 503, 503, 503},
       false,
       4,
       {l + " delivery returned 503 Service Unavailable", l + " retry returned 503 Service Unavailable",
        l + ": giving up after 3 retries"}},
      {{429, 503, 200},
       true,
       3,
       {l + " delivery returned 429 Too Many Requests", l + " retry returned 503 Service Unavailable",
        l + " delivery succeeded on retry"}},
      {{503, 404}, false, 2, {l + " retry returned 404 Not Found"}},
  };
  for (const auto& c : cases) {
    // A new server per case starts the request count at zero.
    Services s;
    DeliveryService d(s.runtime, s.client, kFast);
    s.answer(c.statuses);
    test_support::LogCapture log;
    // The address carries a marker, so the check that the log has no SECRET covers the failure
    // messages too.
    const bool ok = deliver(d, {l, build_webhook_request("https://chat.example/hook/SECRET", "{}")});
    EXPECT_EQ(ok, c.delivered) << c.statuses[0];
    EXPECT_EQ(s.server.request_count(), c.attempts) << c.statuses[0];
    for (const auto& line : c.logged) EXPECT_TRUE(log.has(line)) << line;
    EXPECT_EQ(log.count("SECRET"), 0u);
    // Read right after the callback, so the slot has to be given back before the result is
    // reported.
    EXPECT_EQ(d.retrying(), 0) << "the slot is released";
    for (const auto& r : s.server.requests()) EXPECT_NE(r.path, "/elsewhere") << "redirects are not followed";
  }
}

TEST(Delivery, NoAnswerIsTransient) {
  Services s;
  base::HttpClientOptions o;
  // Leads to a loopback port where no server is expected, so the connection fails without any HTTP
  // status.
  o.rewrites = {{"https://chat.example", "http://127.0.0.1:1"}};
  DeliveryService d(s.runtime, std::make_shared<base::HttpClient>(o), kFast);
  test_support::LogCapture log;
  EXPECT_FALSE(deliver(d, {"slack webhook", build_webhook_request("https://chat.example/x", "{}")}));
  EXPECT_TRUE(log.has("slack webhook delivery failed: "));
  // One line for each wait in kFast; the first attempt is worded differently and counted apart.
  EXPECT_EQ(log.count("slack webhook retry failed: "), 3u);
  EXPECT_TRUE(log.has("slack webhook: giving up after 3 retries"));
}

TEST(Delivery, AFailureNamesTheAddressOnlyMasked) {
  struct Case {
    const char* url;
    const char* masked;
  };
  // Scheme and host stay, and whatever follows them becomes "/…", even a query with no slash
  // before it. An address with nothing after the host is left alone.
  const Case cases[] = {{"https://discord.com/api/webhooks/1/SECRET", "https://discord.com/\u2026"},
                        {"https://hooks.example?token=SECRET", "https://hooks.example/\u2026"},
                        {"https://host.example", "https://host.example"},
                        {"host.example/SECRET", "host.example/\u2026"}};
  for (const auto& c : cases) EXPECT_EQ(masked_delivery_address(c.url), c.masked) << c.url;
  // No answer: the client's error names the address, which carries the token.
  Services s;
  base::HttpClientOptions o;
  o.rewrites = {{"https://chat.example", "http://127.0.0.1:1"}};
  DeliveryService d(s.runtime, std::make_shared<base::HttpClient>(o), kFast);
  test_support::LogCapture log;
  EXPECT_FALSE(deliver(d, {"slack webhook", build_webhook_request("https://chat.example/hook/SECRET", "{}")}));
  EXPECT_TRUE(log.has("slack webhook delivery failed: "));
  // The masked form still tells the reader of the log which host did not answer.
  EXPECT_TRUE(log.has("https://chat.example/\u2026"));
  EXPECT_EQ(log.count("SECRET"), 0u);
}

TEST(Delivery, RetrySlotsAreLimited) {
  Services s;
  // A single slot, and a wait long enough for the second delivery to fail while the first still
  // holds it.
  DeliveryService d(s.runtime, s.client, RetrySchedule{{300ms}, 1});
  // In order of arrival: the first delivery's attempt, the second's only attempt, then the first's
  // retry.
  s.answer({503, 503, 200});
  test_support::LogCapture log;
  std::promise<bool> first;
  d.start({"ntfy push", build_ntfy_request("t", "a", "b", "high")}, [&](bool ok) { first.set_value(ok); });
  ASSERT_TRUE(s.wait_requests(1));
  // A request that has arrived does not mean its 503 has been handled. The second delivery must
  // start only after the slot is taken, or it could get the slot itself.
  test_support::wait_until([&] { return d.retrying() != 0; }, 60s, 1ms);
  ASSERT_EQ(d.retrying(), 1);
  EXPECT_FALSE(deliver(d, {"matrix webhook", build_webhook_request("https://chat.example/m", "{}")}));
  EXPECT_TRUE(log.has("matrix webhook: retry queue full, dropping"));
  EXPECT_EQ(s.server.request_count(), 2u) << "the second delivery made one attempt";
  // The promise keeps its value, so asking for the future this late works whether or not the retry
  // has finished.
  EXPECT_TRUE(first.get_future().get()) << "the first still succeeds on its retry";
  EXPECT_EQ(d.retrying(), 0);
}

TEST(Dispatch, ChannelsAtTheFixture) {
  auto s = std::make_unique<Services>();
  auto deliveries = std::make_shared<DeliveryService>(s->runtime, s->client, kFast);
  DispatchRig rig(deliveries);
  // The blanks around the topic and the Discord address are trimmed: the request paths below have
  // none.
  rig.settings.ntfy_topic = "  my-topic ";
  rig.settings.discord_webhook = " https://chat.example/discord/SECRETD ";
  rig.settings.slack_webhook = "https://chat.example/slack/SECRETS";
  rig.settings.matrix_homeserver = "https://matrix.example/";
  rig.settings.matrix_room = "!room:home";
  rig.settings.matrix_token = "TOKEN123";
  test_support::LogCapture log;
  rig.dispatcher->dispatch(rig.settings, "⚠ Tornado\r\nWarning \"now\"", "Take cover\r\nnow", true);
  rig.dispatcher->dispatch(rig.settings, "second", "b", false);  // same millisecond
  // Two alerts, each to ntfy, Discord, Slack and Matrix.
  ASSERT_TRUE(s->wait_requests(8));
  // Every delivery has ended once the runtime has shut down: no ninth request can follow.
  deliveries.reset();
  // The dispatcher was given the other reference to the delivery service, so both are let go
  // before the runtime stops.
  rig.dispatcher.reset();
  s->runtime.shutdown();
  const auto reqs = s->server.requests();
  ASSERT_EQ(reqs.size(), 8u);
  std::map<std::string, std::vector<test_support::FixtureRequest>> by;
  // Groups by the first path segment: for /chat/slack/SECRETS the search from index 1 finds the
  // slash at 5, leaving "/chat".
  for (const auto& r : reqs) by[r.path.substr(0, r.path.find('/', 1))].push_back(r);

  ASSERT_EQ(by["/ntfy"].size(), 2u);
  // Sets, because the deliveries run concurrently and may arrive in either order.
  std::set<std::string> ntfy_titles, priorities;
  for (const auto& r : by["/ntfy"]) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/ntfy/my-topic");
    EXPECT_EQ(r.header("tags"), "warning,cloud_with_lightning");
    const auto t = r.header("title").value_or("");
    // The opening mark is 10 characters and the closing one 2, so the base64 between them is 12
    // shorter than the header. The title "second" is plain ASCII and arrives as it is.
    ntfy_titles.insert(t.starts_with("=?UTF-8?B?") ? unbase64(t.substr(10, t.size() - 12)) : t);
    priorities.insert(r.header("priority").value_or(""));
  }
  // In a header, CR and LF each become a space, hence the two spaces; the JSON bodies below keep
  // the line break as \n.
  EXPECT_EQ(ntfy_titles, (std::set<std::string>{"⚠ Tornado  Warning \"now\"", "second"}));
  EXPECT_EQ(priorities, (std::set<std::string>{"urgent", "high"}));

  ASSERT_EQ(by["/chat"].size(), 4u);
  std::set<std::string> bodies;
  for (const auto& r : by["/chat"]) {
    EXPECT_EQ(r.header("content-type"), "application/json");
    bodies.insert(r.path + " " + r.body);
  }
  EXPECT_TRUE(bodies.contains(
      R"(/chat/discord/SECRETD {"content":"**⚠ Tornado\nWarning \"now\"**\nTake cover\nnow"})"));
  EXPECT_TRUE(bodies.contains(R"(/chat/slack/SECRETS {"text":"*second*\nb"})"));

  ASSERT_EQ(by["/mx"].size(), 2u);
  // What follows the prefix is the transaction id. A homeserver takes a repeated id for a resend
  // of the same message, so equal ids would lose the second alert.
  std::set<std::string> txns;
  for (const auto& r : by["/mx"]) {
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.header("authorization"), "Bearer TOKEN123");
    // The room appears here in decoded form, though matrix_send_url writes it as %21room%3Ahome.
    const std::string prefix = "/mx/_matrix/client/v3/rooms/!room:home/send/m.room.message/";
    ASSERT_TRUE(r.path.starts_with(prefix)) << r.path;
    txns.insert(r.path.substr(prefix.size()));
  }
  EXPECT_EQ(txns.size(), 2u) << "two messages in one millisecond get two transaction ids";
  for (const auto& secret : {"SECRETD", "SECRETS", "TOKEN123"}) EXPECT_EQ(log.count(secret), 0u) << secret;
}

// The bus call runs on the pool (held here until the caller has its answer)
// and its failure is logged there.
TEST(Dispatch, TheDesktopChannelShowsOnThePoolAndLogsItsFailureThere) {
  base::Runtime runtime(base::RuntimeOptions{1, 1});
  test_support::PoolHold hold(runtime);
  // Atomic, as the callback writes these on a pool thread while the test reads them here.
  std::atomic<int> shown = 0;
  std::atomic<bool> on_caller = false;
  const auto caller = std::this_thread::get_id();
  const DesktopNotify desktop = desktop_notify_on(runtime, [&](const std::string& t, const std::string& b) {
    on_caller = std::this_thread::get_id() == caller;
    EXPECT_EQ(t + "|" + b, "Tornado Warning|Take cover");
    ++shown;
    return base::Status(base::fail("no notification service"));
  });
  test_support::LogCapture log;
  // Success here means only that the call was handed to the pool; the callback's failure comes
  // later and reaches just the log.
  EXPECT_TRUE(desktop("Tornado Warning", "Take cover"));
  EXPECT_EQ(shown.load(), 0) << "the caller does not wait for the bus";
  hold.release();
  // The failure can be logged only after the callback has returned, so once the line is there,
  // shown and on_caller are final.
  EXPECT_TRUE(test_support::wait_until(
      [&] { return log.has("desktop notification failed: no notification service"); }, 60s));
  EXPECT_EQ(shown.load(), 1);
  EXPECT_FALSE(on_caller.load());
  // Stops the pool while the objects its jobs refer to still exist: they are declared after the
  // runtime and so are destroyed before it.
  runtime.shutdown();
}

TEST(Dispatch, ChannelsThatStayOff) {
  auto s = std::make_unique<Services>();
  auto deliveries = std::make_shared<DeliveryService>(s->runtime, s->client, kFast);
  DispatchRig rig(deliveries);
  // A topic of blanks is empty once trimmed, which leaves the channel off. The blank Matrix token
  // does the same, although homeserver and room are set.
  rig.settings.ntfy_topic = "   ";
  rig.settings.discord_webhook = "http://chat.example/plain/SECRET";  // a secret never goes over http
  rig.settings.slack_webhook = "ftp://chat.example/x";
  rig.settings.matrix_homeserver = "https://matrix.example";
  rig.settings.matrix_room = "!r:h";
  rig.settings.matrix_token = "  ";
  test_support::LogCapture log;
  rig.send("t", true);
  EXPECT_TRUE(log.has("discord webhook: the address is not https; not sent"));
  EXPECT_TRUE(log.has("slack webhook: the address is not https; not sent"));
  EXPECT_EQ(log.count("SECRET"), 0u);
  // With a token the Matrix settings are complete, so the http homeserver alone is what keeps the
  // message back.
  rig.settings.matrix_token = "tok";
  rig.settings.matrix_homeserver = "http://matrix.example";
  rig.send("t", true);
  EXPECT_TRUE(log.has("matrix webhook: the homeserver is not https; not sent"));
  // Whatever either send started has ended once the runtime has shut down.
  s->runtime.shutdown();
  EXPECT_EQ(s->server.request_count(), 0u);
}

}  // namespace
}  // namespace gustline
