#pragma once
// Electric-field readings for the station cards: the user's own field mill
// (a JSON feed at an address from the settings) and the public electric-field
// page (a text table of longitudes and timed values).

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kElectricField = "https://ppef.example-efield.net";
}

struct FieldMillReading {
  base::UtcTime time{};
  float kv_per_m = 0;
  bool operator==(const FieldMillReading&) const = default;
};

using PpefTime = std::chrono::sys_time<std::chrono::minutes>;

struct PpefRow {
  std::vector<float> values;  // NaN where a column is not a number
  PpefTime time{};
};

struct PpefTable {
  std::vector<double> longitudes;
  std::vector<PpefRow> rows;  // never empty
};

// Walks `candidates` from `next`: the next object that gives a value
// ("kv_per_m", "kvm", "field") and a time ("time", else "timestamp").
std::optional<FieldMillReading> next_field_mill_reading(std::span<const base::json::Value> candidates,
                                                        std::size_t& next);

// The address comes from the settings and is fetched only when it is an
// http or https address. Errors: the client's, "field-mill address must be
// an http or https address", "no readings in the field-mill response".
base::Result<std::vector<FieldMillReading>> fetch_field_mill_json(const base::HttpClient& client,
                                                                  std::string_view url);
base::Result<std::vector<FieldMillReading>> read_field_mill_json(std::string_view text);

// Errors: the client's, "PPEF page carried no data rows".
base::Result<PpefTable> fetch_ppef_page_readings(const base::HttpClient& client);
base::Result<PpefTable> read_ppef_page(std::string_view text);

// The newest row's value at a longitude, interpolated between its two columns.
std::optional<std::pair<PpefTime, float>> interpolate_latest_at_longitude(const PpefTable& table, double lon);

}  // namespace dezova
