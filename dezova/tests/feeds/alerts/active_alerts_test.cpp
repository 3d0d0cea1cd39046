/*
 * Drives the fetch of active weather alerts against a local server that stands in for the service.
 * An alert with its own polygon becomes features directly; one without geometry gets the outlines
 * of the zones it names, which come from the zone store, then from files in the cache folder, then
 * from the service. The tests count requests as well as results, since a zone asked twice or a
 * failure kept for good would not show in the features alone. The later tests check the zone
 * address rules, the file names and the parsing of zone documents on their own.
 */
#include "dezova/feeds/alerts/active_alerts.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <fmt/core.h>

#include "base/fs.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

using test_support::geojson_answer;

std::string active_alerts_fixture(const char* name) {
  return test_support::alerts_fixture(name);
}

// Gives each test its own server, cache folder and zone store, so no outline or file carries over
// from one test to the next.
class ActiveAlerts : public ::testing::Test {
 protected:
  // Must stay above the client: members are built in the order of declaration, and options() reads
  // the server's address while the client is being built.
  test_support::FixtureServer server;
  test_support::TempDir cache;
  dezova::ZoneStore store;
  base::HttpClient client{options()};

  base::HttpClientOptions options() {
    base::HttpClientOptions o;
    // Requests for the service's own address go to the local server, so the code under test runs
    // with the real addresses, and its address checks see them.
    o.rewrites = {{std::string(dezova::service::kNwsApi), server.base_url()}};
    // Bounds the wait in the time-out test, whose slow answer takes 2500 ms, a second longer than
    // this.
    o.timeout = std::chrono::milliseconds(1500);
    return o;
  }
  void SetUp() override {
    // Set before the first look-up, so that zone files land in the temporary folder, under zones.
    store.set_cache_folder(cache.path());
    serve("/alerts/active", active_alerts_fixture("active.geojson"));
    test_support::serve_alert_zones(server);
  }
  // Tests call this again for a path that SetUp has already served; the later body then replaces
  // the earlier one.
  void serve(const std::string& path, std::string body) {
    test_support::serve_text(server, path, std::move(body));
  }
  // Targets in the order the server received them, so a comparison checks both which addresses
  // were asked and in what order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  // There is one feature per polygon, so an alert with several polygons repeats its title here.
  std::vector<std::string> titles(const std::vector<dezova::GeoFeature>& fs) const {
    std::vector<std::string> out;
    for (const auto& f : fs) out.push_back(f.title);
    return out;
  }
};

