// Every layer kind of the dispatcher run end to end against the feed tests'
// fixture documents, served by one loopback server that plays all the
// services: the payload each kind gives, the requests and time windows it
// makes, and what each failure turns into.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/hazard_services.hpp"
#include "dezova/feeds/models/nohrsc.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/observations/buoys.hpp"
#include "dezova/feeds/observations/efield.hpp"
#include "dezova/feeds/observations/stations.hpp"
#include "dezova/feeds/river/river.hpp"
#include "dezova/tests/feeds/hazards/hazard_server.hpp"
#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"
#include "test-support/data.hpp"
#include "test-support/fixture_files.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using gustline::LayerPayload;
using gustline::LayerRequest;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
namespace pl = gustline::layer_payload;
namespace rq = gustline::layer_request;

// Names are relative to the feed tests' own fixture directory, while shared_doc() below leaves the
// lookup to fixture_text(). A document moved between the two places needs the other helper at each
// use.
std::string feed_doc(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/" + name);
}
std::string shared_doc(const std::string& name) { return test_support::fixture_text(name); }

template <class T>
std::size_t payload_index() {
  // Builds a default T inside the variant and asks for its position, so the expected index follows
  // the variant when its alternatives are reordered. T must be default constructible and name one
  // alternative without ambiguity.
  return LayerPayload{T{}}.index();
}

// There is no fallback for text that fails to parse, so callers must pass a full RFC 3339 time
// with its offset, such as the trailing Z used for the fixture's clock.
base::SysTime layer_dispatch_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}

// One server for every web service. A request is answered by the document
// of its exact path, else of the longest registered prefix; anything else is
// a 404 page.
class LayerDispatch : public ::testing::Test {
 protected:
  test_support::FixtureServer web;
  // The initializer calls options(), which reads web.base_url(), so web has to stay declared above
  // client: members are constructed in declaration order.
  base::HttpClient client{options()};
  // Tests move this clock with advance(), which lets the buoy test cross a ten minute limit
  // without waiting.
  base::VirtualClock clock{layer_dispatch_at("2024-05-20T14:35:00Z")};

  void SetUp() override {
    // The one handler looks the path up in docs_ at request time, so documents can be added or
    // replaced after the server is running. It takes the same lock as serve().
    web.route_prefix("GET", "/", [this](const FixtureRequest& r) {
      std::lock_guard lock(mutex_);
      // Points into docs_, so the response has to be copied while the lock is held. The return
      // below does that, because the result is built before the lock guard is destroyed.
      const FixtureResponse* best = nullptr;
      std::size_t best_length = 0;
      for (const auto& [path, response] : docs_)
        if ((r.path == path || (path.ends_with('/') && r.path.starts_with(path))) && path.size() >= best_length) {
          // Only a key that ends in a slash acts as a prefix. With both wpc_wssi/MapServer and
          // wpc_wssi/MapServer/12/ registered, a request below MapServer/12/ can match only the
          // second, and the first answers its exact path alone.
          best = &response;
          // An exact match sets the length to npos, which no key's size reaches, so no prefix met
          // later in the loop can replace it.
          best_length = r.path == path ? std::string::npos : path.size();
        }
      if (best) return *best;
      return FixtureResponse{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
    });
    // The buoy table and the list of task errors are held outside the fixture and outlive a test.
    // Without clearing both here, an earlier test could hide a request for buoys or add errors to
    // the ones counted.
    dezova::forget_cached_buoys();
    (void)gustline::take_task_errors();
  }

  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    namespace s = dezova::service;
    // Every listed host is redirected to the loopback server, and from then on only the path tells
    // the services apart. A new layer kind whose host is missing here would have its requests sent
    // to the real address.
    for (std::string_view host :
         {s::kNwsApi, s::kSpc, s::kIem, s::kNhc, s::kAviationWeather, s::kNoaaMapServices, s::kMrms,
          s::kNwsTextServer, s::kSpotterNetwork, s::kMping, s::kDamageAssessment, s::kArcgisOnline, s::kFaaTfr,
          std::string_view("https://weathercams.faa.gov"), s::kWebcamDirectory, s::kRoadCameras, s::kAirNow,
          s::kBuoyCenter, s::kElectricField, s::kWeatherUnderground, s::kSynoptic,
          std::string_view("https://swd.weatherflow.com"), s::kWaterPrediction, dezova::kNohrscServer})
      o.rewrites.push_back({std::string(host), web.base_url()});
    return o;
  }

