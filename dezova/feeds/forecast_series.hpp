#pragma once
// Numeric series of the point-forecast reply's daily and hourly blocks.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace dezova {

// The integer entries of the block's "time" array (others are left out).
std::vector<std::int64_t> read_forecast_times(const base::json::Value& block);

// One slot per element of the block's "time" array: the whole numbers, and
// nothing for any other element, so that each slot still pairs with the
// values at its own position.
std::vector<std::optional<std::int64_t>> read_forecast_time_slots(const base::json::Value& block);

// One entry per element of the array under `key`: numbers as they are, anything else NaN.
std::vector<double> read_forecast_series(const base::json::Value& block, std::string_view key);

}  // namespace dezova
