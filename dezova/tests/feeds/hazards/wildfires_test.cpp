/*
 * Checks how wildfire perimeters and incident points are fetched page by page and turned into map
 * features. The fetch tests replace the perimeter route of the loopback server, whose answers
 * decide through their "more records" flag whether another page is requested. The record tests at
 * the end call the parsers directly with hand-made properties or a fixture document, because
 * rounding and fallbacks between fields are easier to see there.
 */
#include "dezova/feeds/wildfire/wildfires.hpp"

#include <gtest/gtest.h>

#include "base/json_value.hpp"

#include "dezova/features/geojson.hpp"
#include "dezova/tests/feeds/hazards/hazard_server.hpp"

namespace {

using hazard_test::arcgis_page;
using hazard_test::hazard_answer;
using hazard_test::More;
using test_support::FixtureRequest;

using hazard_test::kPerimeterPath;
// A reference gives the shared box a local name without copying it.
const auto& kWildfiresWest = hazard_test::kWestBox;

using Wildfires = hazard_test::ServiceTest;

TEST_F(Wildfires, PageAddressesAsSent) {
  // The handler works out the page from the offset: 0 / 400 is page 0 and flags more, 400 / 400 is
  // page 1 and does not, so exactly two requests are expected.
  server.route("GET", kPerimeterPath, [](const FixtureRequest& r) {
    const int page = std::stoi(r.query_param("resultOffset").value_or("0")) / 400;
    return hazard_answer(200, arcgis_page("p" + std::to_string(page), page < 1 ? More::Yes : More::No));
  });
  const auto pages =
      dezova::fetch_wildfire_perimeters(client, dezova::wildfire_perimeter_base_query(), kWildfiresWest);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(pages->size(), 2u);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The address is compared as raw text, so field order and encoding are fixed too: "=" and blanks
  // are escaped, the commas are not.
  const std::string base =
      std::string(kPerimeterPath) +
      "?where=1%3D1&outFields=poly_IncidentName,attr_IncidentName,poly_GISAcres,"
      "attr_IncidentSize,attr_PercentContained&orderByFields=poly_GISAcres%20DESC"
      "&geometry=-124.5,32,-114,42&geometryType=esriGeometryEnvelope&inSR=4326"
      "&spatialRel=esriSpatialRelIntersects&resultRecordCount=400&f=geojson&resultOffset=";
  EXPECT_EQ(reqs[0].target, base + "0");
  // The offset advances by the page size of 400, although the first page held a single feature.
  EXPECT_EQ(reqs[1].target, base + "400");
  EXPECT_EQ(reqs[0].header("user-agent").value_or(""), dezova::kWeatherUserAgent);
}

TEST_F(Wildfires, AtMostEightPages) {
  // Each page claims more records, so only the client's own limit can end the loop. Reaching it is
  // a success, not an error.
  server.route("GET", kPerimeterPath,
               [](const FixtureRequest&) { return hazard_answer(200, arcgis_page("p", More::Yes)); });
  const auto r = dezova::fetch_wildfire_features(client, kWildfiresWest);
  ASSERT_TRUE(r) << r.error();
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 8u);
  // Offsets start at 0, so the eighth page is at 7 * 400 = 2800.
  EXPECT_EQ(reqs.back().query_param("resultOffset"), "2800");
  // The pages' points are no perimeters.
  EXPECT_TRUE(r->empty());
}

TEST_F(Wildfires, PerimetersOfTheServicePage) {
  server.route("GET", kPerimeterPath, [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("wfigs_perimeters.geojson"));
  });
  const auto r = dezova::fetch_wildfire_features(client, kWildfiresWest);
  ASSERT_TRUE(r) << r.error();
  // One polygon, three parts of a multipolygon, one more polygon; the point
  // and the feature without geometry give nothing.
  ASSERT_EQ(r->size(), 5u);
  // Features keep the order of the document, which the indexes below depend on.
  const auto& park = (*r)[0];
  EXPECT_EQ(park.title, "Park Fire");
  EXPECT_EQ(park.detail, "Park Fire\n121 acres\n35% contained");
  EXPECT_EQ(park.kind, dezova::FeatureKind::Outlook);
  EXPECT_EQ(park.fill, (dezova::Rgba{200, 60, 20, 70}));
  EXPECT_EQ(park.stroke, (dezova::Rgba{235, 110, 40, 230}));
  EXPECT_FALSE(park.alert);
  ASSERT_EQ(park.rings.size(), 1u);
  // Points hold longitude first.
  EXPECT_EQ(park.rings[0].front(), (dezova::GeoPoint{-121.62, 39.81}));
  // A null GIS size falls back to the incident size; containment as text is no line.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ((*r)[i].title, "Creek Fire");
    EXPECT_EQ((*r)[i].detail, "Creek Fire\n80 acres");
  }
  // A hole is kept as a further ring of its part, not as a feature of its own.
  EXPECT_EQ((*r)[3].rings.size(), 2u);  // the third part has a hole
  // Without a name; 12.5 rounds to the even neighbour.
  EXPECT_EQ((*r)[4].title, "Fire perimeter");
  EXPECT_EQ((*r)[4].detail, "Fire perimeter\n12 acres");
}

