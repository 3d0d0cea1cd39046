/*
 * Checks how archived storm warnings become map features, first from properties and geometry held
 * in memory, then through an HTTP fetch. The in-memory tests call build and compare titles,
 * colours, identifiers and rings. The fetch tests use a fixture whose client is redirected to a
 * local server: a test sets the answer, calls fetch_archived_warnings, and then checks the
 * features, the error text or the request that the server recorded. The answer has to be set
 * before the fetch.
 */
#include "dezova/feeds/alerts/archived_warnings.hpp"

#include <gtest/gtest.h>

#include "base/json_value.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"

namespace {

using base::json::Value;
using Object = base::json::Value::Object;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Parsed once and kept in a static, so the returned reference stays valid for callers and for the
// default argument of build.
const dezova::GeoJsonGeometry& archived_warnings_square() {
  static const auto doc = dezova::parse_geojson(
      R"({"type":"Polygon","coordinates":[[[-97.6,35.1],[-97.2,35.1],[-97.2,35.4],[-97.6,35.1]]]})");
  return std::get<dezova::GeoJsonGeometry>(*doc);
}

// Takes a pointer because null properties are a valid input here, and starts each call with an
// empty vector, since the builder writes to a list it is given.
std::vector<dezova::GeoFeature> build(const Value* props,
                                      const dezova::GeoJsonGeometry& g = archived_warnings_square()) {
  std::vector<dezova::GeoFeature> out;
  dezova::build_archived_warning_features(out, g, props);
  return out;
}

TEST(ArchivedWarnings, ATornadoWarningOfTheArchive) {
  const Value props = Object{{"phenomena", "TO"},
                             {"wfo", "OUN"},
                             {"eventid", Value::u64(23)},
                             {"issue", "2024-05-06T23:15:00Z"},
                             {"expire", "2024-05-07T00:00:00Z"},
                             {"significance", "W"}};
  const auto out = build(&props);
  ASSERT_EQ(out.size(), 1u);
  const auto& f = out[0];
  EXPECT_EQ(f.title, "Tornado Warning");
  EXPECT_EQ(f.kind, dezova::FeatureKind::Warning);
  EXPECT_EQ(f.fill, (dezova::Rgba{255, 0, 0, 45}));
  EXPECT_EQ(f.stroke, (dezova::Rgba{255, 0, 0, 235}));
  // The same text is expected again as the description of the alert, so a change of this layout
  // shows in both places.
  EXPECT_EQ(f.detail,
            "Tornado Warning\n\nWFO: OUN\nIssued: 2024-05-06T23:15:00Z\nExpires: 2024-05-07T00:00:00Z\n\nIEM "
            "archive");
  EXPECT_EQ(f.rings, (dezova::Polygon{{{-97.6, 35.1}, {-97.2, 35.1}, {-97.2, 35.4}, {-97.6, 35.1}}}));
  ASSERT_TRUE(f.alert);
  dezova::AlertInfo want;
  // The identifier joins wfo, phenomena, eventid and issue with hyphens; the JSON number 23 is
  // written as plain digits.
  want.id = "OUN-TO-23-2024-05-06T23:15:00Z";
  want.event = want.headline = "Tornado Warning";
  want.area = "OUN";
  want.description = f.detail;
  want.expires = *base::parse_rfc3339_strict("2024-05-07T00:00:00Z");
  want.source = "IEM archive";
  // Compares the alert as a whole, so the fields not set above are expected to keep their
  // defaults.
  EXPECT_EQ(*f.alert, want);
}

TEST(ArchivedWarnings, NamesAndColoursByPhenomenonCode) {
  // Codes match by exact case and length, so "to" and "TOR" get the general name although "TO" is
  // known. MA, EW and DS have names of their own but share the general warning colour.
  const std::tuple<Value, const char*, dezova::Rgba> cases[] = {
      {"SV", "Severe Thunderstorm Warning", {255, 165, 0, 45}},
      {"FF", "Flash Flood Warning", {0, 200, 0, 45}},
      {"SQ", "Snow Squall Warning", {199, 21, 133, 45}},
      {"MA", "Marine Warning", {230, 60, 60, 45}},
      {"EW", "Extreme Wind Warning", {230, 60, 60, 45}},
      {"DS", "Dust Storm Warning", {230, 60, 60, 45}},
      {"to", "Special Weather Warning", {230, 60, 60, 45}},
      {"TOR", "Special Weather Warning", {230, 60, 60, 45}},
      {Value::u64(7), "Special Weather Warning", {230, 60, 60, 45}},
  };
  for (const auto& [code, title, fill] : cases) {
    const Value props = Object{{"phenomena", code}, {"wfo", "OUN"}, {"eventid", "0023"}, {"issue", "i"}};
    const auto out = build(&props);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].title, title) << code.dump();
    EXPECT_EQ(out[0].fill, fill) << code.dump();
    EXPECT_EQ(out[0].kind, dezova::FeatureKind::Warning);
    // The identifier carries the code as sent (nothing for a number) and the event id's leading zeros.
    EXPECT_EQ(out[0].alert->id, "OUN-" + std::string(code.string().value_or("")) + "-0023-i");
    EXPECT_FALSE(out[0].alert->expires);  // no expire member
  }
}

