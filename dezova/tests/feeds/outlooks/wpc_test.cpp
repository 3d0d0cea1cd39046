/*
 * Checks how rainfall and winter severity features are read and fetched, first with hand-built
 * properties and then against a fixture server. The two readers differ on purpose in the
 * expectations: a rainfall feature without a usable risk text is dropped, while a severity feature
 * without an impact is kept with an empty one. The fetchers differ too, since a rainfall day maps
 * straight to a layer number, whereas the severity layer is looked up by name in a service
 * description fetched beforehand. Days outside the range are clamped in both, which the titles and
 * request targets reveal.
 */
#include "dezova/feeds/outlooks/wpc.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/outlooks/outlook_server.hpp"

namespace {

using outlook_test::outlook_answer;
using outlook_test::outlook_doc;

const dezova::GeoJsonGeometry kWpcSquare{dezova::GeoPolygon{{{{-95, 30}, {-94, 30}, {-94, 31}, {-95, 30}}}},
                                         {}};
// Ends in a slash because the layer number is appended directly. The severity address below has
// none, as the bare address is itself requested for the service description.
const std::string kEroLayer = "/vector/rest/services/hazards/wpc_precip_hazards/MapServer/";
const std::string kWssi = "/vector/rest/services/outlooks/wpc_wssi/MapServer";

using base::json::Value;

// The square is fixed, so what varies between calls is the day and the properties; null stands for
// a feature without properties.
std::vector<dezova::GeoFeature> ero(std::uint8_t day, const Value* props) {
  std::vector<dezova::GeoFeature> out;
  dezova::parse_ero_features(out, day, kWpcSquare, props);
  return out;
}
std::vector<dezova::GeoFeature> ero(std::uint8_t day, const Value::Object& props) {
  const Value v(props);
  return ero(day, &v);
}
std::vector<dezova::GeoFeature> wssi(std::uint8_t day, const Value* props) {
  std::vector<dezova::GeoFeature> out;
  dezova::parse_wssi_features(out, day, kWpcSquare, props);
  return out;
}
// The value stays alive for the whole parse call, which reads it through a pointer.
std::vector<dezova::GeoFeature> wssi(std::uint8_t day, const Value::Object& props) {
  const Value v(props);
  return wssi(day, &v);
}

TEST(RainfallOutlookReader, RiskCodesColoursAndTexts) {
  // The title shows the short code derived from the risk word, while the detail keeps the text as
  // it was sent.
  auto f = ero(1, {{"outlook", "Slight"}, {"valid_time", "12Z Tue - 12Z Wed"}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].title, "ERO D1 SLGT");
  EXPECT_EQ(f[0].detail, "Excessive Rainfall Outlook \u2014 Day 1\nRisk: Slight\nValid: 12Z Tue - 12Z Wed");
  EXPECT_EQ(f[0].fill, (dezova::Rgba{246, 246, 131, 60}));
  EXPECT_EQ(f[0].stroke, (dezova::Rgba{246, 246, 131, 220}));
  EXPECT_EQ(f[0].kind, dezova::FeatureKind::Outlook);

  struct Case {
    const char* outlook;
    const char* title;
    dezova::Rgba fill;
  };
  // A risk is recognised when the text begins with the full word, whatever its case and whatever
  // follows it. "MRGL" and "Mod" are not such words, and " Slight" starts with a blank, so these
  // three take the generic code ERO and grey.
  const Case cases[] = {
      {"Marginal Risk", "ERO D2 MRGL", {127, 197, 127, 60}},
      {"Moderate (MDT)", "ERO D2 MDT", {230, 152, 90, 60}},
      {"high", "ERO D2 HIGH", {204, 102, 204, 60}},
      {"MRGL", "ERO D2 ERO", {150, 150, 150, 60}},
      {"Mod", "ERO D2 ERO", {150, 150, 150, 60}},
      {" Slight", "ERO D2 ERO", {150, 150, 150, 60}},
  };
  for (const auto& c : cases) {
    auto g = ero(2, {{"outlook", c.outlook}});
    ASSERT_EQ(g.size(), 1u) << c.outlook;
    EXPECT_EQ(g[0].title, c.title) << c.outlook;
    EXPECT_EQ(g[0].fill, c.fill) << c.outlook;
    // An unrecognised risk still appears word for word in the detail, and a missing validity time
    // leaves its line in place but empty.
    EXPECT_EQ(g[0].detail,
              fmt::format("Excessive Rainfall Outlook \u2014 Day 2\nRisk: {}\nValid: ", c.outlook));
  }
  // A number, an empty text and a missing outlook are treated alike: there is no risk to show, so
  // there is no feature.
  EXPECT_TRUE(ero(1, {{"outlook", Value::u64(3)}}).empty());
  EXPECT_TRUE(ero(1, {{"outlook", ""}}).empty());
  EXPECT_TRUE(ero(1, {{"valid_time", "x"}}).empty());
  EXPECT_TRUE(ero(1, nullptr).empty());
}

TEST(WinterSeverityReader, ImpactColoursAndTheFeatureWithoutImpact) {
  auto f = wssi(3, {{"impact", "Moderate"}, {"valid_time", "V"}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].title, "WSSI D3: Moderate");
  EXPECT_EQ(f[0].detail, "Winter Storm Severity Index \u2014 Day 3\nImpact: Moderate\nValid: V");
  EXPECT_EQ(f[0].fill, (dezova::Rgba{240, 160, 60, 70}));
  EXPECT_EQ(f[0].stroke, (dezova::Rgba{240, 160, 60, 220}));
  // Here the whole text must match, ignoring case. "moderate impacts" therefore gets the default
  // blue-grey, unlike a rainfall risk, which may be followed by more words.
  const std::pair<const char*, dezova::Rgba> colours[] = {
      {"limited", {120, 200, 120, 70}},
      {"Minor", {245, 235, 110, 70}},
      {"MAJOR", {225, 70, 70, 70}},
      {"Extreme", {175, 60, 195, 70}},
      {"moderate impacts", {140, 160, 190, 70}},
      {"", {140, 160, 190, 70}},
  };
  for (auto [impact, fill] : colours) EXPECT_EQ(wssi(1, {{"impact", impact}})[0].fill, fill) << impact;
  // Even null properties give a feature, with the impact and validity left blank and the default
  // colour.
  auto none = wssi(2, nullptr);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].title, "WSSI D2: ");
  EXPECT_EQ(none[0].detail, "Winter Storm Severity Index \u2014 Day 2\nImpact: \nValid: ");
  EXPECT_EQ(none[0].fill, (dezova::Rgba{140, 160, 190, 70}));
}

