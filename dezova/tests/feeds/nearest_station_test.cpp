// The nearest National Weather Service station with a recent report, against
// a loopback server answering in the API's GeoJSON form.

#include "dezova/feeds/observations/nearest_station.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;
using namespace std::chrono_literals;

// Production host as the client sees it. Fixture replies link to it too, so a followed link takes
// the same rewrite to the loopback server as the first request.
const char* kApi = "https://api.weather.gov";

// Doubled braces are fmt's escape for literal ones; the single {} takes the link. It is inserted
// unescaped, so it must hold nothing that JSON would need escaped.
std::string point_reply(const std::string& stations_url) {
  return fmt::format(R"({{"@context":["https://geojson.org/geojson-ld/geojson-context.jsonld"],
 "id":"https://api.weather.gov/points/35.3331,-97.2778","type":"Feature",
 "geometry":{{"type":"Point","coordinates":[-97.2778,35.3331]}},
 "properties":{{"gridId":"OUN","gridX":44,"gridY":36,"observationStations":"{}",
   "relativeLocation":{{"type":"Feature","properties":{{"city":"Norman","state":"OK"}}}}}}}})",
                     stations_url);
}

// An empty name leaves the member out altogether instead of sending "name":"". The optional piece
// brings its own leading comma, so the JSON stays valid either way.
std::string station_feature(const std::string& id, const std::string& name) {
  const std::string name_member = name.empty() ? "" : fmt::format(R"(,"name":"{}")", name);
  return fmt::format(R"({{"id":"https://api.weather.gov/stations/{0}","type":"Feature",
 "geometry":{{"type":"Point","coordinates":[-97.47,35.24]}},
 "properties":{{"@id":"https://api.weather.gov/stations/{0}","stationIdentifier":"{0}"{1},"timeZone":"America/Chicago"}}}})",
                     id, name_member);
}

// The temperature is pasted in as raw JSON, so a caller can pass any value object. Its braces are
// single because fmt does not scan arguments for placeholders.
std::string observation(
    const std::string& timestamp,
    const std::string& temperature = R"({"unitCode":"wmoUnit:degC","value":21.7,"qualityControl":"V"})") {
  // The j delimiter is needed: the unit "degree_(angle)" is followed by a quote, and that pair of
  // characters would end a plain raw string.
  return fmt::format(R"j({{"id":"https://api.weather.gov/stations/KOUN/observations/{0}","type":"Feature",
 "properties":{{"timestamp":"{0}","textDescription":"Clear",
  "temperature":{1},
  "dewpoint":{{"unitCode":"wmoUnit:degC","value":10,"qualityControl":"V"}},
  "windDirection":{{"unitCode":"wmoUnit:degree_(angle)","value":180,"qualityControl":"V"}},
  "windSpeed":{{"unitCode":"wmoUnit:km_h-1","value":18.36,"qualityControl":"V"}},
  "windGust":{{"unitCode":"wmoUnit:km_h-1","value":null,"qualityControl":"Z"}},
  "barometricPressure":{{"unitCode":"wmoUnit:Pa","value":101320,"qualityControl":"V"}},
  "seaLevelPressure":{{"unitCode":"wmoUnit:Pa","value":101390,"qualityControl":"V"}},
  "relativeHumidity":{{"unitCode":"wmoUnit:percent","value":47.9,"qualityControl":"V"}}}}}})j",
                     timestamp, temperature);
}

// An empty list gives a valid collection with an empty features array, which is how a station
// without reports is played.
std::string collection(const std::vector<std::string>& features) {
  std::string out = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) out += (i ? "," : "") + features[i];
  return out + "]}";
}

class NearestStation : public ::testing::Test {
 protected:
  // Declared before the client, whose initializer calls base_url(); members are built in
  // declaration order.
  test_support::FixtureServer server;
  // Fixed at 18:00Z, so a report's age depends on its timestamp alone: 17:30Z is half an hour old.
  base::VirtualClock clock{*base::parse_rfc3339("2026-12-15T18:00:00Z")};
  base::HttpClient client{[&] {
    base::HttpClientOptions o;
    o.rewrites = {{kApi, server.base_url()}};
    return o;
  }()};

  // The handler holds copies of body and status, since it runs after this call has returned. Paths
  // are given without the query, though the requests carry ?limit=72. Tests call this again for
  // the same path and count on the newest answer replacing the earlier one.
  void answer(const std::string& path, std::string body, int status = 200) {
    server.route("GET", path, [body, status](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/geo+json"}}, body};
    });
  }
  // The order of the features is the order in which the stations are tried.
  void stations(const std::vector<std::string>& features) {
    answer("/points/35.3331,-97.2778", point_reply("https://api.weather.gov/gridpoints/OUN/44,36/stations"));
    answer("/gridpoints/OUN/44,36/stations", collection(features));
  }
  // Five decimals on purpose: the request must round them to 35.3331,-97.2778, the only point path
  // that has a route.
  auto fetch() { return dezova::fetch_nearest_station_observation(client, 35.33305, -97.27778, clock); }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
};

