/*
 * Fetches the tropical products from two loopback servers and checks both the result and the
 * requests that led to it. A fetch reads the storm list, then the layer list, then the cone,
 * points and wind radii of one storm after another, and the surge last. A failure of either list
 * fails the call, while a lost layer costs just its own product. Tests set their routes before
 * fetching, since the servers answer from whatever is registered at that moment. The last two
 * tests call the layer lookup and the layer reader directly.
 */
#include "dezova/feeds/tropical/tropical.hpp"

#include <gtest/gtest.h>

#include "base/json_value.hpp"

#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"
#include "test-support/log_capture.hpp"

namespace {

using dezova::GeoFeature;
using dezova::Rgba;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using tropical_test::fixture;
using tropical_test::layer_path;
using tropical_test::TropicalServices;

// Keeps the order of arrival and leaves out the query, so a test can compare the whole sequence or
// show that a path was not asked for.
std::vector<std::string> paths(const test_support::FixtureServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.requests()) out.push_back(r.path);
  return out;
}

// A storm list of one storm (bin AT1) and a layer list naming its layers.
std::string one_storm(const std::string& members) {
  // The argument lands inside the storm object right after the classification, so it must be empty
  // or begin with a comma, as in ,"intensity":"40".
  return R"({"activeStorms":[{"binNumber":"AT1","name":"Arthur","classification":"TS")" + members + "}]}";
}

