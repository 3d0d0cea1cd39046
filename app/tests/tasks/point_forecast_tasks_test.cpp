// The point forecast, point observation and river-gauge tasks against a
// loopback weather service API, open weather-model API and water prediction
// service; answers read off their channels.

#include "app/tasks/point_forecast_tasks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace gustline {
namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// The routes below spell this point with four decimals, as "35.2000,-97.4400", so a change here
// has to be made in those paths as well. The gauge distances depend on it too.
constexpr double kLat = 35.2, kLon = -97.44;

// The text passes through fmt::format, so each literal brace is doubled; {0} fills both the id and
// the timestamp, {1} the temperature.
std::string point_forecast_tasks_observation(const std::string& timestamp, double temperature) {
  return fmt::format(R"({{"id":"https://api.weather.gov/stations/KOUN/observations/{0}","type":"Feature",
    "properties":{{"timestamp":"{0}","temperature":{{"unitCode":"wmoUnit:degC","value":{1},"qualityControl":"V"}},
    "windSpeed":{{"unitCode":"wmoUnit:km_h-1","value":18.36,"qualityControl":"V"}}}}}})",
                     timestamp, temperature);
}

class PointForecastTasks : public ::testing::Test {
 protected:
  // Declared before the client, whose initialiser reads base_url(); members are built in
  // declaration order.
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    // Each service gets its own path prefix on the one loopback server, which is why routes start
    // with /nws, /om or /water while replies and error texts keep the public addresses.
    o.rewrites = {{"https://api.weather.gov", server.base_url() + "/nws"},
                  {"https://api.open-meteo.com", server.base_url() + "/om"},
                  {std::string(dezova::service::kWaterPrediction), server.base_url() + "/water"}};
    return o;
  }()};
  // A fixed instant, 20 minutes after the newest observation used below, keeps results independent
  // of the day the tests run.
  base::VirtualClock clock{*base::parse_rfc3339("2024-06-15T14:20:00Z")};

  // The body is moved into the handler, which outlives this call. Tests call this again for the
  // same path and rely on the later reply taking over.
  void answer(const std::string& path, std::string body, int status = 200) {
    server.route("GET", path, [body = std::move(body), status](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/geo+json"}}, body};
    });
  }
  // Sets up both hops of the station look-up: the points reply links to the station list, and that
  // link is rewritten to the second route. The features are spliced in verbatim, so an empty
  // string gives a valid but empty list.
  void stations(const std::string& features) {
    answer("/nws/points/35.2000,-97.4400",
           R"({"type":"Feature","properties":{"cwa":"OUN",)"
           R"("observationStations":"https://api.weather.gov/gridpoints/OUN/41,33/stations"}})");
    answer("/nws/gridpoints/OUN/41,33/stations",
           R"({"type":"FeatureCollection","features":[)" + features + "]}");
  }
  static std::string station(const std::string& id) {
    return R"({"type":"Feature","properties":{"stationIdentifier":")" + id + R"(","name":"Norman"}})";
  }
};

TEST_F(PointForecastTasks, ForecastOrItsErrorIsSentOnce) {
  // A 404 at the points step makes the task turn to Open-Meteo, whose reply holds one day:
  // 1718409600 is 2024-06-15T00:00:00Z, hence one period.
  answer("/nws/points/35.2000,-97.4400", R"({"title":"Data Unavailable For Requested Point","status":404})",
         404);
  answer("/om/v1/forecast", R"({"daily":{"time":[1718409600],"weather_code":[61]}})");
  auto channel = base::make_channel<PointForecastMessage>();
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  // Asserted before std::get, which would throw on the other alternative instead of giving a
  // readable failure.
  ASSERT_TRUE(std::holds_alternative<dezova::PointForecast>(*m));
  const auto& f = std::get<dezova::PointForecast>(*m);
  EXPECT_EQ(f.source, "Open-Meteo");
  ASSERT_EQ(f.periods.size(), 1u);
  EXPECT_EQ(f.periods[0].short_forecast, "Light Rain");
  EXPECT_FALSE(channel->try_recv());

  // Now the point is known and the forecast itself fails. The Open-Meteo route still stands, yet
  // the 503 is reported, so this failure does not lead to the other source.
  answer("/nws/points/35.2000,-97.4400",
         R"({"properties":{"forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast"}})");
  answer("/nws/gridpoints/OUN/41,33/forecast", "", 503);
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  m = channel->try_recv();
  ASSERT_TRUE(m);
  ASSERT_TRUE(std::holds_alternative<std::string>(*m));
  // The address in the message is the one before rewriting, not the loopback one.
  EXPECT_EQ(std::get<std::string>(*m),
            "HTTP status server error (503 Service Unavailable) for url "
            "(https://api.weather.gov/gridpoints/OUN/41,33/forecast)");
  EXPECT_FALSE(channel->try_recv());

  // A window that has started a newer task: the answer is dropped.
  channel->close();
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  EXPECT_FALSE(channel->try_recv());
}

