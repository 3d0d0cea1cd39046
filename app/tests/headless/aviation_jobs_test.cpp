// --headless-metar, --headless-aviation and --headless-gauges through the
// executable against loopback aviation weather and water prediction services.

#include <gtest/gtest.h>

#include "app/tests/headless/feed_jobs_fixtures.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/river/river.hpp"

namespace {

using feed_jobs::last_line;
using feed_jobs::lines_of;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using Lines = std::vector<std::string>;

// Served once with status 200 and once with 502, so the same markup tests both the check of the
// body and the check of the status.
constexpr const char* kHtmlPage = "<!DOCTYPE html><html><body>Scheduled maintenance</body></html>";

// gtest builds a new fixture object for each test, so routes and request logs start empty in every
// test. Within one test a path keeps its answer until it is set again, and several later runs rely
// on that.
struct AviationJobs : ::testing::Test {
  test_support::FixtureServer awc;
  test_support::FixtureServer nwps;
  // Each run gets the same fixed time, and both services are mapped to the loopback servers
  // whichever job runs. Forecast issue groups such as 150520Z, day 15 at 05:20, fall shortly
  // before that time.
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    return feed_jobs::run_job(args, "2026-12-15T06:00:00Z",
                              {{std::string(dezova::service::kAviationWeather), &awc},
                               {std::string(dezova::service::kWaterPrediction), &nwps}});
  }
};