TEST(TropicalProducts, TwoStormsWithConesPointsRadiiAndSurge) {
  TropicalServices s;
  s.serve_two_storms();
  // The capture has to stand before the fetch, or the check for an empty log further down would
  // prove nothing about it.
  test_support::LogCapture log("warn");
  // Asks for wind radii, at 50 kt, and for the surge. The flag before the speed is what switches
  // the radii on.
  const auto p = dezova::fetch_tropical_products(s.client, true, 50, true);
  ASSERT_TRUE(p) << p.error();

  ASSERT_EQ(p->storms.size(), 2u);
  const auto& dolly = p->storms[0];
  EXPECT_EQ(dolly.id, "al042026");
  EXPECT_EQ(dolly.name, "Dolly");
  EXPECT_EQ(dolly.classification, "HU");
  EXPECT_EQ(dolly.intensity_kt, 90.0f);
  EXPECT_EQ(dolly.lat, 27.9);
  EXPECT_EQ(dolly.lon, -65.1);
  EXPECT_EQ(dolly.advisory_url, "https://www.nhc.noaa.gov/text/refresh/MIATCPAT4+shtml/162057.shtml");
  EXPECT_EQ(dolly.discussion_url, "https://www.nhc.noaa.gov/text/refresh/MIATCDAT4+shtml/162058.shtml");
  ASSERT_EQ(dolly.forecast_points.size(), 3u);
  EXPECT_EQ(dolly.forecast_points[1], (dezova::StormForecastPoint{"2:00 AM AST Thu", -64.6, 30.4, 95.0f}));
  EXPECT_EQ(p->storms[1].name, "Elida");
  EXPECT_EQ(p->storms[1].forecast_points.size(), 2u);

  ASSERT_EQ(p->cones.size(), 2u);
  const GeoFeature& cone = p->cones[0];
  EXPECT_EQ(cone.kind, dezova::FeatureKind::TropicalCone);
  EXPECT_EQ(cone.title, "Dolly cone");
  // 90 kt lies between the lower bounds of Cat 2 (83) and Cat 3 (96), hence Cat 2.
  EXPECT_EQ(cone.detail, "Dolly (HU)\nBin: AT4\nIntensity: 90 kt (Cat 2)\nNHC forecast cone");
  EXPECT_EQ(cone.fill, (Rgba{255, 255, 255, 40}));
  EXPECT_EQ(cone.stroke, (Rgba{230, 230, 230, 200}));
  ASSERT_EQ(cone.rings.size(), 1u);
  EXPECT_EQ(cone.rings[0].size(), 10u);
  EXPECT_EQ(cone.rings[0][1], (dezova::GeoPoint{-64.2, 29.9}));
  EXPECT_FALSE(cone.alert);
  EXPECT_EQ(p->cones[1].detail, "Elida (TS)\nBin: EP5\nIntensity: 45 kt (TS)\nNHC forecast cone");

  // The 50 kt areas of Dolly at hours 0 and 12; Elida's radii layer answered 404.
  ASSERT_EQ(p->wind_radii.size(), 2u);
  EXPECT_EQ(p->wind_radii[0].title, "Dolly 50 kt wind");
  EXPECT_EQ(p->wind_radii[0].detail, "Dolly \u2014 forecast 50 kt wind field\nForecast hour: +0 h");
  EXPECT_EQ(p->wind_radii[1].detail, "Dolly \u2014 forecast 50 kt wind field\nForecast hour: +12 h");
  EXPECT_EQ(p->wind_radii[0].fill, (Rgba{240, 160, 50, 35}));
  EXPECT_EQ(p->wind_radii[0].stroke, (Rgba{240, 160, 50, 170}));
  EXPECT_EQ(p->wind_radii[0].rings[0][0], (dezova::GeoPoint{-65.9, 27.9}));

  // One polygon, a multipolygon of two, one more; the band without geometry adds nothing.
  ASSERT_EQ(p->storm_surge.size(), 4u);
  EXPECT_EQ(p->storm_surge[0].title, "Surge: Up to 3 feet above ground");
  EXPECT_EQ(p->storm_surge[0].fill, (Rgba{240, 160, 50, 90}));
  EXPECT_EQ(p->storm_surge[1].title, "Surge: Greater than 9 feet above ground");
  EXPECT_EQ(p->storm_surge[2].title, p->storm_surge[1].title);
  EXPECT_EQ(p->storm_surge[2].stroke, (Rgba{150, 40, 190, 220}));
  EXPECT_EQ(p->storm_surge[3].fill, (Rgba{225, 60, 60, 90}));
  EXPECT_TRUE(log.lines().empty());

  // Requests one after another, in this order, each with the weather-data agent.
  EXPECT_EQ(paths(s.nhc), (std::vector<std::string>{"/CurrentStorms.json"}));
  // Each storm is asked for its cone, then its points, then its radii: 8, 6, 11 for Dolly and 134,
  // 132, 137 for Elida. Layer 137 has no route in the fixtures, which is where the 404 comes from,
  // and it must not stop the surge request after it.
  EXPECT_EQ(paths(s.maps),
            (std::vector<std::string>{std::string(tropical_test::kLayers) + "/layers", layer_path(8),
                                      layer_path(6), layer_path(11), layer_path(134), layer_path(132),
                                      layer_path(137), tropical_test::kSurge}));
  const auto requests = s.maps.requests();
  EXPECT_EQ(requests[0].query, "f=json");
  // The condition is 1=1 with its equals sign percent-encoded, which holds for every row, so a
  // layer comes back whole. The surge query below has the same condition but names the two fields
  // it wants.
  EXPECT_EQ(requests[1].query, "where=1%3D1&outFields=*&f=geojson");
  EXPECT_EQ(requests.back().query, "where=1%3D1&outFields=name,snippet&f=geojson");
  for (const auto& r : requests) EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST(TropicalProducts, NoActiveStormMeansOneRequestOnly) {
  // An empty array, a missing member, an object in place of the array and a root that is no object
  // all count as no storms, not as an error.
  for (const char* list : {R"({"activeStorms":[]})", R"({"lastUpdate":"2026-12-15T06:00:00Z"})",
                           R"({"activeStorms":{"al012026":{}}})", "[]"}) {
    SCOPED_TRACE(list);
    TropicalServices s;
    s.serve_two_storms();
    // Replaces the list that serve_two_storms has just registered, so it has to come after that
    // call.
    s.nhc.file("/CurrentStorms.json", list);
    // Radii and surge are both asked for, so the empty products below come from the storm list
    // alone and not from the flags.
    const auto p = dezova::fetch_tropical_products(s.client, true, 34, true);
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p->storms.empty() && p->cones.empty() && p->wind_radii.empty() && p->storm_surge.empty());
    EXPECT_EQ(s.nhc.request_count(), 1u);
    EXPECT_EQ(s.maps.request_count(), 0u);  // neither the layer list nor the surge
  }
}

