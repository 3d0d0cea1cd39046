// The point forecast and point observation tasks against a loopback weather
// service API and open weather-model API; answers read off their channels.

#include "app/tasks/point_forecast_tasks.hpp"

#include <gtest/gtest.h>

#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace gustline {
namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

constexpr double kLat = 35.2, kLon = -97.44;

std::string point_forecast_tasks_observation(const std::string& timestamp, double temperature) {
  return fmt::format(R"({{"id":"https://api.weather.gov/stations/KOUN/observations/{0}","type":"Feature",
    "properties":{{"timestamp":"{0}","temperature":{{"unitCode":"wmoUnit:degC","value":{1},"qualityControl":"V"}},
    "windSpeed":{{"unitCode":"wmoUnit:km_h-1","value":18.36,"qualityControl":"V"}}}}}})",
                     timestamp, temperature);
}

class PointForecastTasks : public ::testing::Test {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.rewrites = {{"https://api.weather.gov", server.base_url() + "/nws"},
                  {"https://api.open-meteo.com", server.base_url() + "/om"}};
    return o;
  }()};
  base::VirtualClock clock{*base::parse_rfc3339("2024-06-15T14:20:00Z")};

  void answer(const std::string& path, std::string body, int status = 200) {
    server.route("GET", path, [body = std::move(body), status](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/geo+json"}}, body};
    });
  }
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
  answer("/nws/points/35.2000,-97.4400", R"({"title":"Data Unavailable For Requested Point","status":404})",
         404);
  answer("/om/v1/forecast", R"({"daily":{"time":[1718409600],"weather_code":[61]}})");
  auto channel = base::make_channel<PointForecastMessage>();
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  ASSERT_TRUE(std::holds_alternative<dezova::PointForecast>(*m));
  const auto& f = std::get<dezova::PointForecast>(*m);
  EXPECT_EQ(f.source, "Open-Meteo");
  ASSERT_EQ(f.periods.size(), 1u);
  EXPECT_EQ(f.periods[0].short_forecast, "Light Rain");
  EXPECT_FALSE(channel->try_recv());

  answer("/nws/points/35.2000,-97.4400",
         R"({"properties":{"forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast"}})");
  answer("/nws/gridpoints/OUN/41,33/forecast", "", 503);
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  m = channel->try_recv();
  ASSERT_TRUE(m);
  ASSERT_TRUE(std::holds_alternative<std::string>(*m));
  EXPECT_EQ(std::get<std::string>(*m),
            "HTTP status server error (503 Service Unavailable) for url "
            "(https://api.weather.gov/gridpoints/OUN/41,33/forecast)");
  EXPECT_FALSE(channel->try_recv());

  // A window that has started a newer task: the answer is dropped.
  channel->close();
  run_point_forecast_task(client, kLat, kLon, channel, clock);
  EXPECT_FALSE(channel->try_recv());
}

TEST_F(PointForecastTasks, ObservationSendsTheFirstOfTheStation) {
  stations(station("KOUN"));
  answer("/nws/stations/KOUN/observations",
         R"({"type":"FeatureCollection","features":[)" +
             point_forecast_tasks_observation("2024-06-15T14:00:00+00:00", 28.3) + "," +
             point_forecast_tasks_observation("2024-06-15T13:00:00+00:00", 27.1) + "]}");
  auto channel = base::make_channel<PointObservation>();
  test_support::LogCapture log("debug");
  run_point_observation_task(client, kLat, kLon, channel, clock);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->station_id, "KOUN");
  EXPECT_EQ(m->observation.temperature, 28.3f);
  EXPECT_EQ(m->observation.timestamp, *base::parse_rfc3339("2024-06-15T14:00:00Z"));
  EXPECT_FALSE(channel->try_recv());
  EXPECT_EQ(log.count("point obs unavailable"), 0u);
}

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
    stations(station("KOUN"));
    answer("/nws/stations/KOUN/observations", R"({"type":"FeatureCollection","features":[]})");
    test_support::LogCapture log("debug");
    run_point_observation_task(client, kLat, kLon, channel, clock);
    EXPECT_FALSE(channel->try_recv());
    EXPECT_TRUE(log.lines().empty());
  }
}

}  // namespace
}  // namespace gustline