  // Registering a path again replaces its document, which is how tests turn a working service into
  // a failing one halfway through. End the path with a slash to answer everything below it.
  void serve(const std::string& path, std::string body, int status = 200,
             std::string type = "application/json") {
    std::lock_guard lock(mutex_);
    docs_[path] = FixtureResponse{status, {{"Content-Type", std::move(type)}}, std::move(body)};
  }
  // Filters the server's record of requests by path, in the order recorded. The record covers the
  // whole test unless clear_requests() was called, so counts taken after several fetches add up.
  std::vector<FixtureRequest> requests_to(std::string_view prefix) const {
    std::vector<FixtureRequest> out;
    for (auto& r : web.requests())
      if (r.path.starts_with(prefix)) out.push_back(r);
    return out;
  }
  // Passes the fixture's client and clock, so a layer's requests reach the loopback server and its
  // idea of the current time is the test's.
  base::Result<LayerPayload> fetch(const LayerRequest& request) {
    return gustline::fetch_layer_data(request, client, clock);
  }

 private:
  // Guards docs_, which the server's handler reads and serve() writes.
  std::mutex mutex_;
  std::map<std::string, FixtureResponse> docs_;
};

using Routes = std::vector<std::pair<std::string, std::string>>;

// One row of the table test. The payload index is compared before check runs, so a check may call
// std::get for its type without testing it first.
struct DispatchCase {
  const char* what;
  LayerRequest request;
  Routes routes;
  std::size_t payload;
  std::function<void(const LayerPayload&)> check;
};

// Short spelling of payload_index for the table rows.
template <class T>
std::size_t of() {
  return payload_index<T>();
}

