// The point, database, verification and discussion tasks against one
// loopback server playing the mesonet, the prediction centre and the API.

#include "app/tasks/point_tasks.hpp"
#include "app/ui/verification/verification_work.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// A header and one data row, with adjacent literals joined into two lines. The eleventh field,
// mag, is 4, and the cache file is later compared with this text byte for byte.
constexpr const char* kCsv =
    "om,yr,mo,dy,date,time,tz,st,stf,stn,mag,inj,fat,loss,closs,slat,slon,elat,elon,len,wid,ns,sn,sg,f1,f2,"
    "f3,f4,fc\n"
    "1,2013,5,20,2013-05-20,14:56:00,3,OK,40,0,4,212,24,7,0,35.3273,-97.6549,35.3461,-97.4252,13.85,1900,1,1,"
    "1,"
    "87,0,0,0,0\n";

struct PointTasks : ::testing::Test {
  // Has to come before the client, which takes its base_url() while being built.
  test_support::FixtureServer server;
  std::shared_ptr<const base::HttpClient> client = std::make_shared<const base::HttpClient>([this] {
    base::HttpClientOptions o;
    // All three hosts lead to the root of the same server without a prefix, so the paths served in
    // one test must differ between services.
    for (auto host : {dezova::service::kIem, dezova::service::kSpc, dezova::service::kNwsApi})
      o.rewrites.push_back({std::string(host), server.base_url()});
    return o;
  }());
  void serve(const std::string& path, int status, std::string body) {
    // Captures by value, because the handler runs after the arguments of serve() are gone. The
    // content type stays JSON even for the HTML and CSV bodies below.
    server.route("GET", path, [=](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/json"}}, body};
    });
  }
  template <class T>
  static T one_reply(base::Channel<T>& channel) {
    // Does not wait: it suits tasks that have sent their reply by the time they return.
    auto m = channel.try_recv();
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. On an empty channel the
    // caller gets a failed reply reading "no reply", which its own ASSERT then prints.
    EXPECT_TRUE(m);
    EXPECT_FALSE(channel.try_recv());  // exactly one
    return m ? std::move(*m) : T(base::fail("no reply"));
  }
};

TEST_F(PointTasks, WarningHistorySendsTheSummaryOrTheErrorText) {
  serve("/json/vtec_events_bypoint.py", 200,
        test_support::source_fixture("dezova/tests/fixtures/reports/vtec-events-bypoint.json"));
  auto channel = base::make_channel<WarningHistoryReply>();
  run_warning_history_task(channel, "2026-12-15", client, -97.5, 35.25);
  const auto reply = one_reply(*channel);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->total_warnings, 8u);
  EXPECT_EQ(reply->undated_warnings, 2u);
  EXPECT_EQ(server.requests().at(0).query_param("edate"), "2026-12-15");

  // An HTML page with status 200 gets past the status check, so the error has to come from parsing
  // the body.
  serve("/json/vtec_events_bypoint.py", 200, "<html><body>Proxy Error</body></html>");
  run_warning_history_task(channel, "2026-12-15", client, -97.5, 35.25);
  const auto html = one_reply(*channel);
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error(), "not valid JSON: parse error: expected value at line 1 column 1");
  // The JSON library's own exception prefix must not reach the text shown to the user.
  EXPECT_EQ(html.error().find("json.exception"), std::string::npos) << html.error();

  // The window stopped listening: the reply is dropped quietly.
  channel->close();
  run_warning_history_task(channel, "2026-12-15", client, -97.5, 35.25);
  EXPECT_FALSE(channel->try_recv());
}

