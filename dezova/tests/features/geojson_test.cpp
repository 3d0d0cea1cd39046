/*
 * Checks that GeoJSON text is parsed into the right kind of document and that polygons are drawn
 * out of it in document order. parse_geojson() gives either a variant over the document kinds or
 * an error text, and geojson_polygons() flattens that document into a list of polygons, each a
 * list of rings with the outer ring first. Points are longitude, latitude pairs. One test runs on
 * a fixture file and the others on literals.
 */
#include "dezova/features/geojson.hpp"

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "test-support/data.hpp"

namespace {

using dezova::Polygon;

std::string geojson_fixture(const char* name) {
  return base::read_build_tree_file(test_support::source_dir() / "dezova" / "tests" / "fixtures" / name)
      .value();
}

TEST(GeoJson, AlertCollectionGivesItsPolygonsInDocumentOrder) {
  auto doc = dezova::parse_geojson(geojson_fixture("nws-alerts-sample.geojson"));
  ASSERT_TRUE(doc) << doc.error();
  // std::get throws if the document is of another kind, so a wrong top-level type fails the test
  // here.
  const auto& fc = std::get<dezova::GeoJsonFeatureCollection>(*doc);
  ASSERT_EQ(fc.features.size(), 4u);
  EXPECT_EQ(dezova::geojson_string_property(fc.features[0], "event"), "Tornado Warning");
  // A property that is not a string reads as empty text.
  EXPECT_EQ(dezova::geojson_string_property(fc.features[1], "areaDesc"), "");
  EXPECT_EQ(dezova::geojson_string_property(fc.features[3], "event"), "");
  // An id may be a number as well as text; the error cases below show that a boolean id is
  // refused.
  EXPECT_TRUE(fc.features[3].id.is_number());
  const auto* parameters = fc.features[0].properties.object_at("parameters");
  ASSERT_TRUE(parameters);
  // VTEC holds an array, so the code is its first element. Both lookups give pointers, which are
  // checked before use.
  const auto* vtec = parameters->array_at("VTEC");
  ASSERT_TRUE(vtec && !vtec->empty());
  EXPECT_EQ((*vtec)[0].string(), "/O.NEW.KOUN.TO.W.0042.240507T0232Z-240507T0315Z/");

  // The walk skips the feature without geometry; the point gives no polygon.
  EXPECT_EQ(dezova::geojson_geometries(*doc).size(), 3u);
  // Indexes into this list are not feature indexes. Of four features one has no geometry and one
  // is a point, so the three polygons come from the other two features.
  const auto polys = dezova::geojson_polygons(*doc);
  ASSERT_EQ(polys.size(), 3u);
  EXPECT_EQ(polys[0].size(), 1u);
  EXPECT_EQ(polys[0][0].size(), 5u);  // the closing point GeoJSON repeats stays
  EXPECT_EQ(polys[0][0][1], (dezova::GeoPoint{-97.31, 35.41}));
  EXPECT_EQ(polys[1].size(), 2u);  // outer ring and its hole
  EXPECT_EQ(polys[1][1][0], (dezova::GeoPoint{-97.6, 36.4}));
  // Elevations are dropped.
  EXPECT_EQ(polys[2][0][1], (dezova::GeoPoint{-95.5, 36.0}));
}

TEST(GeoJson, DocumentKindsAndExtraction) {
  // A bare geometry is a complete document; it needs no feature around it.
  auto polygon = dezova::parse_geojson(R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})");
  ASSERT_TRUE(polygon) << polygon.error();
  EXPECT_EQ(dezova::geojson_polygons(*polygon).size(), 1u);