TEST(ArchivedWarnings, MissingPropertiesStillGiveAWarningOfEachPolygon) {
  auto two = dezova::parse_geojson(R"({"type":"MultiPolygon","coordinates":[
      [[[-98,36],[-97,36],[-97,37],[-98,36]]],[[[-96,36],[-95,36],[-95,37],[-96,36]]]]})");
  // Unlike build_alert_features, which adds nothing for null properties, the archive builder still
  // makes one feature for each polygon.
  const auto out = build(nullptr, std::get<dezova::GeoJsonGeometry>(*two));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].title, "Special Weather Warning");
  // Four empty parts joined by three hyphens.
  EXPECT_EQ(out[0].alert->id, "---");
  EXPECT_EQ(out[0].alert, out[1].alert);
  EXPECT_NE(out[0].rings, out[1].rings);

  // A wfo that is no string counts as empty, while an eventid that is no string is written as its
  // JSON text. The parts are "", "", "[1,2]" and "", which gives "--[1,2]-".
  const Value odd = Object{
      {"wfo", Value::u64(12)}, {"eventid", Value::Array{Value::u64(1), Value::u64(2)}}, {"expire", "soon"}};
  const auto o = build(&odd);
  EXPECT_EQ(o.at(0).alert->id, "--[1,2]-");
  EXPECT_FALSE(o.at(0).alert->expires);

  auto point = dezova::parse_geojson(R"({"type":"Point","coordinates":[-97,35]})");
  EXPECT_TRUE(build(nullptr, std::get<dezova::GeoJsonGeometry>(*point)).empty());
}

// Gives each test its own server and client, so the first recorded request belongs to the test
// that reads it. The server must be declared before the client: members are initialised in that
// order, and the client's initialiser asks the server for its address.
class ArchiveFetch : public ::testing::Test {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client{[&] {
    base::HttpClientOptions o;
    // Maps the archive's address to the local server, so the fetch runs with its usual address and
    // needs no test setting of its own.
    o.rewrites = {{std::string(dezova::service::kIem), server.base_url()}};
    return o;
  }()};
  void answer(int status, std::string body) {
    // The handler copies status and body because it runs after this method has returned. Tests
    // that call answer several times rely on the newest handler replacing the earlier one for the
    // same path.
    server.route("GET", "/geojson/sbw.py", [status, body](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/vnd.geo+json"}}, body};
    });
  }
};

