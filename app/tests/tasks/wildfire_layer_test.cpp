/*
 * Runs fetch_wildfire_layer against a local fixture server that answers the perimeter and incident
 * paths separately. A test routes both answers first, then opens a log capture, then fetches, so
 * the capture holds what the fetch itself logs. The tests fix the rule for partial failure: if one
 * half fails, the result still has a value, with that half empty and one warning; if both fail,
 * the result is an error.
 */
#include "app/tasks/wildfire_layer.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/hazards/hazard_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using hazard_test::hazard_answer;
using test_support::FixtureRequest;

constexpr const char* kPerimeters = hazard_test::kPerimeterPath;
constexpr const char* kIncidents = hazard_test::kIncidentPath;
const auto& kBox = hazard_test::kWestBox;

class WildfireLayer : public hazard_test::ServiceTest {
 protected:
  // The handler keeps its own copies of status and body because it runs after this call has
  // returned. Routing a path again has to replace its answer: EachHalfFailsAlone does so for its
  // second case on the same server.
  void serve(const char* path, int status, std::string body) {
    server.route("GET", path, [status, body](const FixtureRequest&) { return hazard_answer(status, body); });
  }
};

TEST_F(WildfireLayer, PerimetersAndIncidents) {
  serve(kPerimeters, 200, hazard_test::hazard_doc("wfigs_perimeters.geojson"));
  serve(kIncidents, 200, hazard_test::hazard_doc("wfigs_incidents.geojson"));
  test_support::LogCapture log("warn");
  const auto r = gustline::fetch_wildfire_layer(client, kBox);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->perimeters.size(), 5u);
  // Features without geometry and the polygon give no marker; one without
  // properties is a plain "Fire".
  ASSERT_EQ(r->incidents.size(), 4u);
  EXPECT_EQ(r->incidents[0].name, "Park");
  // Absent size and containment stay nullopt, so an unknown value can't pass for zero.
  EXPECT_EQ(r->incidents[2], (gustline::FireIncident{"Fire", std::nullopt, std::nullopt, -115.2, 36.1}));
  EXPECT_TRUE(log.lines().empty());
  std::string incident_target;
  for (const auto& req : server.requests())
    if (req.path == kIncidents) incident_target = req.target;
  // The whole target is compared, so parameter order and escaping count too. Decoded, the filter
  // reads IncidentTypeCategory='WF' AND FireOutDateTime IS NULL, and the box goes out as west,
  // south, east, north.
  EXPECT_EQ(incident_target,
            std::string(kIncidents) +
                "?where=IncidentTypeCategory%3D%27WF%27%20AND%20FireOutDateTime%20IS%20NULL"
                "&outFields=IncidentName,IncidentSize,PercentContained&orderByFields=IncidentSize%20DESC"
                "&geometry=-124.5,32,-114,42&geometryType=esriGeometryEnvelope&inSR=4326"
                "&spatialRel=esriSpatialRelIntersects&resultRecordCount=400&f=geojson&resultOffset=0");
}

TEST_F(WildfireLayer, EachHalfFailsAlone) {
  const std::string error_page = hazard_test::hazard_doc("arcgis_error.html");
  struct Case {
    const char* what;
    int perimeter_status;
    std::string perimeter_body;
    int incident_status;
    std::string incident_body;
    std::size_t perimeters, incidents;
    // Substrings of the expected log lines, in the order logged.
    std::vector<std::string> warnings;
  } cases[] = {
      {"perimeters fail",
       500,
       error_page,
       200,
       hazard_test::hazard_doc("wfigs_incidents.geojson"),
       0,
       4,
       {"wfigs perimeters: HTTP status server error (500"}},
      {"an incident page is no GeoJSON",
       200,
       hazard_test::hazard_doc("wfigs_perimeters.geojson"),
       200,
       error_page,
       5,
       0,
       {"wfigs incidents: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serve(kPerimeters, c.perimeter_status, c.perimeter_body);
    serve(kIncidents, c.incident_status, c.incident_body);
    test_support::LogCapture log("warn");
    const auto r = gustline::fetch_wildfire_layer(client, kBox);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->perimeters.size(), c.perimeters);
    EXPECT_EQ(r->incidents.size(), c.incidents);
    const auto lines = log.lines();
    // Stops here on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), c.warnings.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].find("gustline::app"), std::string::npos) << lines[i];
      EXPECT_NE(lines[i].find(c.warnings[i]), std::string::npos) << lines[i];
    }
  }
}

// An outage of the whole service is the layer's failure, not an empty map.
TEST_F(WildfireLayer, BothHalvesFailed) {
  serve(kPerimeters, 502, "bad gateway");
  // A 200 status isn't enough: a body that can't be read as GeoJSON fails its half as well.
  serve(kIncidents, 200, "<html><body>Service unavailable</body></html>");
  test_support::LogCapture log("warn");
  const auto r = gustline::fetch_wildfire_layer(client, kBox);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("wfigs perimeters: HTTP status server error (502")) << r.error();
  // Both reasons are joined with "; ", perimeters first, and each is still logged once.
  EXPECT_NE(r.error().find("; wfigs incidents: "), std::string::npos) << r.error();
  EXPECT_EQ(log.count("wfigs perimeters: "), 1u);
  EXPECT_EQ(log.count("wfigs incidents: "), 1u);
}

}  // namespace