TEST(TropicalProducts, TheStormAndLayerListsFailTheCall) {
  TropicalServices s;
  s.serve_two_storms();
  s.nhc.route("GET", "/CurrentStorms.json", [](const FixtureRequest&) {
    return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html><body>busy</body></html>"};
  });
  auto p = dezova::fetch_tropical_products(s.client, false, 0, false);
  ASSERT_FALSE(p);
  // The message names the public address although a loopback server answered: the client's rewrite
  // changes where a request goes, not the address that errors report.
  EXPECT_EQ(p.error(),
            "HTTP status server error (503 Service Unavailable) for url "
            "(https://www.nhc.noaa.gov/CurrentStorms.json)");

  // An error page answered with 200 is no storm list.
  s.nhc.route("GET", "/CurrentStorms.json", [](const FixtureRequest&) {
    return FixtureResponse{
        200, {{"Content-Type", "text/html"}}, "<!DOCTYPE html><html><body>Maintenance</body></html>"};
  });
  p = dezova::fetch_tropical_products(s.client, false, 0, false);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "not valid JSON: parse error: expected value at line 1 column 1") << p.error();

  // With the storm list readable again the call gets as far as the layer list, which now fails in
  // its turn.
  s.nhc.file("/CurrentStorms.json", fixture("tropical/CurrentStorms.json"));
  s.maps.route("GET", std::string(tropical_test::kLayers) + "/layers", [](const FixtureRequest&) {
    return FixtureResponse{500, {}, "error"};
  });
  p = dezova::fetch_tropical_products(s.client, false, 0, false);
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().find("500 Internal Server Error"), std::string::npos) << p.error();
  // The server counts over the whole test, so a total of one also shows that the two calls that
  // failed on the storm list asked the map service for nothing.
  EXPECT_EQ(s.maps.request_count(), 1u);  // no storm layer after a failed layer list
}

TEST(TropicalProducts, LostStormLayersLeaveThatProductOut) {
  TropicalServices s;
  s.serve_two_storms();
  // Dolly's layers are lost in two ways: the cone is a page sent as an ordinary file, which fails
  // in reading, and the points answer 502, which fails in the request. Both must end the same,
  // with the product left out and the storm kept.
  s.maps.file(layer_path(8), "<html><body>Error: the layer query timed out</body></html>");
  s.maps.route("GET", layer_path(6), [](const FixtureRequest&) { return FixtureResponse{502, {}, ""}; });
  s.maps.route("GET", tropical_test::kSurge, [](const FixtureRequest&) {
    return FixtureResponse{503, {}, ""};
  });
  test_support::LogCapture log("warn");
  // The speed of 64 has no effect here because the flag before it is false.
  const auto p = dezova::fetch_tropical_products(s.client, false, 64, true);
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->storms.size(), 2u);
  EXPECT_TRUE(p->storms[0].forecast_points.empty());
  ASSERT_EQ(p->cones.size(), 1u);
  EXPECT_EQ(p->cones[0].title, "Elida cone");
  EXPECT_TRUE(p->wind_radii.empty());  // not asked for: no radii request either
  for (const auto& path : paths(s.maps)) EXPECT_NE(path, layer_path(11));
  EXPECT_TRUE(p->storm_surge.empty());
  // The surge is lost with a warning that carries the HTTP error and the public address without
  // its query.
  EXPECT_EQ(
      log.count("storm surge: HTTP status server error (503 Service Unavailable) for url "
                "(https://mapservices.weather.noaa.gov/tropical/rest/services/tropical/NHC_PeakStormSurge/"
                "MapServer/2/query)"),
      1u);
  // One match for the log name means that Dolly's lost cone and points add no warning of their
  // own.
  EXPECT_EQ(log.count("dezova::tropical"), 1u);
}

