#pragma once
// The forecast at one point of the map: the National Weather Service's
// forecast and hourly forecast for the point where it has one, the open
// weather-model service's seven days otherwise. Both roads fill the same
// period record. Calls block: run them on the runtime.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

class NwsPointLookup;

namespace service {
inline constexpr std::string_view kOpenMeteo = "https://api.open-meteo.com";
}  // namespace service

struct ForecastPeriod {
  std::string name;
  std::string short_forecast;
  std::string wind;                                // as shown: direction and speed
  std::optional<float> wind_speed;                 // mph
  std::optional<float> wind_direction;             // degrees clockwise from north
  std::chrono::sys_seconds start_time{};           // UTC
  float temperature = 0;                           // the source's unit; NaN when unknown
  std::optional<std::uint8_t> precip_probability;  // percent
  bool is_daytime = true;

  bool operator==(const ForecastPeriod&) const = default;
};

struct PointForecast {
  std::string source;  // "NWS OUN", "NWS" or "Open-Meteo"
  std::vector<ForecastPeriod> periods;
  std::vector<ForecastPeriod> hourly;
};

// The short text of a weather interpretation code; empty for a code without one.
std::string weather_code_text(std::int32_t code);

// One of the sixteen compass points; a negative or NaN direction reads as north.
std::string_view compass_point(double degrees);

// The periods of a forecast reply's "/properties/periods". Elements that are
// no object or have no RFC 3339 "startTime" are left out.
// Errors: the JSON reader's, "forecast has no periods".
base::Result<std::vector<ForecastPeriod>> parse_nws_forecast_periods(std::string_view text);

// The hourly arrays of the open weather-model reply, walked one period at a
// time. Times and values pair by their position in the reply: a time that is
// missing or not a whole number gives no period and takes its values with it.
// A null value is a missing one.
struct OpenMeteoHourly {
  std::vector<std::optional<std::int64_t>> times;  // Unix seconds
  std::vector<double> temperature;                 // NaN for null
  std::vector<double> precip_probability;
  std::vector<double> wind_speed;
  std::vector<double> wind_direction;
  std::int64_t now = 0;  // Unix seconds; hours before now - 3600 are skipped
  std::size_t next = 0;
};

// The next period, or nothing when the time list is exhausted.
std::optional<ForecastPeriod> next_hourly_period(OpenMeteoHourly& state);

// Seven days and the hours from about now on, source "Open-Meteo".
// Errors: the HTTP client's, the JSON reader's, "open-meteo: <reason>",
// "no daily forecast in response".
base::Result<PointForecast> fetch_openmeteo_forecast(const base::HttpClient& client, double latitude,
                                                     double longitude,
                                                     const base::Clock& clock = base::clock());

// The National Weather Service's forecast for the point; where the service has
// none (the points lookup fails or names no forecast) the open weather-model
// forecast. Forecast addresses named by the points reply are followed only
// over https to the service's own host. The point's metadata through
// `points` when given, so readers of the same point ask for it once.
base::Result<PointForecast> fetch_point_forecast(const base::HttpClient& client, double latitude,
                                                 double longitude, const base::Clock& clock = base::clock(),
                                                 NwsPointLookup* points = nullptr);

}  // namespace dezova
