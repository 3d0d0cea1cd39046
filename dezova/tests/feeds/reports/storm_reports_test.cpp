/*
 * Checks the reading of local storm reports from GeoJSON and the request that fetches them. Kind
 * codes, time text and whole documents are tested on strings first, then fetch_local_storm_reports
 * runs against a local server. Valid JSON without usable features is a day with no reports, while
 * a body that is not JSON is an error, and callers rely on that difference. The reports keep the
 * order of the feed.
 */
#include "dezova/feeds/reports/storm_reports.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/reports/report_services.hpp"

namespace {

using dezova::StormReport;
using K = dezova::StormReportKind;

TEST(StormReportKind, CapitalSingleLetterCodesOnly) {
  // The whole code has to match, case included: "t" and "h" are Other although "T" and "H" are
  // known, and "G " fails because of its trailing space.
  const std::pair<const char*, K> cases[] = {
      {"T", K::Tornado}, {"D", K::Wind},   {"G", K::Wind}, {"H", K::Hail},  {"E", K::Flood}, {"F", K::Flood},
      {"t", K::Other},   {"TO", K::Other}, {"", K::Other}, {"Q", K::Other}, {"h", K::Other}, {"G ", K::Other},
  };
  for (auto [code, kind] : cases) EXPECT_EQ(dezova::storm_report_kind(code), kind) << code;
}

TEST(StormReports, ADayOfReportsInTheFeedsOrder) {
  const auto r = dezova::read_local_storm_reports(report_test::fixture("reports/lsr-20130520.geojson"));
  ASSERT_TRUE(r) << r.error();
  // Stillwater has no latitude; the string, the null-properties and the bare
  // features are no reports.
  const std::vector<StormReport> expected{
      {"1956", "", "3 W Newcastle", "McClain", "OK", "Tornado touchdown west of Newcastle.", 35.25, -97.662,
       K::Tornado},
      {"2001", "1.75 INCH", "Moore", "Cleveland", "OK", "", 35.339, -97.4867, K::Hail},
      {"2010", "70 MPH", "Norman", "Cleveland", "OK", "Measured by mesonet.", 35.2226, -97.4395, K::Wind},
      {"2012", "", "Shawnee", "Pottawatomie", "OK", "Trees down.", 35.3273, -96.9253, K::Wind},
      {"2030", "0.50", "Oklahoma City", "Oklahoma", "OK", "", 35.4676, -97.0, K::Flood},
      {"2105", "2", "Tulsa", "Tulsa", "OK", "", 36.154, -95.9928, K::Other},
      {"", "", "Ada", "Pontotoc", "OK", "", 34.7745, -96.6783, K::Flood},
      {"2240", "0.75 INCH", "Lawton", "Comanche", "OK", "", 34.6036, -98.3959, K::Other},
      {"2359", "", "", "", "", "", 35.0, -97.0, K::Other},
  };
  // The sizes must agree before the loop indexes both lists. The index printed on a mismatch tells
  // which report differs.
  ASSERT_EQ(r->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*r)[i], expected[i]) << i;
}

TEST(StormReports, TimeTextTakesWholeCharactersOnly) {
  // Wraps one time text in a document with a single report and returns the time read from it. "?"
  // marks a failed read, so it can't be confused with "", which is the valid result for an
  // unusable time.
  auto one = [](const std::string& valid) {
    const auto r = dezova::read_local_storm_reports(
        R"({"features":[{"properties":{"lat":1,"lon":2,"valid":")" + valid + R"("}}]})");
    EXPECT_TRUE(r && r->size() == 1) << valid;
    return r && r->size() == 1 ? (*r)[0].time : std::string("?");
  };
  // The time is bytes 11 to 15 with the colons removed: "18:04" gives "1804". A text of 15 bytes
  // is too short and gives "".
  EXPECT_EQ(one("2024-05-20T18:04:00Z"), "1804");
  EXPECT_EQ(one("2024-05-20T18:04"), "1804");  // exactly 16 bytes
  EXPECT_EQ(one("2024-05-20T18:0"), "");
  // The cut goes by position and not by meaning: bytes 11 to 15 are "8:4:5", which leaves "845".
  EXPECT_EQ(one("2024-05-20 8:4:5Z"), "845");
  // A two-byte character across the cut at either end: no time.
  EXPECT_EQ(one("2024-05-20\u00e918:04:00Z"), "");
  // The two-byte character fills bytes 15 and 16, so a cut after byte 15 would split it.
  EXPECT_EQ(one("2024-05-20T18:0\u00e9Z"), "");
}

TEST(StormReports, EmptyAndBrokenAnswers) {
  // Each of these is valid JSON, but the features are missing, of the wrong type, or empty.
  for (const char* doc :
       {R"({"type":"FeatureCollection"})", R"({"features":{}})", "[]", R"({"features":[]})"}) {
    const auto r = dezova::read_local_storm_reports(doc);
    ASSERT_TRUE(r) << doc;
    EXPECT_TRUE(r->empty()) << doc;
  }
  // An error page at 200, or an empty body, is not a quiet day.
  for (const char* body : {"", "<html><body>Service Unavailable</body></html>", "{\"features\":[]} x"}) {
    // The last body holds a complete document followed by a stray "x"; trailing text makes the
    // whole answer invalid.
    const auto r = dezova::read_local_storm_reports(body);
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with("the answer is no GeoJSON document: not valid JSON:")) << r.error();
  }
}

// Services supplies the server, the client and serve(). GoogleTest builds a new fixture for each
// test, so replies and recorded requests don't carry over.
struct StormReportService : report_test::Services, ::testing::Test {};

TEST_F(StormReportService, WindowOrTheLastSixHours) {
  serve("/geojson/lsr.geojson", 200, report_test::fixture("reports/lsr-20130520.geojson"),
        "application/geo+json");
  auto r = dezova::fetch_local_storm_reports(client, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 9u);
  // The window texts go into the query as given, only encoded: ":" becomes %3A and the space
  // becomes "+". With no window the query is hours=6.
  r = dezova::fetch_local_storm_reports(client,
                                        dezova::StormReportWindow{"2013-05-20T12:00Z", "2013-05-21 12:00"});
  ASSERT_TRUE(r) << r.error();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/geojson/lsr.geojson?hours=6");
  EXPECT_EQ(requests[1].target, "/geojson/lsr.geojson?sts=2013-05-20T12%3A00Z&ets=2013-05-21+12%3A00");
  EXPECT_EQ(requests[1].header("user-agent"), std::string(dezova::kWeatherUserAgent));

  // Replaces the earlier reply for the same path. The error names the public address without the
  // query.
  serve("/geojson/lsr.geojson", 503, "<html>busy</html>", "text/html");
  r = dezova::fetch_local_storm_reports(client, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "HTTP status server error (503 Service Unavailable) for url "
            "(https://mesonet.agron.iastate.edu/geojson/lsr.geojson)");
}

}  // namespace