TEST(RainfallOutlookFetch, DaysAreClampedToTheLayers) {
  test_support::FixtureServer server;
  // Each layer answers with the same document, so a different day in the title can come only from
  // the clamped argument.
  server.route_prefix("GET", kEroLayer,
                      outlook_answer(200, outlook_doc("ero_day1.geojson"), "application/geo+json"));
  auto client = outlook_test::outlook_client(server);
  auto d0 = dezova::fetch_excessive_rainfall_outlook(client, 0);
  ASSERT_TRUE(d0) << d0.error();
  ASSERT_EQ(d0->size(), 3u);  // marginal, then the slight risk's two polygons; a numeric outlook adds nothing
  EXPECT_EQ((*d0)[0].title, "ERO D1 MRGL");
  EXPECT_EQ((*d0)[1].title, "ERO D1 SLGT");
  // The odd casing survives in the detail although the title was normalised to SLGT.
  EXPECT_EQ((*d0)[2].detail,
            "Excessive Rainfall Outlook \u2014 Day 1\nRisk: sLiGhT\nValid: 12/15/2026 12Z - 12/16/2026 12Z");
  auto d9 = dezova::fetch_excessive_rainfall_outlook(client, 9);
  ASSERT_TRUE(d9) << d9.error();
  EXPECT_EQ((*d9)[0].title, "ERO D5 MRGL");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The layer is the clamped day minus one: day 0 becomes day 1 and asks layer 0, day 9 becomes
  // day 5 and asks layer 4.
  EXPECT_EQ(reqs[0].target, kEroLayer + "0/query?where=1%3D1&outFields=outlook,valid_time&f=geojson");
  EXPECT_EQ(reqs[1].target, kEroLayer + "4/query?where=1%3D1&outFields=outlook,valid_time&f=geojson");
  EXPECT_EQ(reqs[0].header("user-agent"), std::string(dezova::kWeatherUserAgent));

  server.route_prefix("GET", kEroLayer, outlook_answer(200, outlook_doc("html_error.html")));
  auto page = dezova::fetch_excessive_rainfall_outlook(client, 2);
  ASSERT_FALSE(page);
  EXPECT_TRUE(page.error().starts_with("the answer is no GeoJSON document: ")) << page.error();
  // The body is valid JSON, so it is the status that makes this an error.
  server.route_prefix("GET", kEroLayer, outlook_answer(500, "{\"error\":{\"code\":500}}"));
  EXPECT_FALSE(dezova::fetch_excessive_rainfall_outlook(client, 2));
}

