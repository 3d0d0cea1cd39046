// --headless-archwarn through the executable against a loopback warning archive.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// The tests run the executable with its warning archive redirected to a loopback server, and check
// the printed counts, the times asked for and the error lines. Answers are assembled as text:
// warning() writes one feature around a given geometry, collection() joins features into a
// document, and answer() serves it. An answer must be set before the run that is to receive it,
// and the recorded requests then show what the program asked.
constexpr const char* kArchive = "https://mesonet.agron.iastate.edu";

// One storm-based warning as the archive writes it.
std::string warning(const char* phenomena, int eventid, const char* issue, const char* geometry) {
  // The geometry is inserted as it stands, so it must be valid JSON by itself; this also lets a
  // test pass null. Event code and number together form the id, as in TO.12.
  return fmt::format(
      R"({{"type":"Feature","id":"{0}.{1}","properties":{{"wfo":"OUN","eventid":{1},"phenomena":"{0}",)"
      R"("significance":"W","issue":"{2}","expire":"2013-05-20T21:00:00Z","status":"NEW","hvtec_nwsli":"00000"}},)"
      R"("geometry":{3}}})",
      phenomena, eventid, issue, geometry);
}

// A single closed ring: the last position repeats the first, as GeoJSON demands.
constexpr const char* kSquare =
    R"({"type":"Polygon","coordinates":[[[-97.6,35.2],[-97.3,35.2],[-97.3,35.4],[-97.6,35.2]]]})";
// Two separate polygons in one feature, which the report must count as two.
constexpr const char* kTwoParts =
    R"({"type":"MultiPolygon","coordinates":[[[[-97.6,35.2],[-97.3,35.2],[-97.3,35.4],[-97.6,35.2]]],)"
    R"([[[-97.2,35.2],[-97.1,35.2],[-97.1,35.3],[-97.2,35.2]]]]})";

// The comma goes before each feature but the first, so an empty list still gives a valid document
// with "features":[] and a count of 0.
std::string collection(const std::vector<std::string>& features) {
  std::string body = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) body += (i ? "," : "") + features[i];
  return body + R"(],"count":)" + std::to_string(features.size()) + "}";
}

class HeadlessArchwarn : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer server;

  // The handler runs after this function has returned, so it captures status, type and body by
  // copy; references to the parameters would dangle. A later call replaces the answer for the same
  // path, which the failure test uses.
  void answer(int status, std::string body, std::string type = "application/vnd.geo+json") {
    server.route("GET", "/geojson/sbw.py", [=](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", type}}, body};
    });
  }
  test_support::ProgramResult run(const std::vector<std::string>& args, std::string target = "") {
    // A default argument cannot use the member server, so an empty target stands for it and is
    // filled in here.
    if (target.empty()) target = server.base_url();
    return test_support::run_gustline(args, dir.path(),
                                      {{"GUSTLINE_TEST_NOW", "2026-12-15T18:00:00Z"},
                                       {"GUSTLINE_TEST_REWRITE", fmt::format("{}={}", kArchive, target)}});
  }
  std::vector<std::string> asked_times() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.query_param("ts").value_or("<none>"));
    return out;
  }
};

TEST_F(HeadlessArchwarn, CountsPolygonsByTitleInByteOrder) {
  // The counts are of polygons, not warnings: the two-part tornado warning gives 2, the other
  // tornado warning 1 and the flood warning 1, together 4. The warning with null geometry adds
  // nothing, and its title gets no line.
  answer(200, collection({warning("TO", 12, "2013-05-20T19:40:00Z", kTwoParts),
                          warning("FF", 31, "2013-05-20T19:10:00Z", kSquare),
                          warning("TO", 13, "2013-05-20T19:56:00Z", kSquare),
                          warning("SV", 40, "2013-05-20T19:30:00Z", R"(null)")}));
  const auto r = run({"--headless-archwarn"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "2013-05-20T20:00:00Z: 4 archived warning polygons\n"
            "  Flash Flood Warning              1\n"
            "  Tornado Warning                  3\n");
  // Without a time argument the program asks for this fixed moment, which does not follow from the
  // 2026 clock of the run.
  EXPECT_EQ(asked_times(), (std::vector<std::string>{"2013-05-20T20:00:00Z"}));
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.path, "/geojson/sbw.py");
  EXPECT_TRUE(req.header("user-agent").value_or("").starts_with("gustline ("));
}

