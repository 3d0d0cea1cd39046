#pragma once
// The model-difference layer's fields, by the settings' field index: what is
// compared, between which two models, and in what unit the map reads it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gustline {

struct ModelDiffField {
  std::string_view name, unit;
  double scale;  // the grids' SI value times this is the figure in `unit`
  std::string_view first, second;
};

inline constexpr std::array<ModelDiffField, 7> kModelDiffFields{{
    {"MSLP", "hPa", 0.01, "GFS", "ECMWF"},
    {"500 hPa height", "dam", 0.1, "GFS", "ECMWF"},
    {"2 m temp", "°C", 1.0, "GFS", "ECMWF"},
    {"10 m wind", "kt", 1.943844, "GFS", "ECMWF"},
    {"Total precip", "mm", 1.0, "GFS", "ECMWF"},
    {"Surface CAPE", "J/kg", 1.0, "HRRR", "RAP"},
    {"Storm-relative helicity", "m²/s²", 1.0, "HRRR", "RAP"},
}};

// An index past the table reads as its last field, as the settings clamp it.
inline const ModelDiffField& model_diff_field(std::uint8_t field) {
  return kModelDiffFields[std::min<std::size_t>(field, kModelDiffFields.size() - 1)];
}

}  // namespace gustline