TEST_F(PointTasks, TheDatabaseIsLoadedOnceAndALoadThatFailedIsRetried) {
  test_support::TempDir dir;
  const auto cache = dir.path() / "cache" / "torclimo_1950-2022.csv";
  base::Runtime runtime;
  TornadoDatabaseState state;
  // Polls up to 3000 times at 10 ms, about 30 s, until a reply has been moved into the state. On a
  // timeout it just returns and the checks that follow fail.
  auto wait_for_reply = [&] {
    for (int i = 0; i < 3000 && !take_tornado_database_reply(state); ++i) std::this_thread::sleep_for(10ms);
  };

  serve("/wcm/data/1950-2022_actual_tornadoes.csv", 503, "<html>busy</html>");
  spawn_tornado_climatology_load(state, runtime, client, cache);
  spawn_tornado_climatology_load(state, runtime, client, cache);  // one is under way: nothing more
  // Checked before the first poll: the state counts as loading until the reply is taken.
  EXPECT_TRUE(state.loading);
  wait_for_reply();
  EXPECT_FALSE(state.loading);
  EXPECT_FALSE(state.database);
  // With the receiver dropped and loading cleared, the next spawn can start afresh.
  EXPECT_FALSE(state.receiver);
  EXPECT_EQ(state.error,
            "HTTP status server error (503 Service Unavailable) for url "
            "(https://www.spc.noaa.gov/wcm/data/1950-2022_actual_tornadoes.csv)");
  // A failed download must leave no cache file behind, or the error page could be read as the
  // database next time.
  EXPECT_FALSE(std::filesystem::exists(cache));
  // Two spawns, one request: the second call started nothing, and the 503 was not tried again by
  // itself.
  EXPECT_EQ(server.request_count(), 1u);

  serve("/wcm/data/1950-2022_actual_tornadoes.csv", 200, kCsv);
  spawn_tornado_climatology_load(state, runtime, client, cache);
  wait_for_reply();
  ASSERT_TRUE(state.database);
  ASSERT_EQ(state.database->size(), 1u);
  EXPECT_EQ((*state.database)[0].mag, 4);
  // The text of the failed attempt is cleared once a load succeeds.
  EXPECT_FALSE(state.error);
  EXPECT_EQ(test_support::slurp(cache), kCsv);
  // Held: later requests start nothing.
  spawn_tornado_climatology_load(state, runtime, client, cache);
  EXPECT_FALSE(state.loading);
  EXPECT_FALSE(take_tornado_database_reply(state));
  // One request for the failure and one for the success; the call made with the database held
  // added none.
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(PointTasks, TheCachePathIsInTheCacheFolder) {
  // Created before the path is asked for, so that the path falls under the temporary cache home.
  test_support::TempHome home;
  EXPECT_EQ(tornado_database_cache_path(),
            home.cache_home() / "gustline" / "cache" / "torclimo_1950-2022.csv");
}

TEST_F(PointTasks, VerificationOfOneUtcDay) {
  // The end is the next midnight by the calendar: an ordinary day, a month's end, a year's end,
  // and 28 February in a leap year, followed by the 29th.
  const std::pair<year_month_day, const char*> days[] = {
      {year(2013) / May / 20, "2013-05-21T00:00:00Z"},
      {year(2013) / May / 31, "2013-06-01T00:00:00Z"},
      {year(2013) / December / 31, "2014-01-01T00:00:00Z"},
      {year(2024) / February / 28, "2024-02-29T00:00:00Z"},
  };
  for (auto [day, next] : days) {
    const auto span = verification_day_span(day);
    ASSERT_TRUE(span) << next;
    EXPECT_EQ(span->first, base::UtcTime(sys_days(day)));
    EXPECT_EQ(base::format_rfc3339_precise(span->second), next);
  }
  // The last day an instant can hold has no next day to end it.
  const auto last = verification_day_span(year(2262) / April / 11);
  ASSERT_FALSE(last);
  // The message names 12 April, the end that cannot be represented, and not the 11th that was
  // asked for.
  EXPECT_EQ(last.error(), "day 2262-04-12 is outside the supported time range");
  // These two lie wholly outside the range, one after it and one before it.
  EXPECT_FALSE(verification_day_span(year(9999) / December / 31));
  EXPECT_FALSE(verification_day_span(year(1677) / January / 1));

  // Spaces and tabs at both ends are removed and the letters put in upper case.
  EXPECT_EQ(verification_office("  oun\t"), "OUN");
  EXPECT_EQ(verification_office("Fwd "), "FWD");

  serve("/api/1/cow.json", 200,
        test_support::source_fixture("dezova/tests/fixtures/reports/cow-oun-20130520.json"));
  auto channel = base::make_channel<VerificationReply>();
  const auto span = verification_day_span(year(2013) / May / 20).value();
  run_verification_task(channel, verification_office(" oun "), client, span.first, span.second);
  const auto reply = one_reply(*channel);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->events.size(), 4u);
  EXPECT_EQ(server.requests().at(0).query_param("wfo"), "OUN");
  // The query writes UTC as "+00:00", whereas format_rfc3339_precise above writes "Z".
  EXPECT_EQ(server.requests().at(0).query_param("begints"), "2013-05-20T00:00:00+00:00");
  EXPECT_EQ(server.requests().at(0).query_param("endts"), "2013-05-21T00:00:00+00:00");

  // Valid JSON without statistics is an error, so it cannot pass for a day with no events.
  serve("/api/1/cow.json", 200, R"({"generated_at":"2013-05-22T14:00:00Z"})");
  run_verification_task(channel, "OUN", client, span.first, span.second);
  const auto no_stats = one_reply(*channel);
  ASSERT_FALSE(no_stats);
  EXPECT_EQ(no_stats.error(), "verification response has no stats block");
}

TEST_F(PointTasks, DiscussionSendsItsThreeTextsOrTheError) {
  // Three requests in a chain: the point gives the office OUN, the office's list gives the id
  // "abc", and that id forms the path of the product.
  serve("/points/35.3331,-97.2778", 200, R"({"properties":{"cwa":"OUN"}})");
  serve("/products/types/AFD/locations/OUN", 200, R"({"@graph":[{"id":"abc"}]})");
  serve("/products/abc", 200,
        R"({"issuanceTime":"2026-12-15T05:42:00+00:00","productText":"line 1\nline 2"})");
  auto channel = base::make_channel<DiscussionReply>();
  run_forecast_discussion_task(channel, client, 35.3331, -97.2778);
  const auto reply = one_reply(*channel);
  ASSERT_TRUE(reply) << reply.error();
  // The issuance time is kept as the text received. The \n inside the raw string is a JSON escape,
  // which parsing turns into a real line break.
  EXPECT_EQ(*reply, (dezova::ForecastDiscussion{"OUN", "2026-12-15T05:42:00+00:00", "line 1\nline 2"}));

  // The points route still answers, so the run gets as far as the empty list and the error can
  // name the office.
  serve("/products/types/AFD/locations/OUN", 200, R"({"@graph":[]})");
  run_forecast_discussion_task(channel, client, 35.3331, -97.2778);
  const auto none = one_reply(*channel);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no AFD issued for OUN");
}

}  // namespace
}  // namespace gustline