// The feeds whose payload is read straight from one service's documents.
TEST_F(LayerDispatch, EveryWebFeedKindGivesItsPayload) {
  // The two box types order their numbers differently. This one reads south, west, north, east; a
  // LonLatBox such as the road camera row's {-118.9, 33.7, -117.6, 34.8} reads west, south, east,
  // north.
  const dezova::LatLonBox plains{30, -105, 40, -90};
  const dezova::LonLatBox west_box = hazard_test::kWestBox;
  const std::string tropical_layers = tropical_test::kLayers;
  // Rows whose URL is part of the request, the placefile and the field mill, build it from
  // web.base_url() and need no host redirect. The field mill row has its three readings out of
  // time order: the newest, at 1700000600, is the second, so the expected -1.25 is neither the
  // first nor the last in the list.
  const DispatchCase cases[] = {
      {"active alerts",
       rq::ActiveAlerts{},
       {{"/alerts/active", feed_doc("alerts/active.geojson")},
        {"/zones/forecast/OKZ025", feed_doc("alerts/zone-okz025.json")},
        {"/zones/forecast/OKZ026", feed_doc("alerts/zone-okz026.json")}},
       of<pl::Alerts>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::Alerts>(p).features.empty()); }},
      {"mesoscale discussions",
       rq::MesoscaleDiscussions{},
       {{"/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/",
         shared_doc("outlooks/md_query.geojson")}},
       of<pl::MesoscaleDiscussions>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::MesoscaleDiscussions>(p).features.empty()); }},
      {"winter severity day 2",
       rq::WinterSeverity{2},
       {{"/vector/rest/services/outlooks/wpc_wssi/MapServer", shared_doc("outlooks/wssi_service.json")},
        {"/vector/rest/services/outlooks/wpc_wssi/MapServer/12/", shared_doc("outlooks/wssi_day2.geojson")}},
       of<pl::WinterSeverity>(),
       [](const LayerPayload& p) {
         // The day is compared as well as the features, since a list that is merely not empty
         // would not show which day the payload claims to be.
         EXPECT_EQ(std::get<pl::WinterSeverity>(p).day, 2);
         EXPECT_FALSE(std::get<pl::WinterSeverity>(p).features.empty());
       }},
      {"excessive rainfall day 1",
       rq::ExcessiveRainfall{1},
       {{"/vector/rest/services/hazards/wpc_precip_hazards/MapServer/",
         shared_doc("outlooks/ero_day1.geojson")}},
       of<pl::ExcessiveRainfall>(),
       [](const LayerPayload& p) {
         EXPECT_EQ(std::get<pl::ExcessiveRainfall>(p).day, 1);
         EXPECT_FALSE(std::get<pl::ExcessiveRainfall>(p).features.empty());
       }},
      {"mPING",
       rq::MpingReports{"mping-key"},
       {{"/mping/api/v2/reports", feed_doc("reports/mping-reports.json")}},
       of<pl::MpingReports>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::MpingReports>(p).reports.empty()); }},
      {"pilot reports",
       rq::Pireps{plains},
       {{"/api/data/pirep", feed_doc("aviation/pirep.json")}},
       of<pl::Pireps>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::Pireps>(p).reports.empty()); }},
      {"reconnaissance",
       rq::Recon{},
       {{"/data/raw/ur/urnt15.kwbc..txt", feed_doc("tropical/urnt15.kwbc.txt")}},
       of<pl::Recon>(),
       [](const LayerPayload&) {}},
      {"SPC day 1 categorical",
       rq::SpcOutlook{0, 1},
       {{"/products/outlook/day1otlk_cat.lyr.geojson", shared_doc("outlooks/day1otlk_cat.lyr.geojson")}},
       of<pl::SpcOutlook>(),
       [](const LayerPayload& p) {
         EXPECT_EQ(std::get<pl::SpcOutlook>(p).day, 1);
         EXPECT_FALSE(std::get<pl::SpcOutlook>(p).features.empty());
       }},
      {"placefile",
       rq::Placefile{web.base_url() + "/pf/storms.txt"},
       {{"/pf/storms.txt", feed_doc("storm-overlay-placefile.txt")}},
       of<pl::Placefile>(),
       [this](const LayerPayload& p) {
         // A placefile fetched from the web is named by its URL. The plugin test at the end
         // expects the plugin's name in the same field.
         EXPECT_EQ(std::get<pl::Placefile>(p).source, web.base_url() + "/pf/storms.txt");
         EXPECT_FALSE(std::get<pl::Placefile>(p).placefile.items.empty());
       }},
      {"live storm reports",
       rq::StormReports{},
       {{"/geojson/lsr.geojson", feed_doc("reports/lsr-20130520.geojson")}},
       of<pl::StormReports>(),
       [](const LayerPayload& p) {
         // A request without a slot means the live reports, and the payload keeps the slot unset.
         // With a slot, the payload carries that number back, as the time window test checks.
         EXPECT_FALSE(std::get<pl::StormReports>(p).slot);
         EXPECT_FALSE(std::get<pl::StormReports>(p).reports.empty());
       }},
      {"spotters",
       rq::Spotters{},
       {{"/feeds/gr.txt", feed_doc("reports/gr.txt")}},
       of<pl::Spotters>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::Spotters>(p).spotters.empty()); }},
      {"ProbSevere",
       rq::ProbSevere{},
       {{"/data/ProbSevere/PROBSEVERE/", shared_doc("outlooks/probsevere_index.html")},
        {"/data/ProbSevere/PROBSEVERE/MRMS_PROBSEVERE_20261215_175800.json",
         shared_doc("outlooks/MRMS_PROBSEVERE_20261215_175800.json")}},
       of<pl::ProbSevere>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::ProbSevere>(p).features.empty()); }},
      {"surface fronts",
       rq::Fronts{},
       {{"/products/types/COD/locations/SUS", shared_doc("outlooks/cod_list.jsonld")},
        {"/products/3b1f5f7e-1c42-4f4e-a2c1-0d9e6b7f8a21", shared_doc("outlooks/cod_product.jsonld")}},
       of<pl::Fronts>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::Fronts>(p).analysis.fronts.empty()); }},
      {"nearest observation that fails",
       rq::NearestObservation{"KTLX", 35.3334, -97.2778},
       {},
       of<pl::NearestObservation>(),
       [](const LayerPayload& p) {
         // With no route registered the server answers 404, yet the fetch succeeds: this kind
         // carries its failure as a string inside the payload, next to the site it was asked for.
         // No earlier row may register a path that would answer this request, because routes stay
         // in place from row to row.
         const auto& n = std::get<pl::NearestObservation>(p);
         EXPECT_EQ(n.site, "KTLX");
         ASSERT_TRUE(std::holds_alternative<std::string>(n.result));
         EXPECT_NE(std::get<std::string>(n.result).find("404"), std::string::npos) << std::get<std::string>(n.result);
       }},
      {"aviation hazards",
       rq::AviationHazards{},
       {{"/api/data/airsigmet", feed_doc("aviation/airsigmet.geojson")},
        {"/api/data/gairmet", feed_doc("aviation/gairmet.json")}},
       of<pl::AviationHazards>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::AviationHazards>(p).features.empty()); }},
      {"webcams without a Windy key",
       rq::Webcams{"", west_box},
       {{"/api/sites", feed_doc("cameras/faa-sites.json")}},
       of<pl::Webcams>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::Webcams>(p).sites.empty()); }},
      {"wildfires",
       rq::Wildfires{west_box},
       {{hazard_test::kPerimeterPath, shared_doc("hazards/wfigs_perimeters.geojson")},
        {hazard_test::kIncidentPath, shared_doc("hazards/wfigs_incidents.geojson")}},
       of<pl::Wildfires>(),
       [](const LayerPayload& p) {
         // The exact counts show that both documents were read and that perimeters and incidents
         // were kept apart.
         EXPECT_EQ(std::get<pl::Wildfires>(p).layer.perimeters.size(), 5u);
         EXPECT_EQ(std::get<pl::Wildfires>(p).layer.incidents.size(), 4u);
       }},
      {"air quality",
       rq::AirQuality{"airnow-key", west_box},
       {{"/aq/data/", feed_doc("observations/airnow.json")}},
       of<pl::AirQuality>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::AirQuality>(p).rows.empty()); }},
      {"stations without keys",
       rq::Stations{"", "", "", plains, 35.2, -97.4},
       {{"/api/data/metar", feed_doc("aviation/metar.json")}},
       of<pl::Stations>(),
       [](const LayerPayload& p) {
         // All three keys in the request are empty, so each reading has to come from the METAR
         // document. The emptiness check comes first because the loop would pass on an empty list.
         const auto& readings = std::get<pl::Stations>(p).readings;
         ASSERT_FALSE(readings.empty());
         for (const auto& r : readings) EXPECT_EQ(r.source, dezova::StationSource::Metar) << r.station_id;
       }},
      {"electric field page",
       rq::ElectricFieldPage{},
       {{"/ppefmL", feed_doc("observations/ppef.html")}},
       of<pl::ElectricFieldPage>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::ElectricFieldPage>(p).table.rows.empty()); }},
      {"road cameras",
       rq::DotCameras{{-118.9, 33.7, -117.6, 34.8}},
       {{"/data/d7/cctv/cctvStatusD07.json", feed_doc("cameras/cctvStatusD07.json")}},
       of<pl::DotCameras>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::DotCameras>(p).cameras.empty()); }},
      {"field mill",
       rq::FieldMill{web.base_url() + "/mill.json"},
       {{"/mill.json",
         R"([{"kvm":2.5,"time":1700000300},{"kvm":-1.25,"time":1700000600},{"kvm":0.5,"time":1700000000}])"}},
       of<pl::FieldMill>(),
       [](const LayerPayload& p) { EXPECT_EQ(std::get<pl::FieldMill>(p).kv_per_m, -1.25f); }},
      {"river gauges",
       rq::RiverGauges{plains},
       {{"/nwps/v1/gauges", feed_doc("river/gauges.json")}},
       of<pl::RiverGauges>(),
       [](const LayerPayload& p) { EXPECT_FALSE(std::get<pl::RiverGauges>(p).gauges.empty()); }},
      {"tropical products",
       rq::Tropical{1, 34, 1},
       {{"/CurrentStorms.json", feed_doc("tropical/CurrentStorms.json")},
        {tropical_layers + "/layers", feed_doc("tropical/layers.json")},
        {tropical_test::layer_path(6), feed_doc("tropical/at4-points.geojson")},
        {tropical_test::layer_path(8), feed_doc("tropical/at4-cone.geojson")},
        {tropical_test::layer_path(11), feed_doc("tropical/at4-radii.geojson")},
        {tropical_test::layer_path(132), feed_doc("tropical/ep5-points.geojson")},
        {tropical_test::layer_path(134), feed_doc("tropical/ep5-cone.geojson")},
        {tropical_test::kSurge, feed_doc("tropical/surge.geojson")}},
       of<pl::Tropical>(),
       [](const LayerPayload& p) {
         // Two storms are expected, with tracks and cones served from separate numbered layers for
         // each, and the surge from a path of its own.
         const auto& t = std::get<pl::Tropical>(p).products;
         EXPECT_EQ(t.storms.size(), 2u);
         EXPECT_FALSE(t.cones.empty());
         EXPECT_FALSE(t.storm_surge.empty());
       }},
  };
  // Routes pile up, as docs_ is not emptied between rows. A failed ASSERT in this loop ends the
  // whole test, so the rows after it do not run; one inside a check only leaves that check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [path, body] : c.routes) serve(path, body, 200, path.ends_with(".txt") ? "text/plain" : "application/json");
    const auto got = fetch(c.request);
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->index(), c.payload);
    c.check(*got);
  }
  // No row may leave an entry in the task error list. That includes the failing observation, whose
  // 404 belongs in its payload and nowhere else.
  EXPECT_TRUE(gustline::take_task_errors().empty());
}


