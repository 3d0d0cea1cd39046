#pragma once
// Names of GRIB2 parameters, categories, generating processes and fixed surfaces.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grib {

struct GribParameter {
  std::string name;
  std::string unit;
  std::string abbrev;
  bool operator==(const GribParameter&) const = default;
};

// Code Table 4.5 codes the decoder knows; any other code reads as Missing.
enum class FixedSurfaceType : std::uint8_t { Missing = 255 };
// Code Table 4.3 codes 0-18 and 192-196; any other code reads as Missing.
enum class GeneratingProcess : std::uint8_t {
  Analysis = 0,
  Forecast = 2,
  EnsembleForecast = 4,
  Missing = 255
};

FixedSurfaceType fixed_surface_type_from_code(std::uint8_t code);
GeneratingProcess generating_process_from_code(std::uint8_t code);

// Keyed by the raw discipline octet of section 0 and the category and number
// of section 4; table versions and centres are not consulted.
std::optional<GribParameter> lookup_grib2_parameter(std::uint8_t discipline, std::uint8_t category,
                                                    std::uint8_t number);
std::optional<GribParameter> lookup_meteorological_parameter(std::uint8_t category, std::uint8_t number);
std::string_view grib2_category_name(std::uint8_t discipline, std::uint8_t category);

// Row tables shared by the two lookups.
struct ParameterRow {
  std::uint8_t number;
  const char* abbrev;
  const char* name;
  const char* unit;
};
struct ParameterCategory {
  std::uint8_t discipline;
  std::uint8_t category;
  std::span<const ParameterRow> rows;
};

// A number within a table of categories; `carried` tells whether the category is there.
std::optional<GribParameter> find_in_category(std::span<const ParameterCategory> table,
                                              std::uint8_t discipline, std::uint8_t category,
                                              std::uint8_t number, bool& carried);

}  // namespace grib