TEST_F(ActiveAlerts, PolygonAlertsThenZoneAlertsWithTheirOutlines) {
  auto r = dezova::fetch_nws_active_alerts(client, {}, store);
  ASSERT_TRUE(r) << r.error();
  // Tornado warning (1 polygon), severe thunderstorm (2), the watch over three
  // zones (2 + 1 + 1 polygons), the statement over the one allowed zone (2).
  EXPECT_EQ(titles(*r), (std::vector<std::string>{"Tornado Warning", "Severe Thunderstorm Warning",
                                                  "Severe Thunderstorm Warning", "Tornado Watch",
                                                  "Tornado Watch", "Tornado Watch", "Tornado Watch",
                                                  "Special Weather Statement", "Special Weather Statement"}));
  // Each zone once, in order; the foreign and file addresses are never asked for.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/alerts/active", "/zones/forecast/OKZ025",
                                               "/zones/fire/OKZ025", "/zones/forecast/OKZ026"}));
  // The zone requests must carry the same headers as the request for the alerts.
  for (const auto& req : server.requests()) {
    EXPECT_EQ(req.header("accept"), "application/geo+json");
    EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  }

  const auto& tor = (*r)[0];
  EXPECT_EQ(tor.fill, (dezova::Rgba{255, 0, 0, 45}));
  EXPECT_EQ(tor.alert->max_hail_in, 2.75f);
  EXPECT_EQ(tor.alert->damage_threat, "CATASTROPHIC");
  EXPECT_EQ(tor.alert->vtec, "/O.NEW.KOUN.TO.W.0042.240507T0232Z-240507T0315Z/");
  EXPECT_EQ(base::format_rfc3339_precise(*tor.alert->expires), "2024-05-07T03:15:00Z");
  EXPECT_EQ(tor.alert->motion->points, (std::vector<dezova::GeoPoint>{{-97.43, 35.22}}));
  EXPECT_EQ(dezova::alert_escalation_level(*tor.alert), 3);
  const auto& svr = (*r)[1];
  EXPECT_FALSE(svr.alert->max_hail_in);  // "1.75 IN" is not a number
  EXPECT_EQ(svr.alert->max_wind, "70 MPH");
  EXPECT_EQ(dezova::alert_escalation_level(*svr.alert), 1);
  // Both polygons of the storm warning carry the same alert details.
  EXPECT_EQ((*r)[1].alert, (*r)[2].alert);

  // A forecast zone and a fire zone with one id keep their own outlines.
  EXPECT_EQ((*r)[3].rings[0][0], (dezova::GeoPoint{-97.68, 35.72}));
  // Features 3 and 4 are the two polygons of forecast zone OKZ025, 5 is fire zone OKZ025 and 6 is
  // OKZ026; their first vertices tell them apart. If the store went by the bare id, 5 would repeat
  // the forecast outline.
  EXPECT_EQ((*r)[4].rings[0][0], (dezova::GeoPoint{-97.10, 35.80}));
  EXPECT_EQ((*r)[5].rings[0][0], (dezova::GeoPoint{-97.70, 35.70}));
  EXPECT_EQ((*r)[6].rings[0][0], (dezova::GeoPoint{-97.14, 35.72}));
  EXPECT_EQ((*r)[3].kind, dezova::FeatureKind::Watch);
  EXPECT_EQ((*r)[3].fill, (dezova::Rgba{255, 255, 0, 45}));
  EXPECT_FALSE((*r)[7].alert->expires);
  // The statement names the zone that the watch has already looked up, so it gets the same outline
  // without another request, as the list of paths above shows.
  EXPECT_EQ((*r)[7].rings, (*r)[3].rings);

  // The zone files hold the documents as sent, one per type and id.
  const auto zones = cache.path() / "zones";
  // The empty fallback turns a missing file into a failed comparison, with no access to an absent
  // value.
  EXPECT_EQ(base::read_build_tree_file(zones / "forecast-OKZ025.json").value_or(""),
            active_alerts_fixture("zone-okz025.json"));
  EXPECT_EQ(base::read_build_tree_file(zones / "fire-OKZ025.json").value_or(""),
            active_alerts_fixture("zone-fire-okz025.json"));
  EXPECT_EQ(base::read_build_tree_file(zones / "forecast-OKZ026.json").value_or(""),
            active_alerts_fixture("zone-okz026.json"));

  // The next fetch asks the store; a new process (new store) reads the files.
  server.clear_requests();
  // The requests were cleared just before, so the last check sees only what the two following
  // fetches ask.
  auto again = dezova::fetch_nws_active_alerts(client, {}, store);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *r);
  dezova::ZoneStore next_run;
  next_run.set_cache_folder(cache.path());
  auto from_files = dezova::fetch_nws_active_alerts(client, {}, next_run);
  ASSERT_TRUE(from_files);
  EXPECT_EQ(*from_files, *r);
  // The alert document is asked for on each fetch, as alerts change; the zones are not asked for
  // again by either fetch.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/alerts/active", "/alerts/active"}));
}

