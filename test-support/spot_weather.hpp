#pragma once
// The weather services of one spot in Norman, Oklahoma, as the status tests
// play them: the alerts list (a tornado warning over the point) with its
// zones, the point's station list and the station's newest observation.

#include <functional>

#include <fmt/core.h>

#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"

namespace test_support {

inline std::string nws_quantity(const char* v) {
  return fmt::format(R"({{"unitCode":"wmoUnit:x","value":{},"qualityControl":"V"}})", v);
}

// `observation_status` gives the status of the observations answer at each request.
inline void serve_spot_weather(FixtureServer& server, std::function<int()> observation_status = [] { return 200; }) {
  serve_alert_zones(server);
  serve_text(server, "/alerts/active", alerts_fixture("active.geojson"));
  server.route_prefix("GET", "/points/", [](const FixtureRequest&) {
    return geojson_answer(
        R"({"type":"Feature","properties":{"gridId":"OUN","gridX":44,"gridY":36,
 "observationStations":"https://api.weather.gov/gridpoints/OUN/44,36/stations"}})");
  });
  serve_text(server, "/gridpoints/OUN/44,36/stations",
             R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":
 {"stationIdentifier":"KOUN","name":"Norman, University of Oklahoma Westheimer Airport"}}]})");
  server.route("GET", "/stations/KOUN/observations", [observation_status](const FixtureRequest&) {
    const std::string body = fmt::format(
        R"({{"type":"FeatureCollection","features":[{{"type":"Feature","properties":{{)"
        R"("timestamp":"2024-05-07T02:35:00+00:00","temperature":{},"dewpoint":{},"relativeHumidity":{},)"
        R"("windSpeed":{},"windGust":{},"windDirection":{},"barometricPressure":{},"seaLevelPressure":{}}}}}]}})",
        nws_quantity("22.2"), nws_quantity("15.6"), nws_quantity("65.3"), nws_quantity("22.2"),
        nws_quantity("37.04"), nws_quantity("200"), nws_quantity("97000"), nws_quantity("101325"));
    return geojson_answer(body, observation_status());
  });
}

}  // namespace test_support
