/*
 * Runs the aviation camera, webcam directory and road camera feeds against three local HTTP
 * servers and checks both the request sent and the records read from the reply. A shared fixture
 * gives the client rewrites that lead the production addresses to those servers. A test registers
 * replies, fetches a box given as west, south, east, north, then compares records and recorded
 * requests. Failures surface differently: a single webcam source returns an error, the joined
 * layer reports through a callback and keeps the other source, and the road cameras log a warning
 * and go on.
 */
#include "dezova/feeds/cameras/cameras.hpp"

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using dezova::TrafficCamera;
using dezova::Webcam;
using dezova::WebcamSite;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

std::string cameras_fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/cameras/" + name);
}

// The servers must stay declared before the client: members are initialised in declaration order,
// and the client's initialiser calls options(), which reads the base_url() of all three.
struct CameraServices : ::testing::Test {
  test_support::FixtureServer faa, windy, dot;
  base::HttpClient client{options()};
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    o.rewrites = {{"https://weathercams.faa.gov", faa.base_url()},
                  {std::string(dezova::service::kWebcamDirectory), windy.base_url()},
                  {std::string(dezova::service::kRoadCameras), dot.base_url()}};
    return o;
  }
};

TEST_F(CameraServices, AviationCameraSitesAndTheirCameras) {
  faa.file("/api/sites", cameras_fixture("faa-sites.json"));
  // The box is passed as west, south, east, north, but this service wants corners with latitude
  // first, so -100, 30, -90, 40 goes out as "30,-100|40,-90".
  const auto r = dezova::fetch_faa_weathercams(client, -100, 30, -90, 40);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 3u);
  // A bearing of 0 is due north and a real value, so the first camera holds 0.0f while the second,
  // whose bearing is unusable, holds no value.
  EXPECT_EQ((*r)[0], (WebcamSite{"Guthrie",
                                 "GOK",
                                 "KGOK",
                                 "OK",
                                 {Webcam{"GOK North", "North", std::nullopt, 0.0f, 1501, false},
                                  // A text bearing is none; maintenance puts a camera out of order.
                                  Webcam{"GOK South", "South", std::nullopt, std::nullopt, 1502, true}},
                                 std::nullopt,
                                 205,
                                 35.8498,
                                 -97.4156}));
  // A negative or fractional site id is 0; "siteActive" that is no boolean keeps the site.
  EXPECT_EQ((*r)[1].id, 0u);
  EXPECT_EQ((*r)[1].cameras[0].bearing, 92.5f);
  EXPECT_TRUE((*r)[1].cameras[0].out_of_order);
  EXPECT_EQ((*r)[2].id, 0u);
  EXPECT_EQ((*r)[2].cameras[0].id, 0u);

  const auto req = faa.requests()[0];
  EXPECT_EQ(req.query_params(), (test_support::Pairs{{"zoom", "10"}, {"bounds", "30,-100|40,-90"}}));
  // The raw query is compared as well as the decoded pairs, because it alone shows that the comma
  // and the bar are escaped as %2C and %7C.
  EXPECT_EQ(req.query, "zoom=10&bounds=30%2C-100%7C40%2C-90");
  EXPECT_EQ(req.header("referer"), std::string(dezova::service::kWeatherCamsSite));
  EXPECT_EQ(req.header("accept"), "application/json");

  // A body that can't be read gives an empty list, not an error; the 503 below is what makes the
  // fetch itself fail.
  for (const char* body : {"{\"payload\":[]}", "null", "{\"payload\":{}}", "garbage"})
    EXPECT_TRUE(dezova::read_faa_weathercams(body).empty()) << body;
  faa.route("GET", "/api/sites", [](const FixtureRequest&) { return FixtureResponse{503, {}, "{}"}; });
  EXPECT_FALSE(dezova::fetch_faa_weathercams(client, -100, 30, -90, 40));
}