// The feature without an identifier is passed over without a request. KOKC and KPWA get no route,
// and their absence from the recorded paths shows that the walk stopped at KTIK.
TEST_F(NearestStation, TheFirstFreshStationWinsAfterOneThatFailed) {
  stations({R"({"type":"Feature","properties":{"name":"no identifier"}})", station_feature("KOUN", "Norman"),
            station_feature("KTIK", "Tinker"), station_feature("KOKC", "Oklahoma City"),
            station_feature("KPWA", "Wiley Post")});
  // An error status moves the walk on to the next station, whatever the body holds.
  answer("/stations/KOUN/observations", "<html><body>Internal Server Error</body></html>", 500);
  answer("/stations/KTIK/observations",
         collection({observation("2026-12-15T17:30:00+00:00"), observation("2026-12-15T16:30:00+00:00")}));
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->station_id, "KTIK");
  EXPECT_EQ(r->name, "Tinker");
  ASSERT_EQ(r->observations.size(), 2u);
  const auto& o = r->observations[0];
  EXPECT_EQ(o.timestamp, *base::parse_rfc3339("2026-12-15T17:30:00Z"));
  // Exact equality works because both sides are rounded to float; the double 21.7 would differ
  // from 21.7f.
  EXPECT_EQ(o.temperature, 21.7f);
  EXPECT_EQ(o.dewpoint, 10.0f);  // an integer value
  // Kept in km/h as sent; in m/s it would be 5.1.
  EXPECT_EQ(o.wind_speed, 18.36f);
  EXPECT_FALSE(o.wind_gust);  // null
  EXPECT_EQ(o.barometric_pressure, 101320.0f);
  EXPECT_EQ(o.sea_level_pressure, 101390.0f);
  EXPECT_EQ(o.relative_humidity, 47.9f);
  EXPECT_EQ(o.wind_direction, 180.0f);
  // The point with four decimals; the fresh second station ends the walk.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/points/35.3331,-97.2778", "/gridpoints/OUN/44,36/stations",
                                               "/stations/KOUN/observations?limit=72",
                                               "/stations/KTIK/observations?limit=72"}));
  for (const auto& req : server.requests()) {
    EXPECT_EQ(req.header("accept"), "application/geo+json");
    EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  }
}

// Every report here is at least three hours old at the fixture's 18:00Z, and none ends the walk
// early. All stations are compared, and a stale result still counts as success.
TEST_F(NearestStation, StaleStationsFallBackToTheLatest) {
  const struct {
    const char* first;
    const char* second;
    const char* third;
    const char* expected;
  } cases[] = {
      {"2026-12-15T15:00:00Z", "2026-12-15T13:00:00Z", "2026-12-15T14:00:00Z", "KOUN"},  // 3, 5, 4 hours old
      {"2026-12-15T13:00:00Z", "2026-12-15T15:00:00Z", "2026-12-15T15:00:00Z", "KTIK"},  // equal: the earlier
      {"", "2026-12-15T13:00:00Z", "2026-12-15T12:00:00Z", "KTIK"},  // empty features first
  };
  stations({station_feature("KOUN", "Norman"), station_feature("KTIK", ""), station_feature("KOKC", "OKC")});
  for (const auto& c : cases) {
    auto obs = [](const char* t) { return *t ? collection({observation(t)}) : collection({}); };
    answer("/stations/KOUN/observations", obs(c.first));
    answer("/stations/KTIK/observations", obs(c.second));
    answer("/stations/KOKC/observations", obs(c.third));
    auto r = fetch();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->station_id, c.expected) << c.first;
    if (r->station_id == "KTIK") {
      EXPECT_EQ(r->name, "");  // a station without a name
    }
  }
}

// The steps share one server and build on each other: a route set earlier stays until it is
// replaced, so their order matters.
TEST_F(NearestStation, Failures) {
  // Every station fails: the last error.
  stations(
      {station_feature("KOUN", "Norman"), station_feature("KTIK", "Tinker"), station_feature("KOKC", "OKC")});
  answer("/stations/KOUN/observations", "{}", 500);
  answer("/stations/KTIK/observations", "{}", 502);
  answer("/stations/KOKC/observations", "{}", 404);
  auto r = fetch();
  ASSERT_FALSE(r);
  // KOKC is asked last, so its 404 is reported and not the 500 or 502 before it.
  EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();

  // An observation body that is not JSON ends the walk though a later station would answer.
  answer("/stations/KOUN/observations", "<html>maintenance</html>");
  answer("/stations/KTIK/observations", collection({observation("2026-12-15T17:30:00Z")}));
  r = fetch();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not valid JSON: expected value at line 1 column 1");

  // No station carries an identifier; no features at all.
  answer("/gridpoints/OUN/44,36/stations", collection({R"({"type":"Feature","properties":{}})"}));
  r = fetch();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no nearby station");
  // A missing features member gives the same error as a list without usable stations.
  answer("/gridpoints/OUN/44,36/stations", R"({"type":"FeatureCollection"})");
  EXPECT_EQ(fetch().error(), "no nearby station");

  // Without observationStations there is no list to request, hence a different error.
  answer("/points/35.3331,-97.2778", R"({"type":"Feature","properties":{"gridId":"OUN"}})");
  EXPECT_EQ(fetch().error(), "no observation stations for this point");
}

TEST_F(NearestStation, AStationListElsewhereIsNotFollowed) {
  // The point's reply names the list; only the service's own https host is followed.
  for (const char* link : {"http://api.weather.gov/gridpoints/OUN/44,36/stations",
                           "https://api.weather.gov.example.net/stations",
                           "https://api.weather.gov@127.0.0.1/stations", "file:///etc/passwd"}) {
    // Without this the count below would include the lookups of earlier links.
    server.clear_requests();
    answer("/points/35.3331,-97.2778", point_reply(link));
    auto r = fetch();
    ASSERT_FALSE(r) << link;
    EXPECT_TRUE(r.error().starts_with("the point's station list is not on https://api.weather.gov: "))
        << r.error();
    // Just the point lookup: the link is refused before anything is sent to it.
    EXPECT_EQ(server.request_count(), 1u) << link;
  }
}

}  // namespace