TEST(WinterSeverityFetch, TheLayerNumberComesFromTheServiceDescription) {
  test_support::FixtureServer server;
  server.route("GET", kWssi, outlook_answer(200, outlook_doc("wssi_service.json"), "application/json"));
  // Layer 12 has no arithmetic link to day 2, so reaching it shows that the number was taken from
  // the description.
  server.route("GET", kWssi + "/12/query",
               outlook_answer(200, outlook_doc("wssi_day2.geojson"), "application/geo+json"));
  server.route(
      "GET", kWssi + "/0/query",
      outlook_answer(200, R"({"type":"Polygon","coordinates":[[[-76,42],[-72,42],[-72,45],[-76,42]]]})"));
  auto client = outlook_test::outlook_client(server);

  // Day 2's first entry has a text id and is passed over for the one with 12.
  auto d2 = dezova::fetch_winter_severity_features(client, 2);
  ASSERT_TRUE(d2) << d2.error();
  ASSERT_EQ(d2->size(), 3u);
  EXPECT_EQ((*d2)[0].title, "WSSI D2: Moderate");
  EXPECT_EQ((*d2)[0].fill, (dezova::Rgba{240, 160, 60, 70}));
  EXPECT_EQ((*d2)[1].fill, (dezova::Rgba{140, 160, 190, 70}));
  EXPECT_EQ((*d2)[2].title, "WSSI D2: ");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, kWssi + "?f=json");
  // The second request depends on the first, which is why the order of the two is pinned.
  EXPECT_EQ(reqs[1].target, kWssi + "/12/query?where=1%3D1&outFields=impact,valid_time&f=geojson");

  // A bare polygon answer is one feature with an empty impact; day 0 counts as day 1.
  auto d1 = dezova::fetch_winter_severity_features(client, 0);
  ASSERT_TRUE(d1) << d1.error();
  ASSERT_EQ(d1->size(), 1u);
  EXPECT_EQ((*d1)[0].title, "WSSI D1: ");

  // Day 7 looks for day 3, whose only entry has a negative id: no second request.
  server.clear_requests();
  auto d7 = dezova::fetch_winter_severity_features(client, 7);
  ASSERT_FALSE(d7);
  // The message names the layer that was looked for, with the clamped day 3 and not the 7 that was
  // asked for.
  EXPECT_EQ(d7.error(), "no WSSI layer named Overall_Impact_Day_3");
  EXPECT_EQ(server.request_count(), 1u);

  server.route("GET", kWssi, outlook_answer(200, outlook_doc("html_error.html")));
  auto page = dezova::fetch_winter_severity_features(client, 1);
  ASSERT_FALSE(page);
  // An unreadable description is reported as a missing layer, not as a parse error, because the
  // lookup returns nothing in both cases.
  EXPECT_EQ(page.error(), "no WSSI layer named Overall_Impact_Day_1");
  server.route("GET", kWssi, outlook_answer(403, "<html>Forbidden</html>"));
  server.clear_requests();
  auto forbidden = dezova::fetch_winter_severity_features(client, 1);
  ASSERT_FALSE(forbidden);
  EXPECT_NE(forbidden.error().find("403 Forbidden"), std::string::npos) << forbidden.error();
  // The refused description ends the fetch before a layer is queried.
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(WinterSeverityFetch, LayerIdsMustBeNonNegativeWholeNumbers) {
  const auto find = [](const char* text) { return dezova::find_map_layer_id(text, "L"); };
  EXPECT_EQ(find(R"({"layers":[{"name":"L","id":3}]})"), 3u);
  // Entries that do not fit are passed over one by one, a bare number, then ids of -1, 1.5 and
  // null, until the entry with 9 is reached. A bad first match does not end the search.
  EXPECT_EQ(
      find(
          R"({"layers":[7,{"name":"L","id":-1},{"name":"L","id":1.5},{"name":"L","id":null},{"name":"L","id":9}]})"),
      9u);
  // Layer names are compared with case. The next lines require an array under "layers" and an
  // object at the root; other shapes and broken text give no id rather than an error.
  EXPECT_FALSE(find(R"({"layers":[{"name":"l","id":3}]})"));
  EXPECT_FALSE(find(R"({"layers":{"name":"L","id":3}})"));
  EXPECT_FALSE(find(R"([{"name":"L","id":3}])"));
  EXPECT_FALSE(find("not json"));
}

}  // namespace
