// The outlook, ProbSevere and surface-fronts jobs through the executable, with
// the feeds' services played by one loopback fixture server.

#include <gtest/gtest.h>

#include <fmt/core.h>
#include "base/json_value.hpp"

#include "dezova/feeds/feed.hpp"
#include "test-support/fixture_files.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

std::string doc(const std::string& name) {
  return test_support::fixture_text("outlooks/" + name);
}

// Gives the same answer to whatever request reaches the route. The lambda copies status, body and
// type, so it can outlive this call. JSON bodies are sometimes served with the default text/html,
// and the jobs still read them.
test_support::FixtureHandler outlook_jobs_answer(int status, std::string body,
                                                 std::string type = "text/html") {
  return [=](const FixtureRequest&) { return FixtureResponse{status, {{"Content-Type", type}}, body}; };
}

using test_support::lines_of;

// Each test gets its own server and working directory. All three services are rewritten to one
// address, so only the path tells the feeds apart, while the expected error messages still name
// the public hosts.
class OutlookJobs : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer server;

  // The clock is pinned through the environment, so dates in the reports do not depend on the day
  // of the run. An empty target means the fixture server; another address stands in for all three
  // services at once.
  test_support::ProgramResult run(const std::vector<std::string>& args,
                                  const std::string& now = "2026-12-15T18:00:00Z",
                                  const std::string& target = "") {
    const std::string to = target.empty() ? server.base_url() : target;
    std::string rewrite;
    // Builds a comma-separated list of service=address pairs; the comma is left out only before
    // the first pair.
    for (auto service : {dezova::service::kSpc, dezova::service::kMrms, dezova::service::kNwsApi})
      rewrite += fmt::format("{}{}={}", rewrite.empty() ? "" : ",", service, to);
    return test_support::run_gustline(args, dir.path(),
                                      {{"GUSTLINE_TEST_NOW", now}, {"GUSTLINE_TEST_REWRITE", rewrite}});
  }
};

// Days 1 to 3 are fetched from the first directory, days 4 to 8 from the second.
const std::string kOutlook = "/products/outlook/";
const std::string kDay48 = "/products/exper/day4-8/";