TEST_F(AviationJobs, MetarReportsTheCountsOneForecastAndThreeReports) {
  awc.file("/api/data/metar", feed_jobs::fixture("aviation/metar.json"));
  // Two forecasts for one station, of which only the one with `mostRecent` 1 may be counted and
  // printed; the expected header therefore says 1, not 2.
  awc.file(
      "/api/data/taf",
      R"([{"icaoId":"KOKC","rawTAF":"TAF KOKC 150520Z 1506/1606 35014G24KT P6SM FEW250","mostRecent":1},)"
      R"({"icaoId":"KOKC","rawTAF":"TAF KOKC 142340Z 1500/1606 18008KT P6SM SCT250","mostRecent":0}])");
  const auto r = run({"--headless-metar", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The header echoes the site as typed, in lower case, and counts all 4 observations although
  // only three are listed. A missing temperature or dew point prints as a dash.
  EXPECT_EQ(lines_of(r.out), (Lines{
                                 "ktlx: 4 surface obs, 1 terminal forecasts within \u00b12.5\u00b0",
                                 "  TAF KOKC: TAF KOKC 150520Z 1506/1606 35014G24KT P6SM FEW250",
                                 "  KOKC   35.39, -97.60  14kt @ 350  T 3C Td -3C  [VFR]",
                                 "  KOUN   35.25, -97.47  3kt @ VRB  T 2C Td -3C  [VFR]",
                                 "  KSWO   36.16, -97.09  0kt @ 0  T \u2014 Td \u2014  [LIFR]",
                             }));
  // METARs first, then the forecasts, over the site's box.
  const auto requests = awc.requests();
  // Asserted rather than expected, because the lines below index both requests.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/data/metar");
  EXPECT_EQ(requests[1].path, "/api/data/taf");
  const auto bbox = requests[0].query_param("bbox");
  ASSERT_TRUE(bbox);
  // The f suffix matters: the float nearest 35.3334 is widened to double before the 2.5 is
  // applied, so bounds worked out from plain double literals could print other digits.
  const double lat = 35.3334f, lon = -97.2778f;  // KTLX as the site table holds it
  // The order is south, west, north, east: about 32.83, -99.78, 37.83, -94.78.
  EXPECT_EQ(*bbox, fmt::format("{},{},{},{}", dezova::number_text(lat - 2.5), dezova::number_text(lon - 2.5),
                               dezova::number_text(lat + 2.5), dezova::number_text(lon + 2.5)));
  EXPECT_EQ(requests[1].query_param("bbox"), bbox);
}

TEST_F(AviationJobs, MetarLinesOfOddStationsAndEmptyAnswers) {
  // The first station, at latitude 5.123, lies far outside the requested box and still counts: the
  // box limits the request, and the answer is not filtered again.
  awc.file("/api/data/metar",
           R"([{"icaoId":"OKC","lat":5.123,"lon":-97.28,"wspd":7.5,"wdir":"VRB","temp":-0.4,"dewp":-10.6},)"
           R"({"icaoId":"KTIK12","lat":35.41,"lon":-97.39,"wdir":175.5,"temp":12.5,"fltCat":"MVFR"}])");
  // Neither forecast carries `mostRecent`, and both are expected in the count, so a missing flag
  // does not drop a forecast.
  awc.file("/api/data/taf",
           R"([{"icaoId":"KOKC","rawTAF":"TAF KOKC 150520Z 1506/1606 VRB03KT P6SM SKC"},)"
           R"({"icaoId":"KTIK","rawTAF":"TAF KTIK 150500Z 1506/1606 36007KT 9999 SKC QNH3016INS"}])");
  auto r = run({"--headless-metar"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u);
  // Without a site argument the job reports for KTLX.
  EXPECT_EQ(lines[0], "KTLX: 2 surface obs, 2 terminal forecasts within \u00b12.5\u00b0");
  // Exactly one forecast, whichever the map yields first.
  EXPECT_TRUE(lines[1] == "  TAF KOKC: TAF KOKC 150520Z 1506/1606 VRB03KT P6SM SKC" ||
              lines[1] == "  TAF KTIK: TAF KTIK 150500Z 1506/1606 36007KT 9999 SKC QNH3016INS")
      << lines[1];
  // Rounding is printf's: -0.4 is "-0", 12.5 goes to the even 12, 175.5 to 176.
  EXPECT_EQ(lines[2], "  OKC     5.12, -97.28  7.5kt @ VRB  T -0C Td -11C  []");
  // An absent wind speed prints as 0kt, while an absent dew point prints as a dash.
  EXPECT_EQ(lines[3], "  KTIK12  35.41, -97.39  0kt @ 176  T 12C Td \u2014  [MVFR]");

  // The service's error page at 200 fails the job rather than report no stations.
  awc.file("/api/data/metar", "[]");
  // The observations are a valid empty list here, so the failure can only come from the forecasts.
  awc.file("/api/data/taf", kHtmlPage);
  r = run({"--headless-metar", "KTLX"});
  EXPECT_EQ(r.status, 1);
  // Not even the header is printed, although the observations had already been answered.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err),
            "headless metar failed: the aviation weather service answered with an HTML page instead of data");

  // The observations still answer with the empty list set above. Two empty lists are a valid
  // result with status 0, unlike the error page.
  awc.file("/api/data/taf", "[]");
  r = run({"--headless-metar", "tlas"});  // a TDWR site, any case
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "tlas: 0 surface obs, 0 terminal forecasts within \u00b12.5\u00b0\n");
}

TEST_F(AviationJobs, MetarFailures) {
  awc.clear_requests();
  auto r = run({"--headless-metar", "KXYZ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err), "headless metar failed: unknown site KXYZ");
  // The site is looked up before anything is requested. The zero is also the base for the count of
  // 1 at the end of this test.
  EXPECT_EQ(awc.request_count(), 0u);

  // A METAR failure ends the job before the forecasts are asked for.
  awc.route("GET", "/api/data/metar", [](const FixtureRequest&) {
    // The body is the HTML page again, yet the expected message names the status: that is judged
    // before the content.
    return FixtureResponse{502, {{"Content-Type", "text/html"}}, kHtmlPage};
  });
  r = run({"--headless-metar", "KTLX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      last_line(r.err).starts_with("headless metar failed: HTTP status server error (502 Bad Gateway)"))
      << r.err;
  // One request in all means that no forecast was asked for and that the 502 was not retried.
  EXPECT_EQ(awc.request_count(), 1u);
}

TEST_F(AviationJobs, AviationCountsPolygonsPerTitle) {
  // The expected counts per title add up to the header: 1 + 3 + 1 + 1 + 1 = 7. Titles are grouped
  // as spelled, so the lower-case sigmet keeps a line of its own.
  awc.file("/api/data/airsigmet", feed_jobs::fixture("aviation/airsigmet.geojson"));
  auto r = run({"--headless-aviation"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Byte order: capitals first; the multi-polygon counts once per part.
  EXPECT_EQ(lines_of(r.out), (Lines{
                                 "Aviation hazards: 7 polygons",
                                 "  1\u00d7 AIRMET ICE",
                                 "  3\u00d7 AIRMET TURB",
                                 "  1\u00d7 SIGMET",
                                 "  1\u00d7 SIGMET CONVECTIVE",
                                 "  1\u00d7 sigmet TURB-HI",
                             }));
  // `target` includes the query string, which `path` leaves out, so losing the format parameter
  // would fail here.
  EXPECT_EQ(awc.requests()[0].target, "/api/data/airsigmet?format=geojson");

  awc.file("/api/data/airsigmet", R"({"type":"FeatureCollection","features":[]})");
  r = run({"--headless-aviation"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Aviation hazards: 0 polygons\n");

  // The document breaks off inside the features array. It must fail as unreadable and not pass for
  // the empty collection tested just before.
  awc.file("/api/data/airsigmet", R"({"type":"FeatureCollection","features":[)");
  r = run({"--headless-aviation"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(last_line(r.err).starts_with("headless aviation failed: the answer is no GeoJSON document: not valid JSON: ")) << r.err;
}

TEST_F(AviationJobs, GaugesListTheThreeMostSevere) {
  // The header counts all 5 gauges, while the rows stop at three, ordered from Major through Minor
  // to NoFlooding.
  nwps.file("/nwps/v1/gauges", feed_jobs::fixture("river/gauges.json"));
  auto r = run({"--headless-gauges", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out),
            (Lines{
                "ktlx: 5 river gauges within \u00b12.5\u00b0",
                "  MAJO2   35.20, -96.90   25.4ft  Major  Little River near Tecumseh",
                "  OKCO2   35.45, -97.53   17.8ft  Minor  North Canadian River at Oklahoma City",
                "  NRMO2   35.33, -97.28    4.1ft  NoFlooding  Canadian River at Norman",
            }));
  // Copied out of the list, so `q` stays valid whatever later runs add to the log.
  const auto q = nwps.requests()[0];
  const double lat = 35.3334f, lon = -97.2778f;
  // This service takes each edge as its own parameter, not one joined list. The west edge is about
  // -99.78 and the north edge about 37.83.
  EXPECT_EQ(q.query_param("bbox.xmin"), dezova::number_text(lon - 2.5));
  EXPECT_EQ(q.query_param("bbox.ymax"), dezova::number_text(lat + 2.5));

  // A stage of -999 prints as a dash, but the gauge still counts and keeps its flood category.
  nwps.file(
      "/nwps/v1/gauges",
      R"({"gauges":[{"lid":"A","name":"No stage","latitude":35,"longitude":-97,"status":{"observed":{"primary":-999,"floodCategory":"minor"}}}]})");
  r = run({"--headless-gauges"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (Lines{"KTLX: 1 river gauges within \u00b12.5\u00b0",
                                    "  A       35.00, -97.00        \u2014  Minor  No stage"}));

  // An object where the list belongs reads as no gauges, and the job still succeeds.
  nwps.file("/nwps/v1/gauges", R"({"gauges":{}})");
  r = run({"--headless-gauges"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "KTLX: 0 river gauges within \u00b12.5\u00b0\n");

  // The gauges path still answers with 200, so this failure comes from the site name alone.
  r = run({"--headless-gauges", "QQQQ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err), "headless gauges failed: unknown site QQQQ");

  nwps.route("GET", "/nwps/v1/gauges", [](const FixtureRequest&) {
    return FixtureResponse{503, {}, "busy"};
  });
  r = run({"--headless-gauges"});
  EXPECT_EQ(r.status, 1);
  // Only the start of the message is compared, which leaves the text after the status number open.
  EXPECT_TRUE(last_line(r.err).starts_with("headless gauges failed: HTTP status server error (503")) << r.err;
}

}  // namespace
