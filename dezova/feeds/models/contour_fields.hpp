#pragma once
// Which model record draws each directly published contour kind, and how far
// apart its lines are.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dezova {

enum class ContourKind : std::uint8_t {
  Off,
  Mslp,
  T2m,
  Td2m,
  Cape,
  Srh,
  Stp,
  Scp,
  Ehi,
  Lapse700500,
  Lapse850500,
  EffShear,
  EffSrh,
  StpEff,
};

std::string_view contour_kind_name(ContourKind k);   // variant name: "Lapse700500"
std::string_view contour_kind_label(ContourKind k);  // picker label: "700-500 lapse"

struct HrrrFieldDescriptor {
  std::string_view grib_name;  // inventory variable
  std::string_view level;      // inventory level
  float interval = 0;          // between lines, in the kind's display unit
};

// Present for Mslp, T2m, Td2m, Cape and Srh; the composites and Off have none.
std::optional<HrrrFieldDescriptor> hrrr_field_descriptor(ContourKind k);

// The spacing of the kind's lines in its display unit: the descriptor's for
// the single fields, the composites' own, 0 for Off.
float contour_interval(ContourKind k);

// The model's value in the kind's display unit: hPa for pressure, degrees
// Fahrenheit for temperature and dew point; other kinds and non-finite values
// stay as they are.
float contour_display_value(ContourKind k, float v);

}  // namespace dezova