TEST(TropicalProducts, StormMembersAndTheirDefaults) {
  TropicalServices s;
  s.maps.file(std::string(tropical_test::kLayers) + "/layers",
              R"({"layers":[{"id":3,"name":"AT1 Forecast Cone"},{"id":4,"name":"AT1 Forecast Points"}]})");
  s.maps.file(layer_path(3), R"({"type":"FeatureCollection","features":[]})");
  // Three of the five features are dropped: a point with a single coordinate, a line, and a null
  // geometry. The other two stay in their order. A third coordinate is ignored, and missing
  // properties, a label that is a number or a wind written as text fall back to an empty label and
  // 0.
  s.maps.file(layer_path(4), R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":{"type":"Point","coordinates":[-70]},"properties":{"datelbl":"x"}},
    {"type":"Feature","geometry":{"type":"LineString","coordinates":[[-70,20],[-71,21]]},"properties":{}},
    {"type":"Feature","geometry":null,"properties":{"datelbl":"none"}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[-71.5,22,0]}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[-72,23]},"properties":{"datelbl":7,"maxwind":"60"}}]})");
  // The first entry is the number 7, which still takes a place in the list. Arthur's advisory has
  // a url that is not text, and his discussion is a bare string instead of an object holding a
  // url, so both links stay unset. He has no intensity either.
  s.nhc.file("/CurrentStorms.json",
             R"({"activeStorms":[7,{"binNumber":"AT1","name":"Arthur","latitudeNumeric":-12,
    "longitudeNumeric":150,"publicAdvisory":{"url":5},"forecastDiscussion":"https://www.nhc.noaa.gov/x"}]})");
  const auto p = dezova::fetch_tropical_products(s.client, false, 0, false);
  ASSERT_TRUE(p) << p.error();
  ASSERT_EQ(p->storms.size(), 2u);
  EXPECT_EQ(p->storms[0], dezova::TropicalStorm{});  // not an object: every default
  const auto& arthur = p->storms[1];
  EXPECT_EQ(arthur.lat, -12.0);
  EXPECT_EQ(arthur.lon, 150.0);
  EXPECT_FALSE(arthur.advisory_url);
  EXPECT_FALSE(arthur.discussion_url);
  EXPECT_FALSE(arthur.intensity_kt);
  EXPECT_EQ(arthur.forecast_points,
            (std::vector<dezova::StormForecastPoint>{{"", -71.5, 22, 0}, {"", -72, 23, 0}}));
}

