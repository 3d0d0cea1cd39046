#pragma once
// Air Quality Index observations of the last hour inside a box: one record
// per monitor and pollutant.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kAirNow = "https://www.airnowapi.org";
}

struct AirQualityObs {
  std::string parameter;
  std::string site_name;
  double lat = 0;
  double lon = 0;
  std::int32_t aqi = 0;
  std::uint8_t category = 1;  // 1 to 6
  bool operator==(const AirQualityObs&) const = default;
};

// The AQI category of a rounded index: 1 up to 50 ... 6 from 301.
std::uint8_t aqi_category(std::int32_t aqi);

// The reply must be a JSON array (the reader's error otherwise). A row that
// does not read as an observation (a required value missing or null, a key
// given twice, a category with a fraction) is skipped with a warning under
// dezova::stations, so one damaged row costs only itself.
base::Result<std::vector<AirQualityObs>> read_air_quality(std::string_view text);

// The key travels in the query only; no log record or error text holds it.
base::Result<std::vector<AirQualityObs>> fetch_air_quality(const base::HttpClient& client,
                                                           std::string_view key, double west, double south,
                                                           double east, double north, base::UtcTime now);

// The request address (with the key), for the fetch and its tests.
std::string air_quality_url(std::string_view key, double west, double south, double east, double north,
                            base::UtcTime now);

}  // namespace dezova