TEST_F(ActiveAlerts, FailedZoneLookUpsAreAskedAgainByALaterFetch) {
  // Atomic because the test changes these flags on its own thread while the server answers the
  // waiting client on another.
  std::atomic<int> status{503};
  std::atomic<bool> html{false};
  server.route("GET", "/zones/forecast/OKZ025", [&](const FixtureRequest&) {
    // A page sent with status 200 is the harder case: only its content shows that it is no zone
    // document.
    if (html)
      return FixtureResponse{
          200, {{"Content-Type", "text/html"}}, "<html><body>Upstream error</body></html>"};
    if (status != 200)
      return FixtureResponse{status,
                             {{"Content-Type", "application/problem+json"}},
                             R"({"type":"https://api.weather.gov/problems/Unexpected","status":503})"};
    return geojson_answer(active_alerts_fixture("zone-okz025.json"));
  });
  // 0 is no status but picks the HTML page sent with status 200.
  for (int failing : {503, 429, 404, 0}) {
    status = failing == 0 ? 200 : failing;
    html = failing == 0;
    server.clear_requests();
    auto r = dezova::fetch_nws_active_alerts(client, {}, store);
    ASSERT_TRUE(r) << r.error();
    // Both alerts name the zone; it is asked once per fetch, and neither gets its outline.
    const auto asked = paths();
    // Within one fetch a failed zone is remembered, or the statement would ask again right after
    // the watch. The next round asks anew, so that memory ends with the fetch.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/zones/forecast/OKZ025"), 1) << failing;
    // The full result has 9 features; without OKZ025 the watch and the statement lose two polygons
    // each, which leaves 5.
    EXPECT_EQ(titles(*r).size(), 5u) << failing;  // 1 + 2 + fire zone + OKZ026
    // A file written for a failed answer would be read by later runs and keep the outline missing
    // after the service has recovered.
    EXPECT_FALSE(std::filesystem::exists(cache.path() / "zones" / "forecast-OKZ025.json")) << failing;
  }
  status = 200;
  html = false;
  auto healed = dezova::fetch_nws_active_alerts(client, {}, store);
  ASSERT_TRUE(healed);
  // All 9 features are back with the same store, so none of the four failures was kept in it.
  EXPECT_EQ(healed->size(), 9u);
  EXPECT_TRUE(std::filesystem::exists(cache.path() / "zones" / "forecast-OKZ025.json"));
}

// Alerts a and b name four zones between them and the budget is 2. The first two look-ups of a use
// it up, so its fire zone and the only zone of b are left over, which makes the 2 in the warning.
// Alert c has a geometry, if only a point, and is not treated as a zone alert.
TEST_F(ActiveAlerts, ASpentBudgetStopsEveryLaterZoneAndIsLogged) {
  const std::string doc = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":null,"properties":{"id":"a","event":"Flood Watch","affectedZones":[
      "https://api.weather.gov/zones/forecast/OKZ025","https://api.weather.gov/zones/forecast/OKZ026",
      "https://api.weather.gov/zones/fire/OKZ025"]}},
    {"type":"Feature","geometry":null,"properties":{"id":"b","event":"Flood Watch","affectedZones":[
      "https://api.weather.gov/zones/forecast/OKZ026"]}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[-97,35]},"properties":{"id":"c","event":"Flood Watch",
      "affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}}]})";
  // The caller owns the state and the output list, so that several passes can share them: the
  // state remembers the alerts already handled, and features are appended to the list.
  dezova::ZonePassState state;
  std::vector<dezova::GeoFeature> out;
  test_support::LogCapture log("warn");
  dezova::expand_zone_alerts(client, doc, 2, state, out, store);
  // The outline of OKZ026 appears once although b names it too and it has just been fetched: after
  // the budget is spent, even a known zone is not drawn.
  EXPECT_EQ(out.size(), 3u);  // OKZ025 (two polygons) and OKZ026
  // Alert b counts as seen although it gave no feature.
  EXPECT_EQ(state.seen_alerts, (std::unordered_set<std::string>{"a", "b"}));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/zones/forecast/OKZ025", "/zones/forecast/OKZ026"}));
  // One warning sums up the whole pass instead of one for each zone left over.
  EXPECT_EQ(log.count("zone look-up budget of 2 spent; 2 zones left without outline"), 1u);

  // Not an object with a "features" array: nothing.
  for (const char* text : {"[]", "<html></html>", R"({"features":{}})", ""}) {
    // The list still holds the 3 features from above, so an unusable document must neither add to
    // it nor clear it.
    dezova::expand_zone_alerts(client, text, 5, state, out, store);
    EXPECT_EQ(out.size(), 3u) << text;
  }
}