  // Null is accepted for both geometry and properties, and such a feature simply adds no polygon.
  auto nulls = dezova::parse_geojson(
      R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null,"properties":null}]})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_TRUE(dezova::geojson_polygons(*nulls).empty());

  auto three = dezova::parse_geojson(R"({"type":"Feature","properties":{},"geometry":{"type":"MultiPolygon",
      "coordinates":[[[[0,0],[1,0],[1,1]]],[[[2,2],[3,2],[3,3]],[[2.1,2.1],[2.2,2.1],[2.2,2.2]]],[[[5,5],[6,5],[6,6]]]]}})");
  ASSERT_TRUE(three) << three.error();
  auto polys = dezova::geojson_polygons(*three);
  // Each member of a MultiPolygon becomes a polygon of its own, and the hole stays with the second
  // one.
  ASSERT_EQ(polys.size(), 3u);
  EXPECT_EQ(polys[1].size(), 2u);
  EXPECT_EQ(polys[2][0][0].first, 5.0);

  auto collection = dezova::parse_geojson(R"({"type":"GeometryCollection","geometries":[
      {"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1]]]}]})");
  ASSERT_TRUE(collection) << collection.error();
  // Extraction does not look inside a GeometryCollection, so the polygon it holds is not returned.
  EXPECT_TRUE(dezova::geojson_polygons(*collection).empty());

  // Short positions are dropped; a ring left with none stays, empty.
  auto shorts =
      dezova::parse_geojson(R"({"type":"Polygon","coordinates":[[[0,0],[5],[1,0],[1,1]],[[7],[]]]})");
  ASSERT_TRUE(shorts) << shorts.error();
  auto sp = dezova::geojson_polygons(*shorts);
  // The first ring loses [5] and keeps its three full positions. The second loses [7] and [], yet
  // still counts as a ring of the polygon.
  ASSERT_EQ(sp.size(), 1u);
  EXPECT_EQ(sp[0][0], (dezova::Ring{{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_TRUE(sp[0][1].empty());

  for (const char* lines : {R"({"type":"LineString","coordinates":[[0,0],[1,1]]})",
                            R"({"type":"Point","coordinates":[0,0,12]})"}) {
    auto d = dezova::parse_geojson(lines);
    ASSERT_TRUE(d) << lines;
    EXPECT_TRUE(dezova::geojson_polygons(*d).empty());
  }
}

TEST(GeoJson, TextAndShapeErrors) {
  const char* good = R"({"type":"Point","coordinates":[1,2]})";
  EXPECT_TRUE(dezova::parse_geojson(std::string(good) + "\n"));
  EXPECT_TRUE(dezova::parse_geojson(std::string(" \t\r\n") + good + " \r\n\t"));
  // Some services lead with a byte-order mark.
  EXPECT_TRUE(dezova::parse_geojson(std::string("\xEF\xBB\xBF") + good));
  // The cases run from empty text and trailing characters through a top level that is no object, a
  // missing, unknown or wrongly cased type, and members of the wrong type, to missing coordinates
  // or features. The last but one has a bare geometry where a feature is required.
  const char* bad[] = {
      "",
      "   \n",
      R"({"type":"Point","coordinates":[1,2]} x)",
      R"({"type":"Point","coordinates":[1,2]}{})",
      "[1,2]",
      R"("Point")",
      R"({"coordinates":[1,2]})",
      R"({"type":"Circle","coordinates":[1,2]})",
      R"({"type":"point","coordinates":[1,2]})",
      R"({"type":"Feature","id":true,"geometry":null})",
      R"({"type":"Feature","geometry":null,"properties":[1]})",
      R"({"type":"Polygon","coordinates":[[[0,"a"]]]})",
      R"({"type":"Polygon"})",
      R"({"type":"FeatureCollection","features":[{"type":"Point","coordinates":[0,0]}]})",
      R"({"type":"FeatureCollection"})",
  };
  for (const char* text : bad) {
    auto r = dezova::parse_geojson(text);
    EXPECT_FALSE(r) << text;
    // EXPECT_FALSE lets the loop go on after a failure, so the error is read only when there is
    // one.
    if (!r) {
      EXPECT_FALSE(r.error().empty());
    }
  }
  // Deeply nested collections are refused rather than recursed into without end.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += R"({"type":"GeometryCollection","geometries":[)";
  deep += R"({"type":"Point","coordinates":[0,0]})";
  // The 200 closings match the 200 openings, so the text is well formed and the depth alone is
  // what gets it refused.
  for (int i = 0; i < 200; ++i) deep += "]}";
  EXPECT_FALSE(dezova::parse_geojson(deep));
}

}  // namespace