// Each day meets a different outcome, and one that fails gets its error on its own line without
// stopping the days after it. The job still exits with 0 because some days could be read.
TEST_F(OutlookJobs, OutlooksReportEachDayInOrder) {
  server.file(kOutlook + "day1otlk_cat.lyr.geojson", doc("day1otlk_cat.lyr.geojson"));
  server.file(kOutlook + "day2otlk_cat.lyr.geojson", doc("empty.geojson"));
  server.route("GET", kOutlook + "day3otlk_cat.lyr.geojson",
               outlook_jobs_answer(404, "<html><body>Not Found</body></html>"));
  server.file(kDay48 + "day4prob.lyr.geojson", doc("day4prob.lyr.geojson"));
  // Day 5 is given day 4's document on purpose: the report must say "Day 5", so the number in the
  // label comes from the day asked for and not from the file.
  server.file(kDay48 + "day5prob.lyr.geojson", doc("day4prob.lyr.geojson"));
  server.file(kDay48 + "day6prob.lyr.geojson", doc("day6prob.lyr.geojson"));
  // Status 200 with an HTML body: the failure has to be found while parsing, since the status
  // gives no sign of it.
  server.route("GET", kDay48 + "day7prob.lyr.geojson", outlook_jobs_answer(200, doc("html_error.html")));
  server.route("GET", kDay48 + "day8prob.lyr.geojson", outlook_jobs_answer(503, "<html>busy</html>"));

  const auto r = run({"--headless-outlooks"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  // The count covers all polygons but only four labels are listed: day 1 names 4 of its 5, and day
  // 6 below names 4 of its 7.
  EXPECT_EQ(lines[0],
            "day 1: 5 polygon(s) \u2014 Day 1: General Thunderstorms Risk, Day 1: Marginal Risk, Day 1: "
            "Marginal Risk, "
            "Day 1: Slight Risk");
  // A valid document without polygons is a result of its own, not an error.
  EXPECT_EQ(lines[1], "day 2: 0 polygon(s) (nothing outlooked)");
  EXPECT_EQ(lines[2],
            "day 3: HTTP status client error (404 Not Found) for url "
            "(https://www.spc.noaa.gov/products/outlook/day3otlk_cat.lyr.geojson)");
  EXPECT_EQ(lines[3], "day 4: 1 polygon(s) \u2014 Day 4: 15% Any Severe Risk");
  EXPECT_EQ(lines[4], "day 5: 1 polygon(s) \u2014 Day 5: 15% Any Severe Risk");
  // Three polygons of one area count three times; a line and a feature without a label count not at all.
  EXPECT_EQ(lines[5],
            "day 6: 7 polygon(s) \u2014 Day 6: 15% Any Severe Risk, Day 6: 15% Any Severe Risk, "
            "Day 6: 15% Any Severe Risk, Day 6: 30% Any Severe Risk");
  EXPECT_TRUE(lines[6].starts_with("day 7: the answer is no GeoJSON document: ")) << lines[6];
  EXPECT_EQ(lines[7],
            "day 8: HTTP status server error (503 Service Unavailable) for url "
            "(https://www.spc.noaa.gov/products/exper/day4-8/day8prob.lyr.geojson)");
  EXPECT_EQ(r.err.find("headless outlooks failed"), std::string::npos) << r.err;

  std::vector<std::string> targets;
  for (const auto& q : server.requests()) targets.push_back(q.target);
  // Eight requests for eight days: neither the 404 nor the 503 is tried again.
  ASSERT_EQ(targets.size(), 8u);
  EXPECT_EQ(targets[0], kOutlook + "day1otlk_cat.lyr.geojson");
  EXPECT_EQ(targets[7], kDay48 + "day8prob.lyr.geojson");
}

// Two ways to end without a readable day. When the server refuses, all eight days are tried and
// the closing error is that of day 8; when nothing answers, the job gives up on day 1.
TEST_F(OutlookJobs, OutlooksFailWhenNoDayCouldBeRead) {
  // Every day answered by the site's error page: eight lines, then the failure.
  server.route_prefix("GET", "/products/", outlook_jobs_answer(403, "<html><body>Forbidden</body></html>"));
  auto r = run({"--headless-outlooks"});
  EXPECT_EQ(r.status, 1);
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  // Days count from 1 and lines from 0, so day 8 is lines[7].
  for (int d = 1; d <= 8; ++d) {
    EXPECT_TRUE(
        lines[d - 1].starts_with(fmt::format("day {}: HTTP status client error (403 Forbidden) for url", d)))
        << lines[d - 1];
  }
  // The site answered, if only with refusals: no offline hint.
  EXPECT_EQ(lines_of(r.err).back(),
            "headless outlooks failed: HTTP status client error (403 Forbidden) for url "
            "(https://www.spc.noaa.gov/products/exper/day4-8/day8prob.lyr.geojson)");

  // No service at all: not eight days of the same refusal, but one line that
  // names the first address and why, and says the machine may be offline.
  test_support::ReservedPort closed;
  // The time repeats the default only because the target comes after it in the parameter list.
  r = run({"--headless-outlooks"}, "2026-12-15T18:00:00Z", "http://127.0.0.1:" + closed.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const auto last = lines_of(r.err).back();
  // Only the start and end of the message are checked; the connection error between them is left
  // open.
  EXPECT_TRUE(last.starts_with("headless outlooks failed: request to "
                               "https://www.spc.noaa.gov/products/outlook/day1otlk_cat.lyr.geojson failed: "))
      << r.err;
  EXPECT_TRUE(last.ends_with(" (no server answered: is this machine offline?)")) << last;
  EXPECT_EQ(r.err.find("day 2"), std::string::npos) << r.err;
}

const std::string kProbDir = "/data/ProbSevere/PROBSEVERE/";

// The job reads the directory index first and then one file named in it. The first line counts all
// 6 storms, while the list below it stops at 5, sorted by falling percentage: 91, 91, 62, 62, 45.
TEST_F(OutlookJobs, ProbSevereListsTheFiveMostProbable) {
  server.route("GET", kProbDir, outlook_jobs_answer(200, doc("probsevere_index.html")));
  server.file(kProbDir + "MRMS_PROBSEVERE_20261215_175800.json", doc("MRMS_PROBSEVERE_20261215_175800.json"));
  const auto r = run({"--headless-probsevere"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Equal percentages keep the file's order; the position is the outline's first vertex, latitude first.
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{"ProbSevere storms: 6", "  Tor 91% @ 34.90,-96.20",
                                      "  Tor 91% @ 34.85,-96.05", "  Svr 62% @ 35.42,-97.51",
                                      "  Svr 62% @ 37.00,-100.40", "  Svr 45% @ 36.10,-99.30"}));
  // Checked with ASSERT because the next line indexes the second request.
  ASSERT_EQ(server.request_count(), 2u);
  EXPECT_EQ(server.requests()[1].target, kProbDir + "MRMS_PROBSEVERE_20261215_175800.json");
}

// An index that yields no file fails the job with nothing on standard output. A file that holds no
// storms is a success with a count of 0.
TEST_F(OutlookJobs, ProbSevereFailuresAndAnEmptyFeed) {
  struct Case {
    int status;
    std::string listing;
    std::string failure;
  };
  // A refusal, a page without any matching name, and a name that continues after .json with .gz.
  // The last must not be taken for the plain .json file, which the listing after the loop does
  // offer.
  const Case cases[] = {
      {403, "<html><body>Forbidden</body></html>",
       "headless probsevere failed: HTTP status client error (403 Forbidden) for url "
       "(https://mrms.ncep.noaa.gov/data/ProbSevere/PROBSEVERE/)"},
      {200, doc("html_error.html"), "headless probsevere failed: no ProbSevere file in directory index"},
      {200, "<a href=\"MRMS_PROBSEVERE_20261215_180000.json.gz\">",
       "headless probsevere failed: no ProbSevere file in directory index"},
  };
  for (const auto& c : cases) {
    // Registering the path again replaces the previous round's answer.
    server.route("GET", kProbDir, outlook_jobs_answer(c.status, c.listing));
    const auto r = run({"--headless-probsevere"});
    EXPECT_EQ(r.status, 1) << c.listing;
    EXPECT_EQ(r.out, "") << c.listing;
    EXPECT_EQ(lines_of(r.err).back(), c.failure) << r.err;
  }
  server.route("GET", kProbDir,
               outlook_jobs_answer(200, "<a href=\"MRMS_PROBSEVERE_20261215_180000.json\">x</a>"));
  server.file(kProbDir + "MRMS_PROBSEVERE_20261215_180000.json", doc("empty.geojson"));
  const auto r = run({"--headless-probsevere"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ProbSevere storms: 0\n");
}

// The list path gives product ids; an id appended to /products/ gives the path of the text itself.
const std::string kCodList = "/products/types/COD/locations/SUS";
const std::string kCodProduct = "/products/3b1f5f7e-1c42-4f4e-a2c1-0d9e6b7f8a21";

// Two steps: the list names the newest product, then that product's text is fetched and
// summarised. The totals must agree with the rows: 2+1+1+1+1 segments make the 6 fronts, and 1
// high with 3 lows makes the 4 centers.
TEST_F(OutlookJobs, FrontsSummariseTheNewestAnalysis) {
  server.route("GET", kCodList, outlook_jobs_answer(200, doc("cod_list.jsonld"), "application/ld+json"));
  server.route("GET", kCodProduct,
               outlook_jobs_answer(200, doc("cod_product.jsonld"), "application/ld+json"));
  const std::vector<std::string> kinds = {
      "  Cold front           2 segments,   10 points", "  Warm front           1 segments,    4 points",
      "  Stationary front     1 segments,    5 points", "  Occluded front       1 segments,    2 points",
      "  Trough               1 segments,    3 points"};
  auto r = run({"--headless-fronts"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The report is a heading, five rows of kinds in fixed order and one line of centers, seven
  // lines in all.
  auto want = std::vector<std::string>{"surface analysis: 6 fronts, 4 centers, valid 2026-12-15 15:00Z"};
  want.insert(want.end(), kinds.begin(), kinds.end());
  want.push_back("  1 highs, 3 lows");
  EXPECT_EQ(lines_of(r.out), want);
  // Holds for the list and the product request alike.
  for (const auto& q : server.requests()) EXPECT_EQ(q.header("accept"), "application/ld+json");

  // Read in the first days of the next year, a December analysis is last year's.
  r = run({"--headless-fronts"}, "2027-01-02T03:00:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(0), "surface analysis: 6 fronts, 4 centers, valid 2026-12-15 15:00Z");
}

// A text with neither a valid time nor fronts still gives a full report, with "?" for the time and
// a row of zeros for each kind.
TEST_F(OutlookJobs, FrontsWithoutTimeOrFrontsAndTheFailures) {
  server.route("GET", kCodList,
               outlook_jobs_answer(200, R"({"@graph":[{"id":"A1"}]})", "application/ld+json"));
  server.route("GET", "/products/A1",
               outlook_jobs_answer(200, R"({"productText":"CODED SURFACE FRONTAL POSITIONS\n$$\n"})"));
  auto r = run({"--headless-fronts"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "surface analysis: 0 fronts, 0 centers, valid ?",
                                 "  Cold front           0 segments,    0 points",
                                 "  Warm front           0 segments,    0 points",
                                 "  Stationary front     0 segments,    0 points",
                                 "  Occluded front       0 segments,    0 points",
                                 "  Trough               0 segments,    0 points",
                                 "  0 highs, 0 lows",
                             }));

  // An empty list, and an id with path segments that would lead out of /products/. Such an id is
  // passed over as if the list held no product.
  const std::pair<std::string, std::string> failures[] = {
      {R"({"@graph":[]})", "headless fronts failed: no coded surface analysis available"},
      {R"({"@graph":[{"id":"../../alerts/active"}]})",
       "headless fronts failed: no coded surface analysis available"},
  };
  for (const auto& [list, failure] : failures) {
    server.route("GET", kCodList, outlook_jobs_answer(200, list, "application/ld+json"));
    // Without this the count below would include requests from earlier rounds.
    server.clear_requests();
    r = run({"--headless-fronts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err).back(), failure) << r.err;
    // Only the list was asked for; no product request follows.
    EXPECT_EQ(server.request_count(), 1u);
  }
  // A body that is not JSON is reported as a parse error, unlike a readable list without products.
  server.route("GET", kCodList, outlook_jobs_answer(200, doc("html_error.html")));
  r = run({"--headless-fronts"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(lines_of(r.err).back().starts_with("headless fronts failed: ")) << r.err;
  EXPECT_NE(r.err.find("parse error"), std::string::npos) << r.err;
}

// The segment column is three characters wide and the point column four. 1000 and 10000 each need
// one more, so the columns must grow and not cut the number.
TEST_F(OutlookJobs, FrontsCountColumnsWidenForLargeCounts) {
  // 121515Z reads as month 12, day 15, 15 UTC; the year 2026 comes from the pinned clock.
  std::string text = "VALID 121515Z\n";
  // Each four-digit group is one point, so a line is a trough of 10 points and 1000 lines make
  // 10000.
  for (int i = 0; i < 1000; ++i) text += "TROF 4090 4191 4090 4191 4090 4191 4090 4191 4090 4191\n";
  server.route("GET", kCodList,
               outlook_jobs_answer(200, R"({"@graph":[{"id":"A1"}]})", "application/ld+json"));
  // The JSON writer escapes the line breaks in the text, which may not stand raw inside a JSON
  // string.
  server.route(
      "GET", "/products/A1",
      outlook_jobs_answer(200, base::json::Value(base::json::Value::Object{{"productText", text}}).dump()));
  const auto r = run({"--headless-fronts"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0], "surface analysis: 1000 fronts, 0 centers, valid 2026-12-15 15:00Z");
  // Troughs are the last of the five kinds, hence index 5 after the heading.
  EXPECT_EQ(lines[5], "  Trough             1000 segments, 10000 points");
}

}  // namespace