// The fetch's nationwide pass walks the document it read as GeoJSON; it makes
// the features a pass over the text makes, alert for alert.
TEST_F(ActiveAlerts, TheNationwidePassMakesWhatAPassOverTheTextMakes) {
  // Each entry covers one rule: p comes with a polygon and again without one, z comes twice and
  // has a number among its zones, n has no event, one entry has null properties, c has only a
  // point, and w is a plain zone alert.
  const std::string doc = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[-97,35],[-96,35],[-96,36],[-97,35]]]},
     "properties":{"id":"p","event":"Tornado Warning","affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}},
    {"type":"Feature","geometry":null,"properties":{"id":"p","event":"Tornado Warning",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ025"]}},
    {"type":"Feature","geometry":null,"properties":{"id":"z","event":"Flood Watch",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ025",7,"https://api.weather.gov/zones/fire/OKZ025"]}},
    {"type":"Feature","properties":{"id":"z","event":"Flood Watch",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}},
    {"type":"Feature","geometry":null,"properties":{"id":"n","affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}},
    {"type":"Feature","geometry":null,"properties":null},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[-97,35]},"properties":{"id":"c","event":"Flood Watch",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}},
    {"type":"Feature","geometry":null,"properties":{"id":"w","event":"Wind Advisory",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}}]})";
  serve("/alerts/active", doc);
  const auto fetched = dezova::fetch_nws_active_alerts(client, {}, store);
  ASSERT_TRUE(fetched) << fetched.error();

  // Rebuilds the expected list in the two steps of the fetch: first the alerts with a geometry of
  // their own, then the zone alerts from the text.
  std::vector<dezova::GeoFeature> want;
  dezova::ZonePassState state;
  const auto geojson = dezova::parse_geojson(doc);
  ASSERT_TRUE(geojson) << geojson.error();
  for (const auto& f : std::get<dezova::GeoJsonFeatureCollection>(*geojson).features)
    if (f.geometry) dezova::build_alert_features(want, *f.geometry, &f.properties);
  // Marks the alert that has already been drawn from its polygon. Without this the text pass would
  // take its twin without geometry as new and add the two polygons of OKZ025.
  state.seen_alerts.insert("p");
  dezova::expand_zone_alerts(client, doc, dezova::kNationwideZoneBudget, state, want, store);

  // The warning's own polygon (its zone-only twin is passed over), the watch
  // once over its two zones (2 + 1 polygons), the advisory over OKZ026.
  EXPECT_EQ(titles(*fetched), (std::vector<std::string>{"Tornado Warning", "Flood Watch", "Flood Watch",
                                                        "Flood Watch", "Wind Advisory"}));
  // Stops the test on a difference in size, because the loop below indexes both lists.
  ASSERT_EQ(fetched->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*fetched)[i].rings, want[i].rings) << i;
    EXPECT_EQ((*fetched)[i].alert, want[i].alert) << i;
  }
}