TEST_F(HeadlessArchwarn, OnlyATimeIsAsked) {
  // The code XX must come out under the title Special Weather Warning. In byte order "Se" precedes
  // "Sp", and both precede "T".
  answer(200, collection({warning("SV", 1, "2024-05-06T23:00:00Z", kSquare),
                          warning("XX", 2, "2024-05-06T23:05:00Z", kSquare),
                          warning("TO", 3, "2024-05-06T23:10:00Z", kSquare),
                          warning("SV", 4, "2024-05-06T23:15:00Z", kSquare)}));
  auto r = run({"--headless-archwarn", "--json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::lines_of(r.err).back(), "--headless-archwarn: unknown option --json (--headless-archwarn takes no options)");
  r = run({"--headless-archwarn", "yesterday"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(test_support::lines_of(r.err).back(), "--headless-archwarn TIME: 'yesterday' is not a time (YYYY-MM-DDTHH:MM[:SS]Z)");
  r = run({"--headless-archwarn", "2024-05-06T23:20:00Z"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "2024-05-06T23:20:00Z: 4 archived warning polygons\n"
            "  Severe Thunderstorm Warning      2\n"
            "  Special Weather Warning          1\n"
            "  Tornado Warning                  1\n");
  // A single entry after three runs shows that the two refused command lines ended before any
  // request was sent.
  EXPECT_EQ(asked_times(), (std::vector<std::string>{"2024-05-06T23:20:00Z"}));
}

TEST_F(HeadlessArchwarn, AnEmptyArchiveGivesOnlyTheHeader) {
  // No features is a valid answer and not a failure: status 0 and a header with the count 0.
  answer(200, collection({}));
  const auto r = run({"--headless-archwarn", "1999-05-03T23:00:00Z"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1999-05-03T23:00:00Z: 0 archived warning polygons\n");
}

TEST_F(HeadlessArchwarn, FailuresPrintOneLineAndNoReport) {
  // Each entry holds status, body, content type and the expected last line of standard error. The
  // third has status 200 and valid JSON, so the failure comes from the missing "features" alone.
  const std::tuple<int, std::string, std::string, std::string> cases[] = {
      {503, "<html><body><h1>503 Service Unavailable</h1></body></html>", "text/html",
       "headless archwarn failed: HTTP status server error (503 Service Unavailable) for url "
       "(https://mesonet.agron.iastate.edu/geojson/sbw.py)"},
      {429, "Too Many Requests", "text/plain",
       "headless archwarn failed: HTTP status client error (429 Too Many Requests) for url "
       "(https://mesonet.agron.iastate.edu/geojson/sbw.py)"},
      {200, R"({"type":"FeatureCollection"})", "application/json",
       R"(headless archwarn failed: the answer is no GeoJSON document: FeatureCollection without "features")"},
  };
  for (const auto& [status, body, type, line] : cases) {
    answer(status, body, type);
    const auto r = run({"--headless-archwarn"});
    EXPECT_EQ(r.status, 1) << body;
    EXPECT_EQ(r.out, "") << body;
    // Matching the end lets other notes stand earlier on standard error, but nothing may follow
    // the failure line.
    EXPECT_TRUE(r.err.ends_with(line + "\n")) << r.err;
  }
  // Kept out of the table because the JSON parser's own words follow the last colon; only the text
  // before them is compared.
  answer(200, "<!DOCTYPE html><html><head><title>IEM :: Error</title></head><body>Backend down</body></html>",
         "text/html");
  auto r = run({"--headless-archwarn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("headless archwarn failed: the answer is no GeoJSON document: not valid JSON: "), std::string::npos) << r.err;

  // The run is pointed at this port instead of the server, so the request itself fails. Only the
  // prefix of the message is checked, as the rest depends on how the connection failed.
  const test_support::ReservedPort closed;
  r = run({"--headless-archwarn"}, "http://127.0.0.1:" + closed.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("headless archwarn failed: "), std::string::npos) << r.err;
}

}  // namespace
