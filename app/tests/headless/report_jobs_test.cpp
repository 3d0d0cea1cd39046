// --headless-reports, --headless-verify, --headless-afd and
// --headless-climatology through the executable against loopback services.

#include <gtest/gtest.h>

#include "app/tests/headless/feed_jobs_fixtures.hpp"
#include "base/fs.hpp"
#include "base/json_writer.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/json_fixture.hpp"

namespace {

using feed_jobs::last_line;
using feed_jobs::lines_of;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using Lines = std::vector<std::string>;

// All three services lead to one server, so routes are told apart by path alone and the request
// log is shared between them. A new server is made for each test.
struct ReportJobs : ::testing::Test {
  test_support::FixtureServer server;
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    return feed_jobs::run_job(args, "2026-12-15T06:00:00Z",
                              {{std::string(dezova::service::kIem), &server},
                               {std::string(dezova::service::kSpc), &server},
                               {std::string(dezova::service::kNwsApi), &server}});
  }
  // The job fails with `err` as its last line on standard error and prints no report.
  void expect_failure(const Lines& args, const std::string& err, int status = 1) {
    const auto r = run(args);
    EXPECT_EQ(r.status, status) << err;
    EXPECT_EQ(r.out, "") << err;
    // Only the last line is compared, which leaves room for notices printed before the failure.
    EXPECT_EQ(last_line(r.err), err);
  }
  // Serving a path again replaces its earlier answer, and the tests use this to change the
  // service's behaviour between runs. The handler captures by value because it is called after
  // this method has returned and its arguments are gone.
  void serve(const std::string& path, int status, std::string body, std::string type = "application/json") {
    server.route("GET", path, [=](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", type}}, body};
    });
  }
};

