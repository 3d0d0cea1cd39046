// --headless-alerts through the executable against a loopback alerts service
// with its zone documents.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "base/fs.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// An alert with its own polygon and the parameters the report reads.
std::string alert(int n, const std::string& event, const std::string& parameters, const char* expires) {
  // Doubled braces come out as single ones, so {{{3}}} puts the parameters inside a JSON object of
  // their own. They must therefore be passed as bare members without outer braces. The number n
  // goes into both ids, so two calls with the same n describe the same alert.
  return fmt::format(
      R"({{"id":"https://api.weather.gov/alerts/urn:{0}","type":"Feature",)"
      R"("geometry":{{"type":"Polygon","coordinates":[[[-97.6,35.2],[-97.3,35.2],[-97.3,35.4],[-97.6,35.2]]]}},)"
      R"("properties":{{"id":"urn:{0}","event":"{1}","headline":"{1} issued","expires":"{2}","parameters":{{{3}}}}}}})",
      n, event, expires, parameters);
}

// Each test gets its own server and its own empty working directory. SetUp adds the zone
// documents, and a test adds the alert list itself, possibly several times, before each run that
// needs another answer.
class HeadlessAlerts : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer server;

  void SetUp() override { test_support::serve_alert_zones(server); }
  void serve(const std::string& path, std::string body, int status = 200,
             std::string type = "application/geo+json") {
    test_support::serve_text(server, path, std::move(body), status, std::move(type));
  }
  test_support::ProgramResult run() {
    // All runs share one clock time, before every readable expiry in the alerts built here. Only
    // the requests are redirected to the loopback server: error messages still name the public
    // address, as the failure test expects.
    return test_support::run_gustline(
        {"--headless-alerts"}, dir.path(),
        {{"GUSTLINE_TEST_NOW", "2024-05-07T02:40:00Z"},
         {"GUSTLINE_TEST_REWRITE", fmt::format("https://api.weather.gov={}", server.base_url())}});
  }
};

// Polygons and alerts are counted apart, since one alert can cover several zones: here 9 polygons
// belong to 4 alerts. A tag that an alert lacks is shown as a dash.
TEST_F(HeadlessAlerts, TheNationalListWithTagsMotionAndEscalation) {
  serve("/alerts/active", test_support::alerts_fixture("active.geojson"));
  const auto r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "9 alert polygons, 4 unique alerts\n"
      "  Tornado Warning                  hail 2.75in  wind —  tor OBSERVED  dmg CATASTROPHIC  expires "
      "03:15Z\n"
      "  Severe Thunderstorm Warning      hail —  wind 70 MPH  tor —  dmg CONSIDERABLE  expires 03:00Z\n"
      "  motion: 224° 26kt (1 pts) esc=3  [Tornado Warning]\n"
      "  motion:    —          esc=1  [Severe Thunderstorm Warning]\n");
  // The zone outlines came from the service; nothing was written beside the program.
  EXPECT_EQ(server.request_count(), 4u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(HeadlessAlerts, TwelveSummaryLinesAtMostAndRoundingOfTheMotion) {
  std::vector<std::string> alerts;
  // The event name has 42 characters, more than the column holds, and must be printed whole with a
  // single space after it. The motion 5.4 and 35.5 becomes 5° and 36kt, and the two coordinate
  // pairs give 2 pts.
  alerts.push_back(
      alert(1, "Experimental Extremely Long Hazard Warning",
            R"("maxHailSize":["1.0"],"eventMotionDescription":["x...5.4DEG...35.5KT...3640,9800 3641,9801"])",
            "2024-05-07T04:05:59Z"));
  // Here 359.6 rounds up to 360 and is not wrapped to 0, and 34.5 gives 34 where 35.5 above gives
  // 36: halves go to the even number. The unreadable expiry must become a dash and not fail the
  // run.
  alerts.push_back(
      alert(2, "Severe Thunderstorm Warning",
            R"("maxWindGust":["60 MPH"],"eventMotionDescription":["x...359.6DEG...34.5KT...3640,9800"])",
            "not a time"));
  // Twelve more alerts, 3 to 14, bring the list past the limit. Their expiry is written with an
  // offset of +00:00 and must still print as 03:00Z.
  for (int n = 3; n <= 14; ++n)
    alerts.push_back(
        alert(n, "Severe Thunderstorm Warning", R"("maxHailSize":["0.75"])", "2024-05-07T03:00:00+00:00"));
  alerts.push_back(
      alert(15, "Tornado Warning", R"("tornadoDetection":["OBSERVED"])", "2024-05-07T03:00:00Z"));
  // The same alert drawn twice counts as one.
  alerts.push_back(
      alert(15, "Tornado Warning", R"("tornadoDetection":["OBSERVED"])", "2024-05-07T03:00:00Z"));
  std::string body = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < alerts.size(); ++i) body += (i ? "," : "") + alerts[i];
  serve("/alerts/active", body + "]}");

  const auto r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want =
      "16 alert polygons, 15 unique alerts\n"
      "  Experimental Extremely Long Hazard Warning hail 1.00in  wind —  tor —  dmg —  expires 04:05Z\n"
      "  Severe Thunderstorm Warning      hail —  wind 60 MPH  tor —  dmg —  expires —\n";
  // Two summary lines stand above, so ten more, for alerts 3 to 12, reach the limit of twelve.
  // Alerts 13, 14 and 15 get no summary line.
  for (int n = 3; n <= 12; ++n)
    want += "  Severe Thunderstorm Warning      hail 0.75in  wind —  tor —  dmg —  expires 03:00Z\n";
  // The motion lines are not bound to the summary limit: alert 15 has no summary line but is
  // listed here with its escalation. Alerts 3 to 14, with neither motion nor escalation, are left
  // out.
  want +=
      "  motion:   5° 36kt (2 pts) esc=0  [Experimental Extremely Long Hazard Warning]\n"
      "  motion: 360° 34kt (1 pts) esc=0  [Severe Thunderstorm Warning]\n"
      "  motion:    —          esc=2  [Tornado Warning]\n";
  EXPECT_EQ(r.out, want);
}

TEST_F(HeadlessAlerts, NoAlertsAndFailures) {
  serve("/alerts/active", R"({"type":"FeatureCollection","features":[],"title":"Current watches"})");
  auto r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 alert polygons, 0 unique alerts\n");

  serve("/alerts/active", "<html><body><h1>503 Service Unavailable</h1></body></html>", 503, "text/html");
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The status is reported, not the page that came with it.
  EXPECT_NE(r.err.find("headless alerts failed: HTTP status server error (503 Service Unavailable) for url "
                       "(https://api.weather.gov/alerts/active)\n"),
            std::string::npos)
      << r.err;

  // A zone that fails costs its outline only.
  serve("/alerts/active", test_support::alerts_fixture("active.geojson"));
  // This answer has status 200, so it is the body that cannot be read as a zone. Against the first
  // test the count falls from 9 polygons to 5 and from 4 alerts to 3, and the run still ends with
  // status 0.
  serve("/zones/forecast/OKZ025", "<html>busy</html>", 200, "text/html");
  r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("5 alert polygons, 3 unique alerts\n")) << r.out;
}

}  // namespace