// A missing, unreadable or NaN intensity is unknown, never a place on the scale.
TEST(TropicalProducts, IntensityTextsAndTheirCategories) {
  // The category is chosen from the value as read, and only the printed figure is rounded: 63.9
  // shows as 64 kt but stays TS, below the bound of 64, and 33.5 shows as 34 kt but stays TD.
  // Intensity is taken from text alone, so the bare number 85 is unknown, as is "inf".
  const std::pair<const char*, const char*> cases[] = {
      {R"(,"intensity":"63.9")", "Intensity: 64 kt (TS)"},
      {R"(,"intensity":"64")", "Intensity: 64 kt (Cat 1)"},
      {R"(,"intensity":"137")", "Intensity: 137 kt (Cat 5)"},
      {R"(,"intensity":"33.5")", "Intensity: 34 kt (TD)"},
      {"", "Intensity: unknown"},
      {R"(,"intensity":"NaN")", "Intensity: unknown"},
      {R"(,"intensity":"heavy")", "Intensity: unknown"},
      {R"(,"intensity":85)", "Intensity: unknown"},
      {R"(,"intensity":"inf")", "Intensity: unknown"},
      {R"(,"intensity":"")", "Intensity: unknown"},
  };
  for (const auto& [member, line] : cases) {
    SCOPED_TRACE(member);
    TropicalServices s;
    s.nhc.file("/CurrentStorms.json", one_storm(member));
    s.maps.file(std::string(tropical_test::kLayers) + "/layers",
                R"({"layers":[{"id":1,"name":"AT1 Forecast Cone"}]})");
    // Elida's cone serves here under Arthur's name, since the detail text is built from the storm
    // list and the shape is not checked.
    s.maps.file(layer_path(1), fixture("tropical/ep5-cone.geojson"));
    const auto p = dezova::fetch_tropical_products(s.client, false, 0, false);
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->cones.size(), 1u);
    EXPECT_EQ(p->cones[0].detail, std::string("Arthur (TS)\nBin: AT1\n") + line + "\nNHC forecast cone");
  }
  // Each lower bound belongs to its own category: 34 is TS while 33.9 is TD, and 137 is Cat 5
  // while 136.9 is Cat 4. A negative speed still gives TD, and there is no upper limit.
  const std::pair<float, const char*> labels[] = {
      {33.9f, "TD"}, {34, "TS"},     {63.9f, "TS"},     {64, "Cat 1"},  {82.9f, "Cat 1"}, {83, "Cat 2"},
      {96, "Cat 3"}, {113, "Cat 4"}, {136.9f, "Cat 4"}, {137, "Cat 5"}, {-5, "TD"},       {1e30f, "Cat 5"},
  };
  for (auto [kt, label] : labels) EXPECT_EQ(dezova::storm_category_label(kt), label) << kt;
  EXPECT_FALSE(dezova::storm_category_label(std::numeric_limits<float>::quiet_NaN()));
}

TEST(TropicalProducts, WindRadiiOfTheAskedSpeedOnly) {
  // A radius is matched in whole knots: 50, 50.4 and the text "50" answer a request for 50, while
  // 50.6 is nearer to 51 and does not. Text is accepted for the radius but not for the hour, so
  // the second feature has its "12" shown as +0 h. The multipolygon gives two areas with the same
  // hour, 5.5 rounded to 6.
  const std::string radii = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":50,"tau":3.5}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":50.4,"tau":"12"}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":"50"}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":34}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":50.6}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{"radii":"fifty"}},
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}},
    {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[2,2],[3,2],[3,3],[2,2]]]]},"properties":{"radii":64,"tau":5.5}}]})";
  struct Case {
    std::uint8_t kt;
    std::vector<std::string> details;
    Rgba fill;
  };
  const Case cases[] = {
      // Hours rounded half away from zero; a tau written as text counts as 0.
      {50, {"+4 h", "+0 h", "+0 h"}, {240, 160, 50, 35}},
      // Without properties the radii count as 0; "fifty" reads as 0 too.
      {0, {"+0 h", "+0 h"}, {70, 200, 220, 35}},
      {64, {"+6 h", "+6 h"}, {230, 60, 60, 35}},
  };
  for (const auto& c : cases) {
    // A std::uint8_t would be streamed as a character, so the speed is widened to print as a
    // number.
    SCOPED_TRACE(int(c.kt));
    TropicalServices s;
    s.nhc.file("/CurrentStorms.json", one_storm(""));
    s.maps.file(std::string(tropical_test::kLayers) + "/layers",
                R"({"layers":[{"id":2,"name":"AT1 Forecast Wind Radii"}]})");
    s.maps.file(layer_path(2), radii);
    const auto p = dezova::fetch_tropical_products(s.client, true, c.kt, false);
    ASSERT_TRUE(p) << p.error();
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected count.
    ASSERT_EQ(p->wind_radii.size(), c.details.size());
    for (std::size_t i = 0; i < c.details.size(); ++i) {
      EXPECT_EQ(
          p->wind_radii[i].detail,
          fmt::format("Arthur \u2014 forecast {} kt wind field\nForecast hour: {}", int(c.kt), c.details[i]));
      EXPECT_EQ(p->wind_radii[i].fill, c.fill);
    }
  }
}

