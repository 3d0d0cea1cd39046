/*
 * Looks up a contour kind's name, label, model record and line spacing in one constant table, with
 * the enum's value as row index. A kind drawn from a single record keeps its spacing in the
 * descriptor, a composite in its row. Unit conversion stands apart, as a switch on the kind.
 */
#include "dezova/feeds/models/contour_fields.hpp"

#include <array>
#include <cmath>

namespace dezova {

namespace {

struct KindRow {
  std::string_view name, label;
  std::optional<HrrrFieldDescriptor> descriptor;
  float composite_interval = 0;  // the composites' line spacing
};

// Rows stand in the order of ContourKind: a new kind needs its row at the same place, and the 14
// raised here and in contour_fields_row.
const std::array<KindRow, 14>& kinds() {
  static const std::array<KindRow, 14> rows = {{
      {"Off", "Off", std::nullopt},
      {"Mslp", "MSLP", HrrrFieldDescriptor{"MSLMA", "mean sea level", 2.0f}},
      {"T2m", "2 m temp", HrrrFieldDescriptor{"TMP", "2 m above ground", 5.0f}},
      {"Td2m", "2 m dewpoint", HrrrFieldDescriptor{"DPT", "2 m above ground", 5.0f}},
      {"Cape", "SB-CAPE", HrrrFieldDescriptor{"CAPE", "surface", 500.0f}},
      {"Srh", "0-3 km SRH", HrrrFieldDescriptor{"HLCY", "3000-0 m above ground", 100.0f}},
      {"Stp", "STP (fixed)", std::nullopt, 0.5f},
      {"Scp", "SCP", std::nullopt, 2.0f},
      {"Ehi", "EHI 0-1 km", std::nullopt, 1.0f},
      {"Lapse700500", "700-500 lapse", std::nullopt, 0.5f},
      {"Lapse850500", "850-500 lapse", std::nullopt, 0.5f},
      {"EffShear", "Eff. bulk shear", std::nullopt, 10.0f},
      {"EffSrh", "Eff. SRH", std::nullopt, 100.0f},
      {"StpEff", "STP (effective)", std::nullopt, 0.5f},
  }};
  return rows;
}

// A value past the last kind reads the Off row: no descriptor, spacing 0.
const KindRow& contour_fields_row(ContourKind k) {
  return kinds()[static_cast<std::size_t>(k) < 14 ? static_cast<std::size_t>(k) : 0];
}

}  // namespace

std::string_view contour_kind_name(ContourKind k) {
  return contour_fields_row(k).name;
}
std::string_view contour_kind_label(ContourKind k) {
  return contour_fields_row(k).label;
}
std::optional<HrrrFieldDescriptor> hrrr_field_descriptor(ContourKind k) {
  return contour_fields_row(k).descriptor;
}

float contour_interval(ContourKind k) {
  const auto& r = contour_fields_row(k);
  return r.descriptor ? r.descriptor->interval : r.composite_interval;
}

// Spacings are in the converted unit: 101325 Pa gives 1013.25 hPa, 300 K gives 540 - 459.67 =
// 80.33 degrees Fahrenheit.
float contour_display_value(ContourKind k, float v) {
  if (!std::isfinite(v)) return v;
  switch (k) {
    case ContourKind::Mslp:
      return v / 100.0f;
    case ContourKind::T2m:
    case ContourKind::Td2m:
      return v * 9.0f / 5.0f - 459.67f;
    default:
      return v;
  }
}

}  // namespace dezova