TEST_F(LayerDispatch, TimeWindowsOfTheSlotAndDayKinds) {
  serve("/geojson/lsr.geojson", feed_doc("reports/lsr-20130520.geojson"));
  // An empty collection is a valid answer, so the archived fetch below must succeed with no
  // warnings in it.
  serve("/geojson/sbw.py", R"({"type":"FeatureCollection","features":[]})", 200, "application/geo+json");
  // Layer 0 serves the survey points and layer 1 the tracks; the damage check further down expects
  // both lists to be filled.
  for (const char* layer : {"0", "1"})
    serve(fmt::format("/arcgis/rest/services/nws_damageassessmenttoolkit/DamageViewer/FeatureServer/{}/query", layer),
          shared_doc(layer[0] == '0' ? "hazards/dat_points.geojson" : "hazards/dat_tracks.geojson"), 200,
          "application/geo+json");

  // The reports of the six hours that end with the slot: (953 471 + 1) x 1800 s
  // is 2024-05-21T00:00Z, half an hour before the slot example's end.
  auto reports = fetch(rq::StormReports{953471});
  ASSERT_TRUE(reports) << reports.error();
  EXPECT_EQ(std::get<pl::StormReports>(*reports).slot, 953471);
  auto lsr = requests_to("/geojson/lsr.geojson");
  // Exactly one request also proves that the window was not split over several queries.
  ASSERT_EQ(lsr.size(), 1u);
  EXPECT_EQ(lsr[0].query_param("sts"), "2024-05-20T18:00Z");
  EXPECT_EQ(lsr[0].query_param("ets"), "2024-05-21T00:00Z");

  // Archive slots are 300 s long and name their start, unlike the report slots above, which count
  // to their end: 5 720 803 x 300 s is 1 716 240 900, which is 2024-05-20T21:35:00Z. This service
  // also gets its time with seconds and a numeric offset instead of a Z.
  auto archived = fetch(rq::ArchivedWarnings{5720803});
  ASSERT_TRUE(archived) << archived.error();
  EXPECT_EQ(std::get<pl::ArchivedWarnings>(*archived).slot, 5720803);
  auto sbw = requests_to("/geojson/sbw.py");
  ASSERT_EQ(sbw.size(), 1u);
  EXPECT_EQ(sbw[0].query_param("ts"), "2024-05-20T21:35:00+00:00");

  using namespace std::chrono;
  // For the survey day of 1 March the query runs from midnight one day before to midnight two days
  // after. 2024 is a leap year, so the day before is 29 February, which a plain "day minus one" on
  // the calendar fields would miss.
  auto damage = fetch(rq::DamageSurveys{{-100, 33, -95, 37}, 2024y / March / 1});
  ASSERT_TRUE(damage) << damage.error();
  const auto& surveys = std::get<pl::DamageSurveys>(*damage).surveys;
  EXPECT_FALSE(surveys.points.empty());
  EXPECT_FALSE(surveys.tracks.empty());
  const auto dat = requests_to("/arcgis/rest/services/nws_damageassessmenttoolkit/");
  ASSERT_FALSE(dat.empty());
  // Each request must carry the window, for points and tracks alike. A missing where parameter
  // becomes an empty string and fails the search instead of being dereferenced.
  for (const auto& r : dat)
    EXPECT_NE(r.query_param("where").value_or("").find(
                  "timestamp '2024-02-29 00:00:00' AND timestamp '2024-03-03 00:00:00'"),
              std::string::npos)
        << r.target;

  // Slots beyond the calendar fail the layer; nothing is asked for.
  web.clear_requests();
  // The two values fail for different reasons. 2^50 x 1800 s is about 2.03e18, which still fits 64
  // bits as seconds but lies far beyond any calendar year; the largest 64-bit slot overflows as
  // soon as it is multiplied by 300. The range therefore has to be checked before the
  // multiplication.
  for (const LayerRequest& r : {LayerRequest{rq::StormReports{std::int64_t{1} << 50}},
                                LayerRequest{rq::ArchivedWarnings{std::numeric_limits<std::int64_t>::max()}}}) {
    const auto failed = fetch(r);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("is outside the calendar"), std::string::npos) << failed.error();
  }
  // Holds only because the record was cleared just before the loop; the earlier fetches of this
  // test did make requests.
  EXPECT_TRUE(web.requests().empty());
}