TEST(TropicalProducts, OnlyCollectionsGiveConesAndEveryPolygonIsOne) {
  // The same triangle gives a cone inside a collection and none as a lone feature or a bare
  // geometry, yet neither of those is an error. Null properties do no harm, since a cone takes its
  // text from the storm.
  const std::pair<std::string, std::size_t> cases[] = {
      {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"MultiPolygon",
         "coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],[[[2,2],[3,2],[3,3],[2,2]]]]},"properties":null}]})",
       2},
      {R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},"properties":{}})",
       0},
      {R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})", 0},
  };
  for (const auto& [doc, cones] : cases) {
    SCOPED_TRACE(doc);
    TropicalServices s;
    s.nhc.file("/CurrentStorms.json", one_storm(R"(,"intensity":"40")"));
    s.maps.file(std::string(tropical_test::kLayers) + "/layers",
                R"({"layers":[{"id":1,"name":"AT1 Forecast Cone"}]})");
    s.maps.file(layer_path(1), doc);
    const auto p = dezova::fetch_tropical_products(s.client, false, 0, false);
    ASSERT_TRUE(p) << p.error();
    ASSERT_EQ(p->cones.size(), cones);
    // The parts of a multipolygon share one detail text. With no cones the loop body does not run,
    // so the first element is not touched.
    for (const auto& c : p->cones) EXPECT_EQ(c.detail, p->cones[0].detail);
    // The storm stays listed even when its cone document yields nothing.
    EXPECT_EQ(p->storms.size(), 1u);
  }
}

TEST(FindLayerId, ExactNameAndANonNegativeWholeId) {
  // The entries before id 6 are near misses: a bare string, other letter case, a doubled space, a
  // negative id, 4.0, an id given as text and a missing id. None may end the search, so 6 is
  // found, and it wins over 7 because it comes first.
  const auto layers = base::json::parse_document(R"([
    "AT1 Forecast Cone", {"id":1,"name":"at1 forecast cone"}, {"id":2,"name":"AT1  Forecast Cone"},
    {"id":-3,"name":"AT1 Forecast Cone"}, {"id":4.0,"name":"AT1 Forecast Cone"}, {"id":"5","name":"AT1 Forecast Cone"},
    {"name":"AT1 Forecast Cone"}, {"id":6,"name":"AT1 Forecast Cone"}, {"id":7,"name":"AT1 Forecast Cone"},
    {"id":9,"name":"AT1 Forecast Points"}])");
  // The array pointer is dereferenced on the next line, so a text that does not parse or is not an
  // array has to stop the test here.
  ASSERT_TRUE(layers && layers->is_array());
  const auto& list = *layers->as_array();
  EXPECT_EQ(dezova::find_layer_id(list, "AT1", "Forecast Cone"), 6u);
  EXPECT_EQ(dezova::find_layer_id(list, "AT1", "Forecast Points"), 9u);
  EXPECT_FALSE(dezova::find_layer_id(list, "AT2", "Forecast Cone"));
  EXPECT_FALSE(dezova::find_layer_id(list, "at1", "Forecast Points"));
  EXPECT_FALSE(dezova::find_layer_id({}, "AT1", "Forecast Cone"));
}

TEST(FetchNhcLayer, ReaderErrorsCarryTheTropicalPrefix) {
  TropicalServices s;
  s.maps.file(layer_path(4), R"({"type":"FeatureCollection"})");
  s.maps.file(layer_path(5), fixture("tropical/at4-cone.geojson"));
  auto doc = dezova::fetch_nhc_layer_geojson(s.client, 4);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error(), "tropical geojson: FeatureCollection without \"features\"");
  doc = dezova::fetch_nhc_layer_geojson(s.client, 5);
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(dezova::geojson_polygons(*doc).size(), 1u);
  // No route exists for layer 6, so the request itself fails. Its message must begin with the HTTP
  // status, unlike the error for layer 4, where the document arrived and the reader put its own
  // prefix in front.
  doc = dezova::fetch_nhc_layer_geojson(s.client, 6);
  ASSERT_FALSE(doc);
  EXPECT_TRUE(doc.error().starts_with("HTTP status client error (404 Not Found)")) << doc.error();
}

}  // namespace
