/*
 * Checks how mPING precipitation reports are classified, parsed and fetched, with a loopback
 * server in place of the real service. Parsing tests pass the reading time in as an argument,
 * while the fetch tests take it from the process-wide clock, which the fixture replaces and then
 * restores. The fetch tests also search errors and captured log lines for the key, which may
 * appear only in the request's Authorization header.
 */
#include "dezova/feeds/reports/mping.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"
#include "test-support/log_capture.hpp"

namespace {

using namespace std::chrono;
using dezova::MpingPrecip;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

constexpr std::string_view kKey = "3f9c2a7d41e8b6052c1d9e7a8b3f4c6d5e2a1b0c";

// Precedence belongs to the rules, not to the position in the text: "Rain and Snow" gives Snow
// although Rain stands first. Case is ignored, and text that no rule knows, such as "Dust", falls
// back to Mixed. Reordering the rules can therefore change results for phrases that name two
// kinds.
TEST(MpingCategory, FirstMatchingWordDecides) {
  const std::pair<const char*, MpingPrecip> cases[] = {
      {"Freezing Rain", MpingPrecip::Freezing},
      {"Rain and Snow", MpingPrecip::Snow},
      {"Mixed Rain and Snow", MpingPrecip::Mixed},
      {"None", MpingPrecip::NoPrecip},
      {"Nonetheless rain", MpingPrecip::NoPrecip},
      {"NO PRECIPITATION", MpingPrecip::NoPrecip},
      {"", MpingPrecip::Mixed},
      {"Hail and Rain", MpingPrecip::Hail},
      {"Ice Pellets/Sleet", MpingPrecip::IcePellets},
      {"Sleet", MpingPrecip::IcePellets},
      {"Rain and/or Ice Pellets", MpingPrecip::IcePellets},
      {"Rain and/or Ice", MpingPrecip::Mixed},
      {"Graupel", MpingPrecip::Snow},
      {"Drizzle", MpingPrecip::Rain},
      {"RAIN", MpingPrecip::Rain},
      {"Dust", MpingPrecip::Mixed},
      {"Freezing Drizzle", MpingPrecip::Freezing},
  };
  for (auto [text, category] : cases) EXPECT_EQ(dezova::mping_category(text), category) << text;
}

TEST(MpingReports, UsableReportsInTheServicesOrder) {
  const base::UtcTime now = sys_days(year(2026) / December / 15) + hours(6);
  // Passing the time in makes the fallback for reports without a readable time exact enough to
  // compare with equality.
  const auto r = dezova::read_mping_reports(tropical_test::fixture("reports/mping-reports.json"), now);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 5u);  // one coordinate, and a null description, are left out
  EXPECT_EQ((*r)[0], (dezova::MpingReport{"Freezing Rain", 35.2201, -97.4395,
                                          sys_days(year(2026) / December / 15) + 5h + 41min + 7s,
                                          MpingPrecip::Freezing}));
  EXPECT_EQ((*r)[1].category, MpingPrecip::Mixed);
  // An offset is converted to UTC; integers are positions too.
  EXPECT_EQ((*r)[2].time, sys_days(year(2026) / December / 15) + 11h + 50min);
  EXPECT_EQ((*r)[2].lon, -98.0);
  EXPECT_EQ((*r)[2].category, MpingPrecip::Snow);
  // No time, or one that does not read: the time of reading.
  EXPECT_EQ((*r)[3].time, now);
  EXPECT_EQ((*r)[3].category, MpingPrecip::IcePellets);
  EXPECT_EQ((*r)[4].time, now);
  EXPECT_EQ((*r)[4].description, "None");

  // Each of these is valid JSON of the wrong shape, so the error must differ from the one for text
  // that does not parse.
  for (const char* doc : {R"({"results":{}})", R"({"count":0})", "[]", R"("results")"}) {
    const auto bad = dezova::read_mping_reports(doc, now);
    ASSERT_FALSE(bad) << doc;
    EXPECT_EQ(bad.error(), "no results array");
  }
  // An empty array is a success with no reports, not an error.
  const auto empty = dezova::read_mping_reports(R"({"count":0,"results":[]})", now);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  const auto html = dezova::read_mping_reports("<html>Server Error</html>", now);
  ASSERT_FALSE(html);
  // Only the prefix is compared, leaving the rest of the message free to vary.
  EXPECT_TRUE(html.error().starts_with("not valid JSON:")) << html.error();
}