TEST_F(CameraServices, DirectoryEntriesOneCameraEach) {
  windy.file("/webcams/api/v3/webcams", cameras_fixture("windy.json"));
  const std::string key = "wK7x2Qb9LmN4pR8sT1vY";
  // Opened at debug level and before the fetch, so that the search for the key further down also
  // covers what is logged while the request is made.
  test_support::LogCapture logs("debug");
  const auto r = dezova::fetch_windy_webcams(client, key, -100, 30, -90, 40);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0],
            (WebcamSite{"Oklahoma City: Devon Tower",
                        "",
                        "",
                        "United States",
                        {Webcam{"Oklahoma City: Devon Tower", "",
                                "https://imgproxy.windy.com/_/preview/plain/current/1654001122/original.jpg",
                                std::nullopt, 1654001122, false}},
                        "https://www.windy.com/webcams/1654001122",
                        1654001122,
                        35.4676,
                        -97.5164}));
  // No title: "Webcam <id>"; the thumbnail when there is no preview; a page
  // address that is no web address is dropped.
  EXPECT_EQ((*r)[1].name, "Webcam 1234");
  // The made-up title goes to the site alone; its camera keeps an empty name.
  EXPECT_EQ((*r)[1].cameras[0].name, "");
  EXPECT_FALSE((*r)[1].cameras[0].out_of_order);
  EXPECT_EQ((*r)[1].cameras[0].image_url,
            "https://imgproxy.windy.com/_/thumbnail/plain/current/1234/original.jpg");
  EXPECT_FALSE((*r)[1].link);
  // A fractional id is 0; no current image; inactive is out of order.
  EXPECT_EQ((*r)[2].name, "Webcam 0");
  EXPECT_FALSE((*r)[2].cameras[0].image_url);
  EXPECT_TRUE((*r)[2].cameras[0].out_of_order);
  EXPECT_EQ((*r)[2].region, "United States");
  // The first image text decides: a file address gives no image at all.
  EXPECT_FALSE((*r)[3].cameras[0].image_url);
  EXPECT_TRUE((*r)[3].cameras[0].out_of_order);

  const auto req = windy.requests()[0];
  // The directory takes the box as north, east, south, west, the reverse of the argument order:
  // -100, 30, -90, 40 becomes "40,-90,30,-100".
  EXPECT_EQ(req.query_params(), (test_support::Pairs{{"bbox", "40,-90,30,-100"},
                                                     {"include", "images,location,urls"},
                                                     {"limit", "50"},
                                                     {"sortKey", "popularity"},
                                                     {"sortDirection", "desc"}}));
  EXPECT_EQ(req.header("x-windy-api-key"), key);
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find(key), std::string::npos) << line;

  // An empty key is refused before any request goes out, so the server's count stays at the one
  // request made above.
  const auto none = dezova::fetch_windy_webcams(client, "", -100, 30, -90, 40);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no Windy API key");
  EXPECT_EQ(windy.request_count(), 1u);
}

// record_failure is a plain function with no state of its own, so what it is told lands in this
// global; a test that uses it has to clear the list first.
std::vector<std::pair<std::string, std::string>> g_failures;
void record_failure(std::string_view name, const std::string& error) {
  g_failures.emplace_back(name, error);
}

TEST_F(CameraServices, TheLayerJoinsBothSources) {
  faa.file("/api/sites", cameras_fixture("faa-sites.json"));
  windy.file("/webcams/api/v3/webcams", cameras_fixture("windy.json"));
  g_failures.clear();
  // Without a key the layer leaves the directory out silently: no request and no reported failure,
  // where fetch_windy_webcams called directly returns an error.
  auto sites = dezova::fetch_webcam_layer(client, "", -100, 30, -90, 40, record_failure);
  EXPECT_EQ(sites.size(), 3u);
  EXPECT_EQ(windy.request_count(), 0u);
  EXPECT_TRUE(g_failures.empty());

  sites = dezova::fetch_webcam_layer(client, "k", -100, 30, -90, 40, record_failure);
  // Three aviation sites come first and four directory entries follow, so index 3 is the first
  // entry of the directory.
  ASSERT_EQ(sites.size(), 7u);
  EXPECT_EQ(sites[3].name, "Oklahoma City: Devon Tower");

  // The page comes with a success status, so the status can't reveal the failure; the body has to
  // be recognised as HTML. The four directory entries must survive it.
  faa.file("/api/sites", "<!doctype html><html><body>Down for maintenance</body></html>");
  sites = dezova::fetch_webcam_layer(client, "k", -100, 30, -90, 40, record_failure);
  ASSERT_EQ(sites.size(), 4u);
  // The list was not cleared between the calls, so a size of one also shows that the call before
  // this one reported nothing.
  ASSERT_EQ(g_failures.size(), 1u);
  EXPECT_EQ(g_failures[0],
            (std::pair<std::string, std::string>{
                "FAA webcams", "the weather camera service answered with an HTML page instead of data"}));
}