TEST_F(ActiveAlerts, PointsAskTheirOwnDocumentsAtMostEight) {
  std::vector<dezova::AlertPoint> points;
  // Nine points from 35.0 to 35.8, one more than the limit of eight. The request writes four
  // decimals, so rounding errors in the sum do not reach the address.
  for (int i = 0; i < 9; ++i) points.emplace_back(35.0 + i * 0.1, -97.5);
  const std::string watch_only = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":null,"properties":{"id":"urn:oid:2.49.0.1.840.0.9a31.001.1","event":"Tornado Watch",
     "affectedZones":["https://api.weather.gov/zones/forecast/OKZ026"]}}]})";
  server.route("GET", "/alerts/active", [&](const FixtureRequest& req) {
    const auto point = req.query_param("point");
    // A request without a point is the nationwide one and gets the full document.
    if (!point) return geojson_answer(active_alerts_fixture("active.geojson"));
    if (*point == "35.0000,-97.5000") {
      auto slow = geojson_answer(watch_only);
      slow.delay = std::chrono::milliseconds(2500);  // beyond the client's time-out
      return slow;
    }
    // The third point answers in time with status 200, but with a page that is no alert document.
    if (*point == "35.2000,-97.5000")
      return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>busy</html>"};
    return geojson_answer(watch_only);
  });
  test_support::LogCapture log("warn");
  auto r = dezova::fetch_nws_active_alerts(client, points, store);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> scoped;
  for (const auto& req : server.requests())
    if (auto p = req.query_param("point")) scoped.push_back(*p);
  EXPECT_EQ(scoped, (std::vector<std::string>{"35.0000,-97.5000", "35.1000,-97.5000", "35.2000,-97.5000",
                                              "35.3000,-97.5000", "35.4000,-97.5000", "35.5000,-97.5000",
                                              "35.6000,-97.5000", "35.7000,-97.5000"}));
  // The first point fell back to the nationwide pass, which expanded the watch
  // and the statement; the later points' watch was already seen.
  EXPECT_EQ(log.count("scoped alert fetch failed ("), 1u);
  EXPECT_EQ(log.count("); using nationwide zone pass"), 1u);
  // As many features as a fetch without points gives: the scoped documents repeat a watch that is
  // already drawn, and an alert is drawn once per fetch.
  EXPECT_EQ(r->size(), 9u);
}

TEST_F(ActiveAlerts, TheNationwideDocumentMustBeGeoJson) {
  // The second body is valid JSON, but its type is no GeoJSON type, so parsing as JSON alone is
  // not enough.
  for (const char* body : {"<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>",
                           R"({"type":"https://api.weather.gov/problems/RateLimit","status":429})"}) {
    serve("/alerts/active", body);
    auto r = dezova::fetch_nws_active_alerts(client, {}, store);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("the answer is no GeoJSON document: ")) << r.error();
  }
  // A bare polygon is valid GeoJSON without any alert in it, so the result is an empty list and
  // not an error.
  serve("/alerts/active", R"({"type":"Polygon","coordinates":[[[-97,35],[-96,35],[-96,36],[-97,35]]]})");
  auto bare = dezova::fetch_nws_active_alerts(client, {}, store);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->empty());

  base::HttpClientOptions refused;
  // Nothing is expected to listen on port 1, so the connection itself fails. That error must read
  // differently from an answer that could not be parsed.
  refused.rewrites = {{std::string(dezova::service::kNwsApi), "http://127.0.0.1:1"}};
  auto down = dezova::fetch_nws_active_alerts(base::HttpClient(refused), {}, store);
  ASSERT_FALSE(down);
  EXPECT_FALSE(down.error().starts_with("the answer is no GeoJSON document"));
}

