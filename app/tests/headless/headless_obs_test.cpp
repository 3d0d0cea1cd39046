// --headless-obs through the executable against a loopback weather service API.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "app/headless/obs_text.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Runs the observation job as a child program against a loopback weather API and checks its
// printed text exactly. The fixture answers a chain of three requests: a point lookup, the station
// list that answer links to, and the station's observations. The first two answers are fixed,
// while the third is whatever body the test has stored, so a test fills that in before it runs the
// program. The last test skips the program and calls the range formatter directly.
std::string value(const char* v) {
  // The text goes in unquoted, so "null" becomes a JSON null and "-1.1" a number.
  return fmt::format(R"({{"unitCode":"wmoUnit:x","value":{},"qualityControl":"V"}})", v);
}

// One observation feature; "null" leaves a quantity out, an empty time leaves the timestamp out.
std::string headless_obs_observation(const char* time, const char* temp, const char* rh, const char* wind,
                                     const char* gust = "null") {
  // The fragment carries its own trailing comma, so leaving it out still yields valid JSON.
  const std::string stamp = *time ? fmt::format(R"("timestamp":"{}",)", time) : "";
  return fmt::format(R"({{"type":"Feature","properties":{{{}"textDescription":"Cloudy","temperature":{},
 "dewpoint":{},"relativeHumidity":{},"windSpeed":{},"windGust":{},"windDirection":{},
 "barometricPressure":{},"seaLevelPressure":{}}}}})",
                     stamp, value(temp), value("-3.54"), value(rh), value(wind), value(gust), value("350"),
                     value("102710"), value("102850"));
}

class HeadlessObs : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer nws;
  // Read by the observations route when a request arrives, so a test can change it between runs
  // without registering the route again.
  std::string observations_body;

  void SetUp() override {
    nws.route("GET", "/points/35.3334,-97.2778", [](const FixtureRequest&) {
      // The station link keeps its public address; the rewrite set in run() brings the follow-up
      // request back to this server.
      return FixtureResponse{200,
                             {{"Content-Type", "application/geo+json"}},
                             R"({"type":"Feature","properties":{"gridId":"OUN","gridX":44,"gridY":36,
 "observationStations":"https://api.weather.gov/gridpoints/OUN/44,36/stations"}})"};
    });
    nws.route("GET", "/gridpoints/OUN/44,36/stations", [](const FixtureRequest&) {
      return FixtureResponse{200,
                             {{"Content-Type", "application/geo+json"}},
                             R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":
 {"stationIdentifier":"KTIK","name":"Oklahoma City / Tinker Air Force Base","elevation":{"value":384}}}]})"};
    });
    nws.route("GET", "/stations/KTIK/observations", [this](const FixtureRequest&) {
      return FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, observations_body};
    });
  }
  test_support::ProgramResult run(std::vector<std::string> args) {
    // The clock is fixed at 15:00Z, seven minutes after the newest observation used here, which
    // keeps the 24 h window the same on any day.
    return test_support::run_gustline(
        args, dir.path(),
        {{"GUSTLINE_TEST_NOW", "2026-12-15T15:00:00Z"},
         {"GUSTLINE_TEST_REWRITE", "https://api.weather.gov=" + nws.base_url()}});
  }
  void observations(const std::vector<std::string>& features) {
    observations_body = R"({"type":"FeatureCollection","features":[)";
    // An empty list leaves "features":[], still a well-formed collection.
    for (std::size_t i = 0; i < features.size(); ++i) observations_body += (i ? "," : "") + features[i];
    observations_body += "]}";
  }
};