TEST_F(Wildfires, FailuresOfThePages) {
  // The status and body apply to the second page; the first page is the same good one in both
  // cases.
  struct Case {
    const char* what;
    int status;
    std::string second_page;
    std::string error_start;
  } cases[] = {
      {"error status", 503, "", "HTTP status server error (503"},
      {"HTML at 200", 200, hazard_test::hazard_doc("arcgis_error.html"), "the answer is no GeoJSON document: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first page holds a perimeter and flags more; the second fails.
    server.route("GET", kPerimeterPath, [&c](const FixtureRequest& r) {
      if (r.query_param("resultOffset") == "0") {
        auto first = hazard_test::hazard_doc("wfigs_perimeters.geojson");
        // The text sought is 29 characters long. The fixture must keep this spelling without a
        // blank after the colon, otherwise find gives npos and replace throws.
        first.replace(first.find("\"exceededTransferLimit\":false"), 29, "\"exceededTransferLimit\":true");
        return hazard_answer(200, first);
      }
      return hazard_answer(c.status, c.second_page, "text/html");
    });
    const auto r = dezova::fetch_wildfire_features(client, kWildfiresWest);
    // The perimeters of the good first page are not returned: one failed page fails the whole
    // fetch.
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
  }
}

TEST(WildfireRecords, PerimeterSizesRound) {
  // A closed ring, its first vertex repeated at the end. The geometry only has to be a polygon,
  // since the cases are about the properties.
  const dezova::GeoJsonGeometry square{dezova::GeoPolygon{{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}}, std::nullopt};
  using base::json::Value;
  // A size given as the text "12" does not count as a number, so the incident size 7 is used, or
  // the acres line is left out when there is none. A number in place of a name gives the generic
  // title, while 100.0 prints as "100%".
  struct Case {
    Value props;
    std::string detail;
  } cases[] = {
      {Value::Object{{"poly_IncidentName", "Creek"},
                     {"poly_GISAcres", Value::f64(12.6)},
                     {"attr_PercentContained", Value::u64(45)}},
       "Creek Fire\n13 acres\n45% contained"},
      {Value::Object{{"poly_GISAcres", "12"}, {"attr_IncidentSize", Value::u64(7)}},
       "Fire perimeter\n7 acres"},
      {Value::Object{{"poly_GISAcres", "12"}}, "Fire perimeter"},
      {Value::Object{{"attr_IncidentName", Value::u64(12)}, {"attr_PercentContained", Value::f64(100.0)}},
       "Fire perimeter\n100% contained"},
  };
  for (const auto& c : cases) {
    // The parser appends to the vector, so each case starts with an empty one.
    std::vector<dezova::GeoFeature> out;
    dezova::parse_wfigs_incident(out, square, &c.props);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].detail, c.detail) << c.props.dump();
  }
}

TEST(WildfireRecords, IncidentPoints) {
  const auto doc = dezova::parse_geojson(hazard_test::hazard_doc("wfigs_incidents.geojson"));
  ASSERT_TRUE(doc) << doc.error();
  std::vector<dezova::WildfireIncident> out;
  // Goes through the features as a caller would: those without geometry are skipped, and
  // properties that are not an object are passed as null.
  for (const auto& f : std::get<dezova::GeoJsonFeatureCollection>(*doc).features)
    if (f.geometry)
      dezova::parse_wildfire_incidents(out, *f.geometry, f.properties.is_object() ? &f.properties : nullptr);
  ASSERT_EQ(out.size(), 4u);
  // The incident's name stays as given, without the " Fire" that perimeter titles add. After it
  // come acres, percent contained, longitude and latitude.
  EXPECT_EQ(out[0], (dezova::WildfireIncident{"Park", 118.0, 35.0, -121.5867, 39.8331}));
  // An empty name stays empty; sizes given as texts and nulls are none.
  EXPECT_EQ(out[1], (dezova::WildfireIncident{"", std::nullopt, std::nullopt, -118.05, 34.25}));
  // Without properties, and with a number for a name, the marker is "Fire".
  EXPECT_EQ(out[2], (dezova::WildfireIncident{"Fire", std::nullopt, std::nullopt, -115.2, 36.1}));
  // The size stays 2.5 here; rounding belongs to the perimeter's detail text.
  EXPECT_EQ(out[3], (dezova::WildfireIncident{"Fire", 2.5, std::nullopt, -112.4, 35.6}));
}

}  // namespace