// An error status is reported as the service's status, with or without an
// error page under it, never as a document that did not parse.
TEST_F(ActiveAlerts, AnErrorStatusIsReportedAsTheStatus) {
  struct Case {
    int status;
    const char* type;
    const char* body;
    const char* shown;
  } cases[] = {
      {500, "application/problem+json",
       R"({"type":"https://api.weather.gov/problems/UnexpectedProblem","title":"Unexpected Problem","status":500})",
       "HTTP status server error (500 Internal Server Error) for url "
       "(https://api.weather.gov/alerts/active)"},
      {503, "text/html", "<!DOCTYPE html><html><body><h1>503 Service Unavailable</h1></body></html>",
       "HTTP status server error (503 Service Unavailable) for url (https://api.weather.gov/alerts/active)"},
      {429, "application/problem+json",
       R"({"type":"https://api.weather.gov/problems/RateLimit","status":429})",
       "HTTP status client error (429 Too Many Requests) for url (https://api.weather.gov/alerts/active)"},
  };
  // The expected texts name the service's public address, although the local server gave the
  // answer: the rewrite must not show in messages. A 4xx status reads as a client error and a 5xx
  // status as a server error.
  for (const auto& c : cases) {
    // The case is captured by value, so the handler has its own copy and does not depend on the
    // loop variable.
    server.route("GET", "/alerts/active", [c](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{c.status, {{"Content-Type", c.type}}, c.body};
    });
    auto r = dezova::fetch_nws_active_alerts(client, {}, store);
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error(), c.shown);
  }
}

// The allow-list holds for every hop: a zone that redirects off the service
// is not followed.
TEST_F(ActiveAlerts, AZoneRedirectOffTheServiceIsNotFollowed) {
  test_support::FixtureServer elsewhere;
  // Answers every path with a usable polygon, so if the redirect were followed, the look-up would
  // succeed and the test would notice.
  elsewhere.route_prefix("GET", "/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200,
        {{"Content-Type", "application/geo+json"}},
        R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[-97,35],[-96,35],[-96,36],[-97,35]]]}})"};
  });
  server.route("GET", "/zones/forecast/KSZ001", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        302, {{"Location", elsewhere.base_url() + "/zones/forecast/KSZ001"}}, ""};
  });
  EXPECT_FALSE(dezova::lookup_zone_polygons(client, "https://api.weather.gov/zones/forecast/KSZ001", store));
  // The other host must not even be contacted; dropping its answer afterwards would not be enough.
  EXPECT_EQ(elsewhere.request_count(), 0u);
  // A redirect within the service is followed.
  server.route("GET", "/zones/forecast/KSZ002", [&](const test_support::FixtureRequest&) {
    // A relative location stays on the service, so the look-up goes on to OKZ025 and returns its
    // outline.
    return test_support::FixtureResponse{301, {{"Location", "/zones/forecast/OKZ025"}}, ""};
  });
  EXPECT_TRUE(dezova::lookup_zone_polygons(client, "https://api.weather.gov/zones/forecast/KSZ002", store));
}

// The host has to match as a whole, in either case and on the default port. A longer name that
// merely begins with the service's is another host, and text before an @ is user information and
// not the host; an address with such a part is refused even when the host after it is right.
TEST(ZoneAddresses, OnlyTheServiceItselfIsAsked) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.weather.gov/zones/forecast/OKZ025", true},
      {"http://api.weather.gov/zones/forecast/OKZ025", true},
      {"https://API.weather.gov:443/zones/county/OKC027", true},
      {"https://evil.example/zones/forecast/OKZ025", false},
      {"https://api.weather.gov.evil.example/zones/forecast/OKZ025", false},
      {"https://api.weather.gov@evil.example/zones/forecast/OKZ025", false},
      {"https://user@api.weather.gov/zones/forecast/OKZ025", false},
      {"https://api.weather.gov:8443/zones/forecast/OKZ025", false},
      {"ftp://api.weather.gov/zones/forecast/OKZ025", false},
      {"file:///etc/passwd", false},
      {"OKZ025", false},
      {"", false},
  };
  for (const auto& [address, allowed] : cases)
    EXPECT_EQ(dezova::zone_address_allowed(address), allowed) << address;
}