TEST_F(ReportJobs, StormReportsCountedByKindAndTheFirstFiveListed) {
  serve("/geojson/lsr.geojson", 200, feed_jobs::fixture("reports/lsr-20130520.geojson"),
        "application/geo+json");
  // These are five of the nine reports counted in the header. A report without a magnitude keeps
  // the blank on either side of it, hence the double space after Tornado and after the second
  // Wind. A magnitude without a unit, as for the flood, stands alone.
  const Lines listed{
      "  Tornado  @ 35.25,-97.66 \u2014 3 W Newcastle OK",
      "  Hail 1.75 INCH @ 35.34,-97.49 \u2014 Moore OK",
      "  Wind 70 MPH @ 35.22,-97.44 \u2014 Norman OK",
      "  Wind  @ 35.33,-96.93 \u2014 Shawnee OK",
      "  Flood 0.50 @ 35.47,-97.00 \u2014 Oklahoma City OK",
  };
  // The same data is served whatever window is asked for, so both runs differ only in their first
  // line.
  auto with_header = [&](const std::string& header) {
    Lines l{header};
    l.insert(l.end(), listed.begin(), listed.end());
    return l;
  };
  auto r = run({"--headless-reports"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out),
            with_header("LSRs (last 6 h): 9 total (1 tornado, 2 wind, 1 hail, 2 flood, 3 other)"));
  r = run({"--headless-reports", "2013-05-20T12:00Z", "2013-05-21T12:00Z"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      lines_of(r.out),
      with_header("LSRs (2013-05-20T12:00Z..2013-05-21T12:00Z): 9 total (1 tornado, 2 wind, 1 hail, 2 flood, "
                  "3 other)"));
  // One value, or an option where a value goes: refused, not the default window.
  const std::string no_x = "--headless-reports: unknown option --x (--headless-reports takes no options)";
  const std::pair<Lines, std::string> refused[] = {
      {{"--headless-reports", "2013-05-20T12:00Z"},
       "--headless-reports: END missing (give START END, or none of them)"},
      {{"--headless-reports", "--x", "2013-05-21T12:00Z"}, no_x},
      {{"--headless-reports", "2013-05-20T12:00Z", "--x"}, no_x},
      {{"--headless-reports", "2013-05-20T12:00Z", "tomorrow"},
       "--headless-reports END: 'tomorrow' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)"},
  };
  // Status 2 marks a command line that was refused, against 1 for a job that started and failed.
  for (const auto& [args, err] : refused) expect_failure(args, err, 2);
  const auto requests = server.requests();
  // Two requests for six runs: the refused command lines never reached the service.
  ASSERT_EQ(requests.size(), 2u);
  // Without values the window is relative and sent as hours. With both values it is sent as two
  // timestamps, whose colons must be percent-encoded.
  EXPECT_EQ(requests[0].query, "hours=6");
  EXPECT_EQ(requests[1].query, "sts=2013-05-20T12%3A00Z&ets=2013-05-21T12%3A00Z");
}

TEST_F(ReportJobs, StormReportFailuresPrintNoReport) {
  // An empty collection is a valid answer: the job succeeds and prints the header with zeros and
  // no list.
  serve("/geojson/lsr.geojson", 200, R"({"type":"FeatureCollection","features":[]})");
  auto r = run({"--headless-reports"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "LSRs (last 6 h): 0 total (0 tornado, 0 wind, 0 hail, 0 flood, 0 other)\n");

  // The mesonet's error page at 200 is a failure, not a day without reports.
  serve("/geojson/lsr.geojson", 200, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
  r = run({"--headless-reports"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Only the beginning is compared, so the parser may add detail after the position. The page
  // fails at its very first character, hence column 1.
  EXPECT_TRUE(last_line(r.err).starts_with(
      "headless reports failed: the answer is no GeoJSON document: not valid JSON: expected value at line 1 "
      "column 1"))
      << r.err;

  serve("/geojson/lsr.geojson", 500, "<html>Internal Server Error</html>", "text/html");
  // The message names the public address although the loopback server answered, so the redirection
  // does not show in what the user reads.
  expect_failure({"--headless-reports"},
                 "headless reports failed: HTTP status server error (500 Internal Server Error) for url "
                 "(https://mesonet.agron.iastate.edu/geojson/lsr.geojson)");
}

TEST_F(ReportJobs, VerificationScoresCountsAndWarnings) {
  serve("/api/1/cow.json", 200, feed_jobs::fixture("reports/cow-oun-20130520.json"));
  const auto r = run({"--headless-verify", "OUN", "2013-05-20", "2013-05-21"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The inner blanks belong to the text that stands in for the lead time. The unverified warnings
  // here have no area names, so their lines end in the two blanks that would come before the
  // names.
  const std::string no_verify = "  no verify  ";
  // The scores and totals are taken from the response's stats block, while the lines below them
  // come from its events. The two need not agree: the totals say three verified and the list ticks
  // two.
  EXPECT_EQ(lines_of(r.out),
            (Lines{"OUN 2013-05-20 00:00Z \u2192 2013-05-21 00:00Z",
                   "  POD 0.86  FAR 0.25  CSI 0.57   lead avg 17.2 / max 37 min",
                   "  warnings 3/4 verified   reports 5 (4 warned, 1 missed)   avg polygon 1024 km\u00b2",
                   "  \u2713 TO-0020  20 19:40Z  lead  16 min  Cleveland, McClain, Oklahoma",
                   "  \u2717 TO-0021  20 19:40Z  " + no_verify + "  ",
                   "  \u2717 SV-0007  20 19:40Z  " + no_verify + "  ",
                   "  \u2713 SV-0022  20 20:30Z  lead  12 min  Oklahoma, Lincoln"}));
  // A bare date means midnight UTC at both ends, so these arguments span exactly one day and
  // nothing of the 21st itself.
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.query_param("begints"), "2013-05-20T00:00:00+00:00");
  EXPECT_EQ(req.query_param("endts"), "2013-05-21T00:00:00+00:00");
}

TEST_F(ReportJobs, VerificationTimesListLimitAndFailures) {
  // 25 warnings, the last with a lead of 125 minutes: twenty are listed.
  std::string doc;
  // The writer fills doc as it goes, so every object and array must be closed before doc is
  // served.
  base::json::Writer w(doc);
  w.begin_object();
  w.key("stats").begin_object();
  // The total is the only statistic given. The other figures must print as zero, even though every
  // event below says it was verified.
  w.key("events_total").u64(25);
  w.end_object();
  w.key("events").begin_object();
  w.key("features").begin_array();
  for (int i = 1; i <= 25; ++i) {
    w.begin_object();
    w.key("properties").begin_object();
    w.key("phenomena").string("TO");
    w.key("eventid").u64(static_cast<std::uint64_t>(i));
    // The hour wraps at 24: events 1 to 24 get 00Z to 23Z and event 25 gets 00Z again, which
    // creates a tie with event 1.
    w.key("issue").string(fmt::format("2013-05-20T{:02}:00:00Z", (i - 1) % 24));
    w.key("expire").string("2013-05-21T01:00:00Z");
    w.key("verify").boolean(true);
    // Event 1 has the only three-digit lead. It shows that the lead column is three wide, with the
    // 5 of the others padded to match.
    w.key("lead0").u64(i == 1 ? 125u : 5u);
    w.key("ar_ugcname").begin_array();
    w.string("A");
    w.end_array();
    w.end_object();
    w.end_object();
  }
  w.end_array();
  w.end_object();
  w.end_object();
  serve("/api/1/cow.json", 200, doc);
  // START carries an offset, so 15:30 at -05:00 becomes 20:30Z. END has a blank in place of the T,
  // which is accepted too.
  auto r = run({"--headless-verify", "OUN", "2013-05-20T15:30:00-05:00", "2013-05-21 06:00:00Z"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Three header lines and twenty warnings.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "OUN 2013-05-20 20:30Z \u2192 2013-05-21 06:00Z");
  EXPECT_EQ(lines[1], "  POD 0.00  FAR 0.00  CSI 0.00   lead avg 0.0 / max 0 min");
  EXPECT_EQ(lines[2], "  warnings 0/25 verified   reports 0 (0 warned, 0 missed)   avg polygon 0 km\u00b2");
  // Issue times 00Z..23Z, then 00Z again for 25: ties keep the service's order.
  EXPECT_EQ(lines[3], "  \u2713 TO-0001  20 00:00Z  lead 125 min  A");
  // The last event of the document comes second, so sorting by issue time happens before the list
  // is cut to twenty.
  EXPECT_EQ(lines[4], "  \u2713 TO-0025  20 00:00Z  lead   5 min  A");
  // The two events at 00Z and the eighteen from 01Z to 18Z make twenty, so the list ends with
  // event 19.
  EXPECT_EQ(lines[22], "  \u2713 TO-0019  20 18:00Z  lead   5 min  A");
  EXPECT_EQ(server.requests().at(0).query_param("begints"), "2013-05-20T20:30:00+00:00");

  // The first two values are no dates in the accepted forms, 30 February included, and are refused
  // with status 2. The year 9999 is well formed and passes that check, but the job cannot
  // represent it and fails with status 1.
  const std::tuple<Lines, std::string, int> failures[] = {
      {{"--headless-verify", "OUN", "20130520", "2013-05-21"},
       "--headless-verify START: '20130520' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)", 2},
      {{"--headless-verify", "OUN", "2013-05-20", "2013-02-30"},
       "--headless-verify END: '2013-02-30' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)", 2},
      {{"--headless-verify", "OUN", "2013-05-20", "9999-12-31"},
       "headless verify failed: day 9999-12-31 is outside the supported time range", 1},
  };
  // Drops the request of the successful run above, so the count below covers the failures alone.
  server.clear_requests();
  for (const auto& [args, err, status] : failures) expect_failure(args, err, status);
  EXPECT_EQ(server.request_count(), 0u);

  // The events key does not help: without stats there are no scores to print, so the job fails
  // rather than showing zeros.
  serve("/api/1/cow.json", 200, R"({"generated_at":"2013-05-22T14:00:00Z","events":{}})");
  expect_failure({"--headless-verify", "OUN", "2013-05-20", "2013-05-21"},
                 "headless verify failed: verification response has no stats block");

  // Without its three values: the usage line and status 2, before any request.
  for (const auto& args :
       std::vector<Lines>{{"--headless-verify"}, {"--headless-verify", "OUN", "2013-05-20"}}) {
    r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(last_line(r.err), "usage: --headless-verify WFO START END   (e.g. OUN 2013-05-20 2013-05-21)");
  }
  // The one request belongs to the response without stats. The usage errors added none.
  EXPECT_EQ(server.request_count(), 1u);
}

// The job makes three requests in turn: the site's position gives the forecast office, the office
// gives the list of discussions, and the list gives the product whose text is printed. Each answer
// supplies the path of the next request, so all three routes must be in place before the run.
TEST_F(ReportJobs, ForecastDiscussionHeadOfTheText) {
  // KTLX is at 35.3334 N, 97.2778 W in the site table (single precision, widened).
  server.route_prefix("GET", "/points/", [](const FixtureRequest&) {
    // Answers for any coordinates. The position really asked for is checked afterwards against the
    // request log, so a wrong one shows up there and not as a missing route.
    return FixtureResponse{
        200, {{"Content-Type", "application/ld+json"}}, feed_jobs::fixture("afd/points-ktlx.json")};
  });
  serve("/products/types/AFD/locations/OUN", 200, feed_jobs::fixture("afd/afd-list-oun.json"));
  serve("/products/5f2c1e0a-8b7d-4c3e-9a61-2d4b7f0e9c13", 200, feed_jobs::fixture("afd/afd-product.json"));
  auto r = run({"--headless-afd"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Twelve of the 25 lines; the carriage returns of the first ten are gone.
  EXPECT_EQ(lines_of(r.out),
            (Lines{"AFD OUN issued 2026-12-15T05:42:00+00:00 \u2014 475 chars", "  ", "  000",
                   "  FXUS64 KOUN 150542", "  AFDOUN", "  ", "  Area Forecast Discussion",
                   "  National Weather Service Norman OK", "  1142 PM CST Mon Dec 14 2026", "  ",
                   "  .DISCUSSION...", "  Issued at 1130 PM CST Mon Dec 14 2026", "  "}));
  // Looks at the whole output, since a carriage return left at a line's end is easily missed in
  // the comparison above.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  ASSERT_GE(server.request_count(), 1u);
  // Without an argument the job uses KTLX, and its coordinates are sent with four decimals.
  EXPECT_EQ(server.requests()[0].target, "/points/35.3334,-97.2778");

  serve("/products/5f2c1e0a-8b7d-4c3e-9a61-2d4b7f0e9c13", 200,
        R"({"productText":"a\r\nb\rc\n\nd","issuanceTime":null})");
  r = run({"--headless-afd", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The count of 9 is taken from the raw text, carriage returns and newlines included. Only a
  // carriage return directly before a newline is removed, so the one between b and c stays. A null
  // issue time prints as nothing, which leaves two blanks before the dash. The site was given in
  // lower case and still found.
  EXPECT_EQ(lines_of(r.out), (Lines{"AFD OUN issued  \u2014 9 chars", "  a", "  b\rc", "  ", "  d"}));

  serve("/products/5f2c1e0a-8b7d-4c3e-9a61-2d4b7f0e9c13", 200, R"({"productText":"","issuanceTime":"t"})");
  r = run({"--headless-afd"});
  ASSERT_EQ(r.status, 0) << r.err;
  // An empty text gives the header alone, not an indented blank line.
  EXPECT_EQ(r.out, "AFD OUN issued t \u2014 0 chars\n");
}

TEST_F(ReportJobs, ForecastDiscussionFailures) {
  server.clear_requests();
  // The site is looked up in the program's own table first, so an unknown one fails before any
  // request.
  expect_failure({"--headless-afd", "KXYZ"}, "headless afd failed: unknown site KXYZ");
  EXPECT_EQ(server.request_count(), 0u);

  serve("/points/35.3334,-97.2778", 200, R"({"properties":{}})");
  expect_failure({"--headless-afd"}, "headless afd failed: no cwa for point");
  // The position now gives an office, which moves the failure one step on, to the list of
  // discussions.
  serve("/points/35.3334,-97.2778", 200, R"({"properties":{"cwa":"OUN"}})");
  serve("/products/types/AFD/locations/OUN", 200, R"({"@graph":[]})");
  expect_failure({"--headless-afd"}, "headless afd failed: no AFD issued for OUN");
}

// The database written by make_tornado_fixtures.py, with the report its own
// CSV reader and distance give.
struct ClimatologyJob : ReportJobs {
  std::filesystem::path dir = test_support::generated_dir("torclimo");
  // Read from dir, so it has to be declared after it.
  base::json::Value expected = test_support::read_json_fixture(dir / "expected.json");
  // Runs before each test's body. A test that needs other data serves the same path again, which
  // replaces this file.
  void SetUp() override {
    server.file("/wcm/data/1950-2022_actual_tornadoes.csv",
                base::read_build_tree_file(dir / "tornadoes.csv").value(), {{"Content-Type", "text/csv"}});
  }
};

TEST_F(ClimatologyJob, TracksNearThePointByRating) {
  const test_support::JsonLook points = test_support::JsonLook(expected)["points"];
  // Each entry holds a command line's values and the full output expected for them.
  for (const auto& point : points.elements()) {
    Lines args{"--headless-climatology"};
    for (const auto& a : point["args"].strings()) args.push_back(a);
    const auto r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out), point["lines"].strings());
  }
  // No values: the default point, the first of the script's.
  const auto r = run({"--headless-climatology"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Holds only as long as the script keeps the program's default point first in its list.
  EXPECT_EQ(lines_of(r.out), points[0]["lines"].strings());
  // The log spans all runs of this test, so back() is the request of the run without values.
  EXPECT_EQ(server.requests().back().path, "/wcm/data/1950-2022_actual_tornadoes.csv");
  EXPECT_EQ(server.requests().back().header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST_F(ClimatologyJob, ArgumentsEdgesAndFailures) {
  // An unreadable longitude is refused, not replaced by the default.
  auto r = run({"--headless-climatology", "x", "30"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(), "--headless-climatology LON: 'x' is not a longitude, a number from -180 to 180");
  // Longitude comes first on the command line and latitude first in the report. With no track in
  // range the line of ratings is still printed, all zeros, and no track line follows, which makes
  // three lines.
  r = run({"--headless-climatology", "-97.49", "30"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).at(1), "Within 25 mi of 30.000,-97.490: 0 tornadoes");
  EXPECT_EQ(lines_of(r.out).at(2), "  EF0:0 EF1:0 EF2:0 EF3:0 EF4:0 EF5:0 Unk:0");
  EXPECT_EQ(lines_of(r.out).size(), 3u);

  // A track 40 km due north of the point by its start, and one that only ends
  // 39.9 km away; 40 km on the 12742 km sphere is 0.35972864 degrees of latitude.
  const std::string header =
      "om,yr,mo,dy,date,time,tz,st,stf,stn,mag,inj,fat,loss,closs,slat,slon,elat,elon,len,wid,ns,sn,sg,f1,f2,"
      "f3,"
      "f4,fc\n";
  // The point is at 35 N. Row 1 starts 0.359728 degrees north, just inside the limit. Row 2 starts
  // 1.5 degrees away but ends at 0.3588, about 39.9 km. Row 3 starts at 0.3602, about 40.05 km,
  // and is left out. Rows 1 and 3 have zeros for their end, which must not count as a place near
  // the point.
  const std::string body =
      header +
      "1,2001,5,3,2001-05-03,18:00:00,3,OK,40,0,-9,0,0,0,0,35.359728,-97.0,0,0,1,1,1,1,1,1,0,0,0,0\n" +
      "2,1980,5,3,1980-05-03,18:00:00,3,OK,40,0,3,0,0,0,0,36.5,-97.0,35.3588,-97.0,1,1,1,1,1,1,0,0,0,0\n" +
      "3,1970,5,3,1970-05-03,18:00:00,3,OK,40,0,1,0,0,0,0,35.3602,-97.0,0,0,1,1,1,1,1,1,0,0,0,0\n";
  server.file("/wcm/data/1950-2022_actual_tornadoes.csv", body);
  r = run({"--headless-climatology", "-97", "35"});
  ASSERT_EQ(r.status, 0) << r.err;
  // All three rows are loaded and two counted. The span of years is not taken from the rows, which
  // run from 1970 to 2001. A magnitude of -9 is counted under Unk and listed as EF?. The position
  // shown is the start of the track, so the 1980 one reads 36.50 although only its end is in
  // range.
  EXPECT_EQ(lines_of(r.out),
            (Lines{"Loaded 3 tornado tracks (1950\u20132022)", "Within 25 mi of 35.000,-97.000: 2 tornadoes",
                   "  EF0:0 EF1:0 EF2:0 EF3:1 EF4:0 EF5:0 Unk:1", "  2001 EF? @ 35.36,-97.00",
                   "  1980 EF3 @ 36.50,-97.00"}));

  // Replaces the file served just before, so the same path now fails.
  server.route("GET", "/wcm/data/1950-2022_actual_tornadoes.csv", [](const FixtureRequest&) {
    return FixtureResponse{404, {{"Content-Type", "text/html"}}, "<html>Not Found</html>"};
  });
  expect_failure({"--headless-climatology"},
                 "headless climatology failed: HTTP status client error (404 Not Found) for url "
                 "(https://www.spc.noaa.gov/wcm/data/1950-2022_actual_tornadoes.csv)");
}

}  // namespace