struct MpingService : ::testing::Test {
  // Must stay declared before the client, whose initialiser calls server.base_url(); members are
  // built in declaration order.
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.user_agent = "gustline-shared";
    o.rewrites = {{std::string(dezova::service::kMping), server.base_url()}};
    return o;
  }()};
  MpingService() {
    // The 900 ms make the time fractional, so the query test also shows that the look-back limit
    // is sent in whole seconds.
    base::set_clock(std::make_shared<base::VirtualClock>(
        base::SysTime(sys_days(year(2026) / December / 15) + 6h + 4min + 5s + 900ms)));
  }
  // The clock is global, so without this later tests in the same process would keep running on the
  // virtual one.
  ~MpingService() override { base::set_clock(std::make_shared<base::SystemClock>()); }
};

TEST_F(MpingService, TheKeyTravelsInTheAuthorizationHeaderOnly) {
  server.file("/mping/api/v2/reports", tropical_test::fixture("reports/mping-reports.json"));
  // Capture has to begin before the fetch, and at trace level, so that the most detailed lines are
  // searched too.
  test_support::LogCapture log("trace");
  const auto r = dezova::fetch_mping_reports(client, kKey, 60);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 5u);
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.path, "/mping/api/v2/reports");
  // 06:04:05.9 less 60 minutes is 05:04:05. Form encoding turns the space into a plus, the colons
  // into %3A and the slash into %2F.
  EXPECT_EQ(req.query, "category=Rain%2FSnow&obtime_gte=2026-12-15+05%3A04%3A05");
  EXPECT_EQ(req.header("authorization"), "Token " + std::string(kKey));
  EXPECT_EQ(req.header("user-agent"), "gustline-shared");  // the shared client's own
  EXPECT_EQ(req.target.find(kKey), std::string::npos);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

TEST_F(MpingService, FailuresNeverShowTheKey) {
  // The reply echoes the Authorization header in its body, so an error that quoted the body would
  // reveal the key.
  server.route("GET", "/mping/api/v2/reports", [](const FixtureRequest& req) {
    return FixtureResponse{
        401,
        {{"Content-Type", "application/json"}},
        R"({"detail":"Invalid token )" + req.header("authorization").value_or("") + R"("})"};
  });
  test_support::LogCapture log("trace");
  std::vector<std::string> errors;
  // The second key holds a CR LF, which would start a new header line if it were written out
  // unchecked.
  for (std::string_view key : {kKey, std::string_view("abc\r\nX-Injected: 1")}) {
    const auto r = dezova::fetch_mping_reports(client, key, 60);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().find(key), std::string::npos) << r.error();
    errors.push_back(r.error());
  }
  // The message names the public host rather than the loopback address that the rewrite really
  // used, and leaves out the query.
  EXPECT_EQ(
      errors[0],
      "HTTP status client error (401 Unauthorized) for url (https://mping.ou.edu/mping/api/v2/reports)");
  EXPECT_EQ(errors[1], "header Authorization holds a line break");
  EXPECT_EQ(server.request_count(), 1u);  // the broken key was never sent

  // No key: nothing is sent at all. A look-back beyond the calendar is refused.
  auto r = dezova::fetch_mping_reports(client, "", 60);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no mPING key");
  // The smallest 64-bit value has no positive counterpart, so plain negation or conversion to
  // finer units would overflow; it must come back as an error.
  r = dezova::fetch_mping_reports(client, kKey, std::numeric_limits<std::int64_t>::min());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "mPING look-back of -9223372036854775808 minutes is out of range");
  // Still the single request from the 401 case: neither the missing key nor the refused look-back
  // reached the server.
  EXPECT_EQ(server.request_count(), 1u);

  // A transport failure names the address without its query.
  test_support::ReservedPort closed;
  base::HttpClientOptions o;
  o.rewrites = {{std::string(dezova::service::kMping), "http://127.0.0.1:" + closed.text()}};
  r = dezova::fetch_mping_reports(base::HttpClient(o), kKey, 60);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().find(kKey), std::string::npos) << r.error();
  // The parameter name obtime_gte occurs in the query, so finding "obtime" here would mean the
  // query had leaked into the message.
  EXPECT_EQ(r.error().find("obtime"), std::string::npos) << r.error();
  // The capture has been open since the start of the test, so this covers the 401, the refused
  // calls and the transport failure together.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

}  // namespace
