/*
 * Keeps the two arrays of a block in step by position, so slot i of the times belongs to entry i
 * of a series; a block without the array gives an empty vector, not an error.
 */
#include "dezova/feeds/forecast_series.hpp"

#include <limits>

namespace dezova {

std::vector<std::optional<std::int64_t>> read_forecast_time_slots(const base::json::Value& block) {
  std::vector<std::optional<std::int64_t>> out;
  const auto* times = block.array_at("time");
  if (!times) return out;
  out.reserve(times->size());
  for (const auto& v : *times) out.push_back(v.integer());
  return out;
}

std::vector<std::int64_t> read_forecast_times(const base::json::Value& block) {
  std::vector<std::int64_t> out;
  // Leaving out an empty slot shifts the later times forward, so these indexes no longer match
  // those of a series.
  for (const auto& t : read_forecast_time_slots(block))
    if (t) out.push_back(*t);
  return out;
}

std::vector<double> read_forecast_series(const base::json::Value& block, std::string_view key) {
  std::vector<double> out;
  const auto* series = block.array_at(key);
  if (!series) return out;
  out.reserve(series->size());
  for (const auto& v : *series) out.push_back(v.number().value_or(std::numeric_limits<double>::quiet_NaN()));
  return out;
}

}  // namespace dezova
