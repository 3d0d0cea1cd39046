#pragma once
// River gauges of the national water prediction service inside a box: each
// gauge's observed and forecast primary values and flood categories, the most
// severe observed flooding first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kWaterPrediction = "https://api.water.noaa.gov";
}

// In severity order.
enum class FloodCategory : std::uint8_t {
  Major = 0,
  Moderate = 1,
  Minor = 2,
  Action = 3,
  NoFlooding = 4,
  Other = 5
};

std::string_view flood_category_name(FloodCategory category);

struct RiverGauge {
  std::optional<double> observed_primary;
  std::optional<double> forecast_primary;
  std::string lid;
  std::string name;
  double lat = 0;
  double lon = 0;
  FloodCategory observed_category = FloodCategory::Other;
  FloodCategory forecast_category = FloodCategory::Other;
  bool operator==(const RiverGauge&) const = default;
};

inline constexpr std::size_t kMaxRiverGauges = 300;

// The category of an "observed" or "forecast" member (null when absent).
FloodCategory river_flood_category(const base::json::Value* value);

// A reply that is not a gauge document is an empty list; an HTML page at
// status 200 is an error.
base::Result<std::vector<RiverGauge>> fetch_river_gauges(const base::HttpClient& client, double south,
                                                         double west, double north, double east);
std::vector<RiverGauge> read_river_gauges(std::string_view text);

}  // namespace dezova
