/*
 * Covers the path from a reply listing past warnings at a point to its summary:
 * read_warning_events parses the body, summarize_warning_history counts the events, and
 * fetch_warning_events_at_point gets the body over HTTP. The first tests work on texts alone; the
 * last uses a local server to check the query and the status errors. Invalid JSON is an error, but
 * valid JSON without an events array is simply an empty history.
 */
#include "dezova/feeds/alerts/warning_history.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/reports/report_services.hpp"

namespace {

using namespace std::chrono;
using dezova::WarningHistory;

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value; after a
// failed parse the caller gets an empty history to compare.
WarningHistory summary_of(const std::string& body) {
  const auto events = dezova::read_warning_events(body);
  EXPECT_TRUE(events) << events.error();
  return events ? dezova::summarize_warning_history(*events) : WarningHistory{};
}

TEST(WarningHistory, WarningsCountedByYearDayAndName) {
  const auto h = summary_of(report_test::fixture("reports/vtec-events-bypoint.json"));
  // Watches, a lower-case w and the events whose issue time does not read are
  // not counted; 20:00 at -05:00 on New Year's Eve is 2014, 23:30 at -05:00
  // on 31 May is 1 June.
  EXPECT_EQ(h.total_warnings, 8u);
  EXPECT_EQ(h.first_year, 1999);
  EXPECT_EQ(h.busiest_year, (std::pair<std::int32_t, std::size_t>{2013, 3}));
  // 1999-05-03 and 2013-05-20 both have two: the later day.
  EXPECT_EQ(h.worst_day, (std::pair{year_month_day(year(2013) / May / 20), std::size_t{2}}));
  // Sorted by falling count, then by name, so the event without a name comes before Flash Flood
  // Warning among those counted once.
  EXPECT_EQ(
      h.by_name,
      (std::vector<std::pair<std::string, std::size_t>>{
          {"Severe Thunderstorm Warning", 3}, {"Tornado Warning", 3}, {"", 1}, {"Flash Flood Warning", 1}}));
  // The two warnings without a readable time are reported, not dropped.
  EXPECT_EQ(h.undated_warnings, 2u);
}

TEST(WarningHistory, TiesAndDaysInUtc) {
  // The first event, 23:30 at -05:00, falls at 04:30 UTC on 21 May and so shares that day with the
  // fourth. 2012 and 2013 tie at two warnings, as do 20 May 2012 and 21 May 2013, and the later
  // one wins both times. The last event shows that a blank may stand in for the T.
  const auto h = summary_of(R"({"events":[
    {"significance":"W","name":"B","issue":"2013-05-20T23:30:00-05:00"},
    {"significance":"W","name":"A","issue":"2012-05-20T23:30:00Z"},
    {"significance":"W","name":"B","issue":"2012-05-20T01:00:00Z"},
    {"significance":"W","name":"A","issue":"2013-05-21T01:00:00Z"},
    {"significance":"W","name":"AB","issue":"2011-01-01 00:00:00Z"}]})");
  EXPECT_EQ(h.total_warnings, 5u);
  EXPECT_EQ(h.first_year, 2011);
  EXPECT_EQ(h.busiest_year, (std::pair<std::int32_t, std::size_t>{2013, 2}));
  EXPECT_EQ(h.worst_day, (std::pair{year_month_day(year(2013) / May / 21), std::size_t{2}}));
  EXPECT_EQ(h.by_name, (std::vector<std::pair<std::string, std::size_t>>{{"A", 2}, {"B", 2}, {"AB", 1}}));
  EXPECT_EQ(h.undated_warnings, 0u);
}

TEST(WarningHistory, RepliesWithoutEventsAndBodiesThatAreNotJson) {
  // White space after the value is allowed, as in the last body; the trailing word further down is
  // not.
  for (const char* body :
       {R"({"events":[]})", "{}", R"({"events":{"a":1}})", "[1,2]", R"({"events":null} )"}) {
    const auto h = summary_of(body);
    EXPECT_EQ(h, WarningHistory{}) << body;
  }
  // An undated warning still keeps the summary from reading as no warnings.
  const auto undated = summary_of(R"({"events":[{"significance":"W","issue":"2013-05-20"},
                                                {"significance":"A","issue":"x"}]})");
  EXPECT_EQ(undated.total_warnings, 0u);
  EXPECT_EQ(undated.undated_warnings, 1u);
  for (const char* body : {"", "<html>Internal Server Error</html>", R"({"events":[]} trailing)"}) {
    const auto r = dezova::read_warning_events(body);
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with("not valid JSON:")) << r.error();
  }
}

// Services supplies the client, the server and serve(); the second base makes the struct usable as
// a fixture.
struct WarningHistoryService : report_test::Services, ::testing::Test {};

TEST_F(WarningHistoryService, TheQueryInItsOrderAndTheStatusErrors) {
  serve("/json/vtec_events_bypoint.py", 200, report_test::fixture("reports/vtec-events-bypoint.json"));
  const auto r = dezova::fetch_warning_events_at_point(client, "2026-12-15", -97.5, 35.25);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(dezova::summarize_warning_history(*r).total_warnings, 8u);
  const auto req = server.requests().at(0);
  // The start date is fixed and the end date is the text passed in. Longitude comes first, in the
  // call as in the query.
  EXPECT_EQ(req.target, "/json/vtec_events_bypoint.py?lon=-97.5&lat=35.25&sdate=1986-01-01&edate=2026-12-15");
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  // Coordinates go out in plain decimals: 35.0 loses its fraction, and -1e-7 is written out
  // instead of using an exponent.
  ASSERT_TRUE(dezova::fetch_warning_events_at_point(client, "2026-12-15", 35.0, -1e-7));
  EXPECT_EQ(server.requests().at(1).query_param("lon"), "35");
  EXPECT_EQ(server.requests().at(1).query_param("lat"), "-0.0000001");

  for (int status : {404, 503}) {
    serve("/json/vtec_events_bypoint.py", status, "<html>no</html>", "text/html");
    const auto failed = dezova::fetch_warning_events_at_point(client, "2026-12-15", -97.5, 35.25);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with(
        fmt::format("HTTP status {} error ({} ", status < 500 ? "client" : "server", status)))
        << failed.error();
  }
}

}  // namespace