// The reply lists 14:00 before 13:00 and the first entry wins, so 28.3 is expected and 27.1 must
// not appear.
TEST_F(PointForecastTasks, ObservationSendsTheFirstOfTheStation) {
  stations(station("KOUN"));
  answer("/nws/stations/KOUN/observations",
         R"({"type":"FeatureCollection","features":[)" +
             point_forecast_tasks_observation("2024-06-15T14:00:00+00:00", 28.3) + "," +
             point_forecast_tasks_observation("2024-06-15T13:00:00+00:00", 27.1) + "]}");
  auto channel = base::make_channel<PointObservation>();
  // Captured at debug level because the "unavailable" text is logged there; at a higher level the
  // zero count at the end would prove nothing.
  test_support::LogCapture log("debug");
  run_point_observation_task(client, kLat, kLon, channel, clock);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->station_id, "KOUN");
  // A float literal, since 28.3 as a double differs from its value rounded to float.
  EXPECT_EQ(m->observation.temperature, 28.3f);
  EXPECT_EQ(m->observation.timestamp, *base::parse_rfc3339("2024-06-15T14:00:00Z"));
  EXPECT_FALSE(channel->try_recv());
  EXPECT_EQ(log.count("point obs unavailable"), 0u);
}

// Three ways to end without an observation share one channel, which must stay empty throughout.
// Each block has its own log capture, so lines from one case do not count in the next.
TEST_F(PointForecastTasks, NoObservationNoMessage) {
  auto channel = base::make_channel<PointObservation>();
  {
    stations("");
    test_support::LogCapture log("debug");
    run_point_observation_task(client, kLat, kLon, channel, clock);
    EXPECT_FALSE(channel->try_recv());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count("DEBUG gustline::app] point obs unavailable: no nearby station"), 1u)
        << log.lines()[0];
  }
  {
    // A points reply of another shape names no stations.
    answer("/nws/points/35.2000,-97.4400", R"([{"properties":{"observationStations":"x"}}])");
    test_support::LogCapture log("debug");
    run_point_observation_task(client, kLat, kLon, channel, clock);
    EXPECT_FALSE(channel->try_recv());
    EXPECT_EQ(log.count("point obs unavailable: no observation stations for this point"), 1u);
  }
  {
    // Also restores the points reply that the block before replaced.
    stations(station("KOUN"));
    answer("/nws/stations/KOUN/observations", R"({"type":"FeatureCollection","features":[]})");
    test_support::LogCapture log("debug");
    run_point_observation_task(client, kLat, kLon, channel, clock);
    EXPECT_FALSE(channel->try_recv());
    // A station without observations leaves no log line even at debug level, unlike the two cases
    // above.
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(PointForecastTasks, GaugeLookUpSendsTheNearestGaugeWithinItsRadius) {
  // Gauges round Norman in the service's reply order, the most severe first:
  // Tecumseh (major, 49 km off), Oklahoma City (minor, 29.5 km) and Norman
  // (20.9 km), which is the nearest.
  server.file("/water/nwps/v1/gauges", test_support::source_fixture("dezova/tests/fixtures/river/gauges.json"));
  auto channel = base::make_channel<PointGauge>();
  run_point_gauge_task(client, kLat, kLon, channel);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->error);
  ASSERT_TRUE(m->gauge);
  EXPECT_EQ(m->gauge->lid, "NRMO2");
  // The tolerance is 50 m, far less than the 8.6 km to the next nearest gauge.
  EXPECT_NEAR(m->distance_km, 20.86, 0.05);
  EXPECT_FALSE(channel->try_recv()) << "one message";
  // The box asked for holds the 30 km circle round the point.
  const auto q = server.requests().back();
  // A missing parameter becomes "nan", which std::stod accepts and EXPECT_NEAR rejects, so it
  // shows up as a failed check and not as an exception.
  const auto number = [&](const char* name) { return std::stod(q.query_param(name).value_or("nan")); };
  // One degree of latitude is about 111.19 km, so 30 km is 0.270 degrees and the southern edge
  // lies near 34.930.
  EXPECT_NEAR(number("bbox.ymin"), kLat - 30 / 111.19, 0.01);
  EXPECT_NEAR(number("bbox.ymax"), kLat + 30 / 111.19, 0.01);
  // Meridians draw together by the cosine of the latitude: 0.270 / 0.817 is 0.330 degrees, which
  // puts the western edge near -97.770.
  EXPECT_NEAR(number("bbox.xmin"), kLon - 30 / 111.19 / std::cos(kLat * std::numbers::pi / 180), 0.01);
  EXPECT_NEAR(number("bbox.xmax"), kLon + 30 / 111.19 / std::cos(kLat * std::numbers::pi / 180), 0.01);

  // Far from every gauge of the reply: no gauge, and no error either.
  run_point_gauge_task(client, 36.4, -99.0, channel);
  m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->gauge) << m->gauge->lid;
  EXPECT_FALSE(m->error);

  server.route("GET", "/water/nwps/v1/gauges",
               [](const FixtureRequest&) { return FixtureResponse{503, {}, "down for maintenance"}; });
  run_point_gauge_task(client, kLat, kLon, channel);
  m = channel->try_recv();
  ASSERT_TRUE(m);
  // No gauge together with an error means the look-up failed; no gauge without one, as above,
  // means none is near.
  EXPECT_FALSE(m->gauge);
  ASSERT_TRUE(m->error);
  EXPECT_NE(m->error->find("503"), std::string::npos) << *m->error;
}