// What each arm's own failures turn into: the dispatcher's messages, and the
// layers that fail rather than show empty.
TEST_F(LayerDispatch, FailuresAreTheLayersErrorNotAnEmptyLayer) {
  serve("/geojson/sbw.py", "<html><body>Service Unavailable</body></html>", 503, "text/html");
  serve(hazard_test::kPerimeterPath, shared_doc("hazards/arcgis_error.html"), 500, "text/html");
  serve(hazard_test::kIncidentPath, shared_doc("hazards/arcgis_error.html"), 500, "text/html");
  serve("/api/data/metar", "<html><body>502 Bad Gateway</body></html>", 502, "text/html");
  // Has to exist before the fetches, since it is used at the end to count the warnings they log.
  test_support::LogCapture log("warn");
  // Only the start of each message is compared, which leaves the rest free to hold details such as
  // the URL. The rows after the two METAR ones have no route, so their errors must come from the
  // request's own values: contour kinds 0 and 14 both read as Off, and GlobalField takes its field
  // third and its model fourth, hence "field 5" for {6, 28, 5, 0} and "model 2" for {6, 28, 0, 2}.
  const struct {
    const char* what;
    LayerRequest request;
    std::string error_start;
  } cases[] = {
      {"archived warnings", rq::ArchivedWarnings{5720803},
       "archive warnings fetch 2024-05-20T21:35:00+00:00: HTTP status server error (503"},
      {"wildfires with both halves failed", rq::Wildfires{hazard_test::kWestBox}, "wfigs perimeters: "},
      {"METAR of the station layer with no network", rq::Stations{"", "", "", {30, -105, 40, -90}, 35, -97},
       "HTTP status server error (502"},
      {"METAR of the METAR layer", rq::MetarTaf{{30, -105, 40, -90}}, "HTTP status server error (502"},
      {"a Level III grid for another overlay", rq::Level3Grid{"KTLX", 0}, "no L3 grid for KTLX"},
      {"contours off", rq::Contours{0, 0}, "contour Off"},
      {"contours past the last kind", rq::Contours{0, 14}, "contour Off"},
      {"an SPC category that does not exist", rq::SpcOutlook{4, 1}, "unknown outlook category 4"},
      {"a regional model that does not exist", rq::RegionalField{0, 5, 9, 3}, "unknown regional model 5"},
      {"a global field that does not exist", rq::GlobalField{6, 28, 5, 0}, "unknown global field 5"},
      {"a global model that does not exist", rq::GlobalField{6, 28, 0, 2}, "unknown global model 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = fetch(c.request);
    // The payload index is read only when the assertion fails, which is when a value is present.
    ASSERT_FALSE(got) << "payload " << got->index();
    EXPECT_TRUE(got.error().starts_with(c.error_start)) << got.error();
  }
  // The wildfire halves each left their own warning as well.
  EXPECT_EQ(log.count("wfigs perimeters: "), 1u);
  // The wildfire row compares its error with the perimeters' message only, so this count is what
  // shows that the incidents' failure is reported too.
  EXPECT_EQ(log.count("wfigs incidents: "), 1u);
}

TEST_F(LayerDispatch, MetarLayerTakesTheBuoyTableOncePerTenMinutes) {
  serve("/api/data/metar", feed_doc("aviation/metar.json"));
  serve("/data/latest_obs/latest_obs.txt", feed_doc("observations/latest_obs.txt"), 200, "text/plain");
  serve("/api/data/taf", feed_doc("aviation/taf.json"));
  // South, west, north, east. The buoy table covers more than one layer view, so it is cut to this
  // box on the client's side.
  const dezova::LatLonBox box{20, -100, 50, -60};
  auto first = fetch(rq::MetarTaf{box});
  ASSERT_TRUE(first) << first.error();
  const auto& metar_taf = std::get<pl::MetarTaf>(*first);
  EXPECT_FALSE(metar_taf.tafs.empty());
  // Expected values come from the same fixture documents through the feed readers, so the test
  // follows the fixtures when they change. What it checks is how the dispatcher joins the parts.
  const auto metars = dezova::read_metar_reports(feed_doc("aviation/metar.json"));
  const auto buoys = dezova::buoys_in_box(dezova::parse_ndbc_latest_obs(feed_doc("observations/latest_obs.txt")), box);
  // Without a buoy in the box the sum below would hold even if buoys were never added, and back()
  // on the empty list would be undefined.
  ASSERT_FALSE(buoys.empty());
  ASSERT_EQ(metar_taf.reports.size(), metars.size() + buoys.size());
  // Buoys are appended after the METARs, so the last report is the last buoy.
  EXPECT_EQ(metar_taf.reports.back().station, buoys.back().station);
  // At 599 s the table is still fresh and the count stays at one request.
  clock.advance(std::chrono::seconds(599));
  ASSERT_TRUE(fetch(rq::MetarTaf{box}));
  EXPECT_EQ(requests_to("/data/latest_obs/").size(), 1u);
  // At exactly 600 s it is fetched again. This also shows that the age runs from the download: had
  // the fetch at 599 s renewed it, the table would be one second old here and the count would stay
  // at one.
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(fetch(rq::MetarTaf{box}));
  EXPECT_EQ(requests_to("/data/latest_obs/").size(), 2u);

  // Without buoys and forecasts the METARs still come, each loss reported.
  dezova::forget_cached_buoys();
  // The cache had to be dropped first, because the table was downloaded a moment ago on the test's
  // clock and would have hidden this failure.
  serve("/data/latest_obs/latest_obs.txt", "<html><body>503</body></html>", 503, "text/html");
  serve("/api/data/taf", "<html><body>503</body></html>", 503, "text/html");
  auto partial = fetch(rq::MetarTaf{box});
  ASSERT_TRUE(partial) << partial.error();
  EXPECT_EQ(std::get<pl::MetarTaf>(*partial).reports.size(), metars.size());
  EXPECT_TRUE(std::get<pl::MetarTaf>(*partial).tafs.empty());
  // Taking the errors also empties the list. The count of two shows that the successful fetches
  // before added none, and the order is buoys first, then forecasts.
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].what, "Buoy observations");
  EXPECT_EQ(errors[1].what, "Terminal forecasts (TAF)");
}