TEST_F(CameraServices, RoadCamerasOfTheBoxInDistrictOrder) {
  dot.file("/data/d7/cctv/cctvStatusD07.json", cameras_fixture("cctvStatusD07.json"));
  // This camera lies inside the box asked for below and its district is registered after D7, so
  // finding it first in the result shows that district number sets the order.
  dot.file(
      "/data/d4/cctv/cctvStatusD04.json",
      R"({"data":[{"cctv":{"index":"3","location":{"locationName":"I-80 : Bay Bridge","longitude":"-118.40","latitude":"34.20"}}}]})");
  dot.route("GET", "/data/d3/cctv/cctvStatusD03.json", [](const FixtureRequest&) {
    return FixtureResponse{500, {{"Content-Type", "text/html"}}, "<html>Internal error</html>"};
  });
  dot.file("/data/d11/cctv/cctvStatusD11.json", "<!DOCTYPE html><html><body>Page not found</body></html>");
  dot.file("/data/d12/cctv/cctvStatusD12.json", "{\"data\":");
  test_support::LogCapture logs("warn");
  const auto cams = dezova::fetch_dot_cameras(client, -119, 33.5, -118, 34.5);
  std::vector<std::string> ids;
  for (const auto& c : cams) ids.push_back(c.id);
  // The text "false" drops a camera, the boolean and "False" do not; 0,0 is
  // dropped; numbers that are not texts are no position; 36.9 is outside.
  EXPECT_EQ(ids, (std::vector<std::string>{"Caltrans D4:3", "Caltrans D7:12", "Caltrans D7:13"}));
  EXPECT_EQ(cams[1],
            (TrafficCamera{"Caltrans D7:12", "Caltrans D7", "I-405 : Mulholland Dr", "Sherman Oaks",
                           "https://wzmedia.dot.ca.gov/D7/CCTV-12.stream/playlist.m3u8",
                           "https://cwwp2.dot.ca.gov/data/d7/cctv/image/i405mulholland/i405mulholland.jpg",
                           34.13138, -118.47814}));
  // Another scheme, or a look-alike of "http", is no address.
  EXPECT_FALSE(cams[2].stream_url);
  EXPECT_FALSE(cams[2].image_url);
  // Twelve requests arrive although five paths have a reply here: a district that fails doesn't
  // stop the others from being asked.
  EXPECT_EQ(dot.request_count(), 12u);
  EXPECT_EQ(logs.count("Caltrans D3 cameras: HTTP status server error (500"), 1u);
  // An error page at 200 is a failed district too; a cut file is only unreadable.
  EXPECT_EQ(logs.count("Caltrans D11 cameras: Caltrans D11 answered with an HTML page instead of data"), 1u);
  EXPECT_EQ(logs.count("Caltrans D12"), 0u);

  // The reader on its own applies no box. It returns four cameras where the fetch kept two from
  // the same reply, among them one at latitude 0, so dropping by position is the work of
  // fetch_dot_cameras.
  const auto wide = dezova::read_dot_cameras(cameras_fixture("cctvStatusD07.json"), "Caltrans D7");
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[2].id, "Caltrans D7:15");
  EXPECT_EQ(wide[2].lat, 0.0);
  EXPECT_EQ(wide[3].location_name, "Far north");
  // A camera without a usable index is kept, and its id then ends at the colon.
  EXPECT_EQ(wide[3].id, "Caltrans D7:");

  // Texas costs no request; a box whose east edge is the state's west edge does.
  dot.clear_requests();
  EXPECT_TRUE(dezova::fetch_dot_cameras(client, -100, 30, -95, 35).empty());
  EXPECT_EQ(dot.request_count(), 0u);
  (void)dezova::fetch_dot_cameras(client, -130, 35, -125.0, 36);
  // The edge comparison is inclusive: a box that ends at exactly -125.0 still costs the full
  // twelve requests, counted from zero since the clearing above.
  EXPECT_EQ(dot.request_count(), 12u);
}

}  // namespace