TEST(PointGaugeLookUp, TheBoxHoldsTheCircleAndTheRadiusIsKept) {
  // The points 29.9 km north, east, south and west of the centre lie inside
  // the box, at the equator, in the mid-latitudes and next to the pole.
  for (const double lat : {0.0, 35.2, 60.0, 89.9}) {
    SCOPED_TRACE(lat);
    const PointGaugeBox box = point_gauge_box(lat, -97.44);
    for (const double bearing : {0.0, 90.0, 180.0, 270.0}) {
      // Longitude comes first here and in the result, but second in point_gauge_box. The 100 m
      // short of the radius leaves room for rounding.
      const auto p = destination_point(-97.44, lat, bearing, 29.9);
      EXPECT_LE(box.south, p[1]);
      EXPECT_GE(box.north, p[1]);
      if (lat < 89) {  // over the pole the east-west reach is cut short on purpose
        EXPECT_LE(box.west, p[0]);
        EXPECT_GE(box.east, p[0]);
      }
    }
    // At 89.9 degrees the cosine rule would ask for about 155 degrees on either side; the width
    // has to stay within 60 in total.
    EXPECT_LE(box.east - box.west, 60.0);
  }
  // At the edge of the radius: 29.9 km is in, 30.1 km is out; a gauge at a
  // position that is not a number is never chosen.
  const auto at = [](double km) {
    const auto p = destination_point(-97.44, 35.2, 45, km);
    dezova::RiverGauge g;
    g.lon = p[0];
    g.lat = p[1];
    return g;
  };
  dezova::RiverGauge nowhere;
  // Comparisons with NaN are false, so a search that began with this first entry and replaced it
  // just for a smaller distance would never leave it.
  nowhere.lat = std::nan("");
  nowhere.lon = -97.44;
  const std::vector<dezova::RiverGauge> gauges{nowhere, at(30.1), at(29.9)};
  const auto nearest = nearest_point_gauge(gauges, 35.2, -97.44);
  ASSERT_TRUE(nearest);
  // The result's first member is the index in the span passed in: entry 2, the gauge at 29.9 km.
  EXPECT_EQ(nearest->first, 2u);
  // Without that entry, the NaN position and the gauge at 30.1 km remain, and neither qualifies.
  EXPECT_FALSE(nearest_point_gauge(std::span(gauges).first(2), 35.2, -97.44));
}

}  // namespace
}  // namespace gustline
