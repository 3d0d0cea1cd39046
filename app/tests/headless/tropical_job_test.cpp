// --headless-tropical through the executable against the hurricane centre and
// the tropical map service played by loopback servers.

#include <gtest/gtest.h>

#include "app/tests/headless/feed_jobs_fixtures.hpp"
#include "dezova/feeds/feed.hpp"

namespace {

using feed_jobs::fixture;
using feed_jobs::last_line;
using feed_jobs::lines_of;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Holds only the path, since the servers below match on that; run() maps the public host to a
// loopback server.
constexpr const char* kLayers = "/tropical/rest/services/tropical/NHC_tropical_weather/MapServer";

std::string layer(int id) {
  return std::string(kLayers) + "/" + std::to_string(id) + "/query";
}

// Keeps the storm list and the map layers on separate servers, so that a test can count the
// requests to the map service alone.
struct TropicalJob : ::testing::Test {
  test_support::FixtureServer nhc;
  test_support::FixtureServer maps;
  test_support::ProgramResult run() {
    // The clock is fixed, and both public addresses lead to the loopback servers.
    return feed_jobs::run_job(
        {"--headless-tropical"}, "2026-09-16T21:30:00Z",
        {{std::string(dezova::service::kNhc), &nhc}, {std::string(dezova::service::kNoaaMapServices), &maps}});
  }
  // Registers the layer list, then forecast points and cone for each of the two storms. Layer 11,
  // the wind radii, is served as well: a job that asked for it would get an answer, and only the
  // path check in the test would notice.
  void serve_layers() {
    maps.file(std::string(kLayers) + "/layers", fixture("tropical/layers.json"));
    maps.file(layer(6), fixture("tropical/at4-points.geojson"));
    maps.file(layer(8), fixture("tropical/at4-cone.geojson"));
    maps.file(layer(11), fixture("tropical/at4-radii.geojson"));
    maps.file(layer(132), fixture("tropical/ep5-points.geojson"));
    maps.file(layer(134), fixture("tropical/ep5-cone.geojson"));
  }
};

TEST_F(TropicalJob, OneLinePerStormWithAllConeVertices) {
  nhc.file("/CurrentStorms.json", fixture("tropical/CurrentStorms.json"));
  serve_layers();
  const auto r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  // Cones of 10 and 7 positions (closing points included): 17 on every line.
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{
                "2 active storm(s), 2 cone polygon(s)",
                "  Dolly (al042026) HU \u2014 90 kt Cat 2 at 27.9,-65.1  3 track pts, 17 cone verts",
                "  Elida (ep052026) TS \u2014 45 kt TS at 16.2,-108.4  2 track pts, 17 cone verts",
            }));
  // Neither wind radii nor storm surge are asked for.
  for (const auto& req : maps.requests()) {
    EXPECT_NE(req.path, layer(11));
    EXPECT_EQ(req.path.find("PeakStormSurge"), std::string::npos);
  }
  // One request for the layer list and two per storm, points and cone: 1 + 2 * 2 = 5.
  EXPECT_EQ(maps.request_count(), 5u);
}

TEST_F(TropicalJob, StormsWithoutConesAndIntensitiesOffTheScale) {
  // Each storm tries an edge. 136.9 kt stays Cat 4 because Cat 5 begins at 137, Gonzalo has no
  // intensity field, and Hanna's parses as text but is no number. Positions are rounded to one
  // decimal: 24.96 prints as 25.0, the whole number -90 as -90.0.
  nhc.file("/CurrentStorms.json", R"({"activeStorms":[
    {"id":"al062026","binNumber":"AT6","name":"Fay","classification":"HU","intensity":"136.9","latitudeNumeric":30.25,"longitudeNumeric":-75.04},
    {"id":"al072026","binNumber":"AT7","name":"Gonzalo","classification":"PTC","latitudeNumeric":12.0,"longitudeNumeric":-45.5},
    {"id":"al082026","binNumber":"AT8","name":"Hanna","classification":"TS","intensity":"NaN","latitudeNumeric":24.96,"longitudeNumeric":-90}]})");
  // Only AT6 has a layer, and it is a points layer, so no storm gets a cone and the other two get
  // no track points. The points are those served for Elida above: they count for Fay because of
  // the layer's name.
  maps.file(std::string(kLayers) + "/layers", R"({"layers":[{"id":40,"name":"AT6 Forecast Points"}]})");
  maps.file(layer(40), fixture("tropical/ep5-points.geojson"));
  const auto r = run();
  ASSERT_EQ(r.status, 0) << r.err;
  // A storm the list gives no strength for, or NaN, is not placed on the scale.
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{
                "3 active storm(s), 0 cone polygon(s)",
                "  Fay (al062026) HU \u2014 136.9 kt Cat 4 at 30.2,-75.0  2 track pts, 0 cone verts",
                "  Gonzalo (al072026) PTC \u2014 intensity unknown at 12.0,-45.5  0 track pts, 0 cone verts",
                "  Hanna (al082026) TS \u2014 intensity unknown at 25.0,-90.0  0 track pts, 0 cone verts",
            }));
}

// Runs the job three times on one fixture, with a different answer for the storm list each time.
TEST_F(TropicalJob, NoStormIsOneLineAndAFailedListIsTheError) {
  nhc.file("/CurrentStorms.json", R"({"activeStorms":[],"lastUpdate":"2026-09-16T21:00:00Z"})");
  serve_layers();
  auto r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "no active tropical storms\n");
  // An empty list ends the job before the map service is asked, although its layers would have
  // answered.
  EXPECT_EQ(maps.request_count(), 0u);

  // Routing the same path again replaces the empty list served above.
  nhc.route("GET", "/CurrentStorms.json", [](const FixtureRequest&) {
    return FixtureResponse{
        503, {{"Content-Type", "text/html"}}, "<html><body>Service Unavailable</body></html>"};
  });
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The message names the public address, not the loopback server that really answered.
  EXPECT_EQ(last_line(r.err),
            "headless tropical failed: HTTP status server error (503 Service Unavailable) for url "
            "(https://www.nhc.noaa.gov/CurrentStorms.json)");

  // An error page at 200 is no storm list either.
  nhc.route("GET", "/CurrentStorms.json", [](const FixtureRequest&) {
    return FixtureResponse{
        200, {{"Content-Type", "text/html"}}, "<!DOCTYPE html><html><body>Maintenance</body></html>"};
  });
  r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err),
            "headless tropical failed: not valid JSON: parse error: expected value at line 1 column 1")
      << r.err;
}

}  // namespace