TEST_F(LayerDispatch, CamerasFromBothSourcesAndEachFailureOnItsOwn) {
  serve("/api/sites", feed_doc("cameras/faa-sites.json"));
  serve("/webcams/api/v3/webcams", feed_doc("cameras/windy.json"));
  const dezova::LonLatBox box{-100.5, 33, -95, 37};
  auto both = fetch(rq::Webcams{"windy-key", box});
  ASSERT_TRUE(both) << both.error();
  // Both documents are read again here to get the expected total. The layer must hold the plain
  // sum, with no camera dropped or merged between the two sources.
  const auto faa = dezova::read_faa_weathercams(feed_doc("cameras/faa-sites.json"));
  const auto windy = dezova::parse_webcam_directory(feed_doc("cameras/windy.json"));
  ASSERT_EQ(std::get<pl::Webcams>(*both).sites.size(), faa.size() + windy.size());
  const auto windy_requests = requests_to("/webcams/api/v3/webcams");
  ASSERT_EQ(windy_requests.size(), 1u);
  // The directory wants north, east, south, west, while the box is given as west, south, east,
  // north, so the four numbers have to be reordered.
  EXPECT_EQ(windy_requests[0].query_param("bbox"), "37,-95,33,-100.5");

  // Even with both sources failing the layer succeeds with no cameras, and each loss is left as a
  // task error. The wildfire layer differs: it fails when both its halves do.
  serve("/api/sites", "<html><body>busy</body></html>", 503, "text/html");
  serve("/webcams/api/v3/webcams", R"({"message":"bad key"})", 401);
  auto none = fetch(rq::Webcams{"windy-key", box});
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(std::get<pl::Webcams>(*none).sites.empty());
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].what, "FAA webcams");
  EXPECT_EQ(errors[1].what, "Windy webcams");
}