TEST_F(HeadlessObs, TheStationOfARadarSite) {
  // Nulls drop out of a quantity's count: two of three temperatures give n=2, while a wind of 0 is
  // a real reading and sets the low end of 0.0..14.8.
  observations({headless_obs_observation("2026-12-15T14:53:00+00:00", "-1.1", "77.41", "14.8", "27.8"),
                headless_obs_observation("2026-12-15T13:53:00+00:00", "null", "80.2", "11.16"),
                headless_obs_observation("2026-12-15T12:53:00+00:00", "-2.2", "null", "0")});
  const auto r = run({"--headless-obs", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      test_support::lines_of(r.out),
      (std::vector<std::string>{
          "ktlx -> station KTIK (Oklahoma City / Tinker Air Force Base), 3 obs",
          "  latest 14:53Z: temp -1.1C dew -3.5C rh 77.4% wind 14.8km/h gust 27.8 dir 350.0 pres 102710.0Pa",
          "  24h temp C -2.2..-1.1 (n=2)",
          "  24h rh %   77.4..80.2 (n=2)",
          "  24h wind   0.0..14.8 (n=3)",
      }));
  // The lower-case site was still resolved to coordinates, sent with four decimals.
  EXPECT_EQ(nws.requests().at(0).target, "/points/35.3334,-97.2778");
}

TEST_F(HeadlessObs, MissingValuesAndNoObservations) {
  // The first feature is reported as the latest even without a time, which prints as a blank, and
  // its values still count towards n=3.
  observations({headless_obs_observation("", "5", "null", "5"),
                headless_obs_observation("2026-12-15T13:53:00Z", "5", "null", "5"),
                headless_obs_observation("2026-12-15T12:53:00Z", "5", "null", "5")});
  auto r = run({"--headless-obs"});  // the default site
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::lines_of(r.out),
            (std::vector<std::string>{
                "KTLX -> station KTIK (Oklahoma City / Tinker Air Force Base), 3 obs",
                "  latest : temp 5.0C dew -3.5C rh \u2014% wind 5.0km/h gust \u2014 dir 350.0 pres "
                "102710.0Pa",
                "  24h temp C 5.0..5.0 (n=3)",
                "  24h rh %   \u2014",
                "  24h wind   5.0..5.0 (n=3)",
            }));
  // No observations is a success: the "latest" line goes away and each range becomes a dash.
  observations({});
  r = run({"--headless-obs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::lines_of(r.out),
            (std::vector<std::string>{
                "KTLX -> station KTIK (Oklahoma City / Tinker Air Force Base), 0 obs",
                "  24h temp C \u2014",
                "  24h rh %   \u2014",
                "  24h wind   \u2014",
            }));
}

TEST_F(HeadlessObs, Failures) {
  auto r = run({"--headless-obs", "KZZZ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(test_support::lines_of(r.err).back(), "headless obs failed: unknown site KZZZ");
  // An unknown site is refused before anything is sent.
  EXPECT_EQ(nws.request_count(), 0u);

  observations_body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  // Registering the same path again replaces the route from SetUp.
  nws.route("GET", "/stations/KTIK/observations", [](const FixtureRequest&) {
    return FixtureResponse{
        502, {{"Content-Type", "text/html"}}, "<html><body><h1>502 Bad Gateway</h1></body></html>"};
  });
  r = run({"--headless-obs", "KTLX"});
  EXPECT_EQ(r.status, 1);
  // The station was already found by then, yet its heading is not printed when the observations
  // fail.
  EXPECT_EQ(r.out, "");
  // The message shows the public address, not the loopback one.
  EXPECT_EQ(test_support::lines_of(r.err).back(),
            "headless obs failed: HTTP status server error (502 Bad Gateway) for url "
            "(https://api.weather.gov/stations/KTIK/observations)");
}

TEST(SeriesRange, Folds) {
  const float nan = std::nanf("");
  EXPECT_EQ(gustline::format_series_range({}), "\u2014");
  EXPECT_EQ(gustline::format_series_range({5, 5, 5}), "5.0..5.0 (n=3)");
  EXPECT_EQ(gustline::format_series_range({21.7f}), "21.7..21.7 (n=1)");
  // NaN is skipped for the ends but counted in n, hence 4. The tie -4.25 rounds to the even digit,
  // -4.2, and 9.96 rounds up to 10.0.
  EXPECT_EQ(gustline::format_series_range({3, nan, -4.25f, 9.96f}), "-4.2..10.0 (n=4)");
}

}  // namespace