TEST_F(ArchiveFetch, FeaturesWithGeometryInDocumentOrder) {
  answer(200, R"({"type":"FeatureCollection","features":[
    {"type":"Feature","id":"1","properties":{"phenomena":"TO","wfo":"OUN","eventid":23,"issue":"2013-05-20T19:40:00Z","expire":"2013-05-20T20:30:00Z"},
     "geometry":{"type":"MultiPolygon","coordinates":[[[[-97.6,35.2],[-97.3,35.2],[-97.3,35.4],[-97.6,35.2]]],[[[-97.2,35.2],[-97.1,35.2],[-97.1,35.3],[-97.2,35.2]]]]}},
    {"type":"Feature","id":"2","properties":{"phenomena":"SV","wfo":"TSA"},"geometry":null},
    {"type":"Feature","id":"3","properties":{"phenomena":"FF","wfo":"FWD","eventid":"0007"},
     "geometry":{"type":"Polygon","coordinates":[[[-97.0,33.0],[-96.8,33.0],[-96.8,33.2],[-97.0,33.0]]]}}]})");
  auto r = dezova::fetch_archived_warnings(client, "2013-05-20T20:00:00Z");
  ASSERT_TRUE(r) << r.error();
  // Feature 1 has two polygons and gives two entries, feature 2 has a null geometry and gives
  // none, and feature 3 gives one.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].title, "Tornado Warning");
  EXPECT_EQ((*r)[1].title, "Tornado Warning");
  EXPECT_EQ((*r)[2].title, "Flash Flood Warning");
  // The zeros of the event id survive, and the absent issue time leaves the closing hyphen.
  EXPECT_EQ((*r)[2].alert->id, "FWD-FF-0007-");
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.query_param("ts"), "2013-05-20T20:00:00Z");
  EXPECT_EQ(req.query_params().size(), 1u);
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST_F(ArchiveFetch, TheTimeTextIsSentUnchangedAndFormEncoded) {
  answer(200, R"({"type":"FeatureCollection","features":[]})");
  // Left unencoded, the ampersand would end ts early and start a second parameter x. Getting the
  // whole text back under ts, with no x, shows that it was encoded.
  auto r = dezova::fetch_archived_warnings(client, "2013-05-20 20:00&x=1");
  ASSERT_TRUE(r) << r.error();
  // A collection without features is a success with an empty list, not an error.
  EXPECT_TRUE(r->empty());
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.query_param("ts"), "2013-05-20 20:00&x=1");
  EXPECT_FALSE(req.query_param("x"));
}

TEST_F(ArchiveFetch, ErrorsOfTheArchive) {
  // The third member is only the start of the expected message, as parser details or an address
  // may follow. The 503 case has an HTML body but reports the status, so the status is judged
  // before the body is parsed. The 404 message names the public address and not the local server,
  // so the redirection does not show in errors.
  const std::tuple<int, std::string, std::string> cases[] = {
      {404, "Not Found",
       "HTTP status client error (404 Not Found) for url (https://mesonet.agron.iastate.edu/geojson/sbw.py)"},
      {503, "<html><body>Service Unavailable</body></html>",
       "HTTP status server error (503 Service Unavailable)"},
      {200, "<html><head><title>Error</title></head><body>backend down</body></html>", "the answer is no GeoJSON document: "},
      {200, R"({"type":"FeatureCollection"})", "the answer is no GeoJSON document: FeatureCollection without \"features\""},
      {200, "[]", "the answer is no GeoJSON document: a GeoJSON document must be a JSON object"},
  };
  for (const auto& [status, body, want] : cases) {
    answer(status, body);
    auto r = dezova::fetch_archived_warnings(client, "2013-05-20T20:00:00Z");
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with(want)) << r.error();
  }
}

TEST_F(ArchiveFetch, ASingleFeatureOrABareGeometry) {
  answer(200, R"({"type":"Feature","properties":{"phenomena":"SV","wfo":"ICT"},
                  "geometry":{"type":"Polygon","coordinates":[[[-97,37],[-96,37],[-96,38],[-97,37]]]}})");
  auto one = dezova::fetch_archived_warnings(client, "t");
  ASSERT_TRUE(one) << one.error();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].title, "Severe Thunderstorm Warning");

  // A bare geometry has no properties, so it gets the same general title as null properties do in
  // the builder.
  answer(200, R"({"type":"Polygon","coordinates":[[[-97,37],[-96,37],[-96,38],[-97,37]]]})");
  auto bare = dezova::fetch_archived_warnings(client, "t");
  ASSERT_TRUE(bare) << bare.error();
  ASSERT_EQ(bare->size(), 1u);
  EXPECT_EQ((*bare)[0].title, "Special Weather Warning");

  // A lone feature with a null geometry is a success with no entries, just as such a feature is
  // passed over inside a collection.
  answer(200, R"({"type":"Feature","properties":{"phenomena":"TO"},"geometry":null})");
  auto none = dezova::fetch_archived_warnings(client, "t");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

}  // namespace
