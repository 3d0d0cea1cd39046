/*
 * Feeds small GeoJSON texts straight to the storm surge reader, with no server, and checks the
 * features that come back. The first test keeps one polygon and varies its properties, to tie
 * titles, colours and detail text to the band name. The second varies the document around the
 * polygons, to separate texts that read as an empty list from those that are errors.
 */
#include <gtest/gtest.h>

#include "dezova/feeds/tropical/tropical.hpp"

namespace {

using dezova::Rgba;

// The argument is pasted in as raw JSON, so a row can pass an object or a bare null. The ring is
// closed, its last point repeating the first, and is expected back point for point.
std::string band(const std::string& properties) {
  return R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[-81.8,26.1],[-81.7,26.1],[-81.7,26.2],[-81.8,26.1]]]},"properties":)" +
         properties + "}";
}

TEST(StormSurgeFeatures, BandNamesAndTheirColours) {
  // The deepest figure in a name picks the colour, not the first: "Greater than 3 feet, 9 at the
  // coast" is coloured like 9 feet. An empty name is kept as it is, while a number or a missing
  // name gives "Storm surge".
  const std::tuple<std::string, std::string, Rgba> cases[] = {
      {R"({"name":"Greater than 9 feet above ground"})",
       "Surge: Greater than 9 feet above ground",
       {150, 40, 190, 90}},
      {R"({"name":"3-6 feet"})", "Surge: 3-6 feet", {225, 60, 60, 90}},
      {R"({"name":"Up to 3 feet above ground"})", "Surge: Up to 3 feet above ground", {240, 160, 50, 90}},
      {R"({"name":"Greater than 3 feet, 9 at the coast"})",
       "Surge: Greater than 3 feet, 9 at the coast",
       {150, 40, 190, 90}},
      {R"({"name":""})", "Surge: ", {240, 230, 90, 90}},
      {R"({"name":9})", "Surge: Storm surge", {240, 230, 90, 90}},
      {R"({"snippet":"x"})", "Surge: Storm surge", {240, 230, 90, 90}},
      {"null", "Surge: Storm surge", {240, 230, 90, 90}},
  };
  for (const auto& [properties, title, fill] : cases) {
    SCOPED_TRACE(properties);
    const auto f = dezova::build_storm_surge_features(R"({"type":"FeatureCollection","features":[)" +
                                                      band(properties) + "]}");
    ASSERT_TRUE(f) << f.error();
    ASSERT_EQ(f->size(), 1u);
    const auto& g = (*f)[0];
    EXPECT_EQ(g.title, title);
    EXPECT_EQ(g.fill, fill);
    EXPECT_EQ(g.stroke, (Rgba{fill[0], fill[1], fill[2], 220}));
    EXPECT_EQ(g.kind, dezova::FeatureKind::TropicalCone);
    EXPECT_FALSE(g.alert);
    // Dropping the seven characters of "Surge: " leaves the bare band name, so "Surge: 3-6 feet"
    // becomes "3-6 feet".
    EXPECT_EQ(g.detail,
              "Potential storm surge flooding\n" + title.substr(7) +
                  "\n\nDepths are above ground, in the areas that could be inundated if the peak surge "
                  "arrives at high tide.");
    EXPECT_EQ(g.rings, (dezova::Polygon{{{-81.8, 26.1}, {-81.7, 26.1}, {-81.7, 26.2}, {-81.8, 26.1}}}));
  }
}

TEST(StormSurgeFeatures, OnlyCollectionPolygonsCountAndBadTextIsAnError) {
  auto f = dezova::build_storm_surge_features(band(R"({"name":"Up to 3 feet"})"));
  ASSERT_TRUE(f) << f.error();
  EXPECT_TRUE(f->empty());  // a lone feature
  f = dezova::build_storm_surge_features(R"({"type":"FeatureCollection","features":[
      {"type":"Feature","geometry":{"type":"Point","coordinates":[-81.8,26.1]},"properties":{"name":"9"}},
      {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[2,2],[3,2],[3,3],[2,2]]]]},
       "properties":{"name":"Greater than 6 feet"}}]})");
  ASSERT_TRUE(f) << f.error();
  // The point adds nothing, and the two parts of the multipolygon become a feature each, alike in
  // text and different in rings.
  ASSERT_EQ(f->size(), 2u);
  EXPECT_EQ((*f)[0].title, (*f)[1].title);
  EXPECT_EQ((*f)[0].detail, (*f)[1].detail);
  EXPECT_NE((*f)[0].rings, (*f)[1].rings);
  for (const char* bad : {"<html><body>Error 500</body></html>", R"({"type":"FeatureCollection"})", ""})
    EXPECT_FALSE(dezova::build_storm_surge_features(bad)) << bad;
}

}  // namespace