// The name joins the last two path segments, here type and id. Characters other than letters and
// digits are dropped and a query is cut off, so OK_Z.025?x=1 becomes OKZ025. If nothing is left of
// the id there is no name, and with a single segment the type is left out.
TEST(ZoneAddresses, FileNamesCarryTheZoneTypeAndId) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://api.weather.gov/zones/forecast/OKZ025", "forecast-OKZ025.json"},
      {"https://api.weather.gov/zones/fire/OKZ025", "fire-OKZ025.json"},
      {"https://api.weather.gov/zones/county/OKC027/", "county-OKC027.json"},
      {"https://api.weather.gov/zones/forecast/OK_Z.025?x=1", "forecast-OKZ025.json"},
      {"https://api.weather.gov/zones/forecast/-_-/", std::nullopt},
      {"https://api.weather.gov/OKZ025", "OKZ025.json"},
      {"https://api.weather.gov/", std::nullopt},
  };
  for (const auto& [address, name] : cases) EXPECT_EQ(dezova::zone_file_name(address), name) << address;
}

TEST_F(ActiveAlerts, AZoneWithoutFileNameIsStillFetchedAndKept) {
  serve("/zones/forecast/---", active_alerts_fixture("zone-okz026.json"));
  const std::string address = "https://api.weather.gov/zones/forecast/---";
  auto first = dezova::lookup_zone_polygons(client, address, store);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 1u);
  // Without a file name nothing is written, and even the zones folder is not created.
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "zones"));
  EXPECT_EQ(dezova::lookup_zone_polygons(client, address, store), first);
  // The second look-up was answered from the store, the only place that holds this zone.
  EXPECT_EQ(server.request_count(), 1u);

  // A zone file from an earlier run is used without a request; an unreadable one is fetched again.
  std::filesystem::create_directories(cache.path() / "zones");
  // The file for OKZ026 is given the outline of the fire zone on purpose, so the first vertex
  // shows whether the file or the server was used.
  ASSERT_TRUE(base::write_file_atomic(cache.path() / "zones" / "forecast-OKZ026.json",
                                      active_alerts_fixture("zone-fire-okz025.json")));
  auto cached = dezova::lookup_zone_polygons(client, "https://api.weather.gov/zones/forecast/OKZ026", store);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->at(0).at(0).at(0), (dezova::GeoPoint{-97.70, 35.70}));
  EXPECT_EQ(server.request_count(), 1u);
  // Cut off in the middle of the JSON, like a damaged file: it has to count as absent, and the
  // fetched document has to replace it.
  ASSERT_TRUE(base::write_file_atomic(cache.path() / "zones" / "fire-OKZ025.json", "{\"type\":"));
  auto refetched = dezova::lookup_zone_polygons(client, "https://api.weather.gov/zones/fire/OKZ025", store);
  ASSERT_TRUE(refetched);
  // One request for the zone without a file name and one for this fire zone; the zone read from
  // its file added none.
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_EQ(base::read_build_tree_file(cache.path() / "zones" / "fire-OKZ025.json").value_or(""),
            active_alerts_fixture("zone-fire-okz025.json"));
}

TEST(ZoneDocuments, PolygonsOfEveryShapeOfDocument) {
  auto fc = dezova::parse_zone_document(R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[1,2],[3,4],[5,6],[1,2]]]},"properties":{}},
    {"type":"Feature","geometry":null,"properties":{}},
    {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[7,8],[9,10],[11,12],[7,8]]],[[[0,0],[1,0],[1,1],[0,0]]]]},"properties":{}},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{}}]})");
  ASSERT_TRUE(fc) << fc.error();
  // One polygon from the first feature and two from the multipolygon; the null geometry and the
  // point add nothing and are no error.
  ASSERT_EQ(fc->size(), 3u);
  // The indexes run polygon, ring, point: this is the first part of the multipolygon, so the
  // polygons keep the order of the document.
  EXPECT_EQ((*fc)[1][0][0], (dezova::GeoPoint{7, 8}));
  auto bare = dezova::parse_zone_document(R"({"type":"Polygon","coordinates":[[[1,2],[3,4],[5,6],[1,2]]]})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->size(), 1u);
  // Text that is no document is an error and not an empty list, so that a failed look-up can be
  // told from a zone without polygons.
  EXPECT_FALSE(dezova::parse_zone_document("<html>"));
}

}  // namespace
