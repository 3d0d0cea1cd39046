#include "dezova/feeds/forecast_series.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace dezova {

namespace {

const nlohmann::json* forecast_series_array_at(const nlohmann::json& block, std::string_view key) {
  if (!block.is_object()) return nullptr;
  auto it = block.find(key);
  if (it == block.end() || !it->is_array()) return nullptr;
  return &*it;
}

}  // namespace

std::vector<std::optional<std::int64_t>> read_forecast_time_slots(const nlohmann::json& block) {
  std::vector<std::optional<std::int64_t>> out;
  const auto* times = forecast_series_array_at(block, "time");
  if (!times) return out;
  out.reserve(times->size());
  for (const auto& v : *times) {
    std::optional<std::int64_t> t;
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        t = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
      t = v.get<std::int64_t>();
    }
    out.push_back(t);
  }
  return out;
}

std::vector<std::int64_t> read_forecast_times(const nlohmann::json& block) {
  std::vector<std::int64_t> out;
  for (const auto& t : read_forecast_time_slots(block))
    if (t) out.push_back(*t);
  return out;
}

std::vector<double> read_forecast_series(const nlohmann::json& block, std::string_view key) {
  std::vector<double> out;
  const auto* series = forecast_series_array_at(block, key);
  if (!series) return out;
  out.reserve(series->size());
  for (const auto& v : *series)
    out.push_back(v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN());
  return out;
}

}  // namespace dezova