TEST_F(LayerDispatch, FlightRestrictionsSkipTheKnownOnes) {
  serve("/tfrapi/exportTfrList", shared_doc("hazards/tfr_list.json"));
  // All three detail documents are served, including the one that must not be asked for, so a
  // needless download would succeed and be caught by the request count below.
  for (const char* name : {"detail_4_1234.xml", "detail_6_5678.xml", "detail_5_0001.xml"})
    serve(std::string("/download/") + name, shared_doc(std::string("hazards/") + name), 200, "text/xml");
  // Known restrictions are given by NOTAM number with a slash, while the detail file has an
  // underscore: "4/1234" stands for detail_4_1234.xml.
  auto got = fetch(rq::FlightRestrictions{{"4/1234"}});
  ASSERT_TRUE(got) << got.error();
  const auto& areas = std::get<pl::FlightRestrictions>(*got).restrictions;
  ASSERT_FALSE(areas.empty());
  for (const auto& a : areas) EXPECT_NE(a.notam_id, "4/1234");
  // The known one has to be skipped before its download, not filtered out of the result
  // afterwards.
  EXPECT_TRUE(requests_to("/download/detail_4_1234.xml").empty());
  EXPECT_EQ(requests_to("/download/detail_6_5678.xml").size(), 1u);
}

TEST_F(LayerDispatch, APluginsPlacefileIsNamedByThePlugin) {
  // cat prints the fixture to its standard output, which stands for a plugin script that writes a
  // placefile. The test needs /bin/cat on the machine but no route on the server.
  gustline::PluginInvocation run{"overlay script", "/bin/cat",
                                 {(test_support::source_dir() / "dezova/tests/fixtures/storm-overlay-placefile.txt").string()},
                                 {}, {}};
  auto got = fetch(rq::Plugin{run});
  ASSERT_TRUE(got) << got.error();
  // A plugin run has no payload type of its own here; its output arrives as an ordinary placefile,
  // told apart by the source name.
  ASSERT_EQ(got->index(), of<pl::Placefile>());
  EXPECT_EQ(std::get<pl::Placefile>(*got).source, "overlay script");
  EXPECT_FALSE(std::get<pl::Placefile>(*got).placefile.items.empty());
}

}  // namespace
