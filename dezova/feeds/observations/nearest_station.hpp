#pragma once
// The National Weather Service station nearest a point that has a recent
// report: the point's metadata, its list of observation stations, and up to
// three stations' recent observations, in the service's units.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

class NwsPointLookup;

// One report; a field is absent when its key is missing, null or not of the
// expected type.
struct NwsObservation {
  std::optional<std::chrono::sys_time<std::chrono::milliseconds>> timestamp;
  std::optional<float> temperature;          // °C
  std::optional<float> dewpoint;             // °C
  std::optional<float> relative_humidity;    // percent
  std::optional<float> wind_speed;           // km/h
  std::optional<float> wind_gust;            // km/h
  std::optional<float> wind_direction;       // degrees
  std::optional<float> barometric_pressure;  // Pa
  std::optional<float> sea_level_pressure;   // Pa
};

struct NwsStationObservations {
  std::string station_id;
  std::string name;                          // empty when the station list gives none
  std::vector<NwsObservation> observations;  // as the service orders them, newest first
};

// The observations of a station's reply ("features"[]."properties"); an
// element without "properties" is skipped.
std::vector<NwsObservation> read_nws_observations(std::string_view geojson_text);

// The first station among the point's nearest three whose newest report is at
// most two hours old; otherwise the station with the latest newest report;
// otherwise the last station's error. The station list's address comes from
// the point's reply and is followed only when it is an https address on the
// weather service's own host.
//
// Errors: "no observation stations for this point", "no nearby station",
// request and JSON errors. The point's metadata through `points` when given,
// so readers of the same point ask for it once.
base::Result<NwsStationObservations> fetch_nearest_station_observation(
    const base::HttpClient& client, double lat, double lon, const base::Clock& clock = base::clock(),
    NwsPointLookup* points = nullptr);

}  // namespace dezova
