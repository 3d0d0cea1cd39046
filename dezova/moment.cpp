/*
 * Keeps the fixed facts about each radar moment in one table, from which the lookups here read.
 * Going from a moment to its facts is an index by enumerator value; going from a name to a moment
 * is a search.
 */
#include "dezova/moment.hpp"

namespace dezova {
namespace {

struct Row {
  Moment moment;
  std::string_view label;
  std::string_view name;
  float min, max;
  radar_archive::MomentSlot slot;
};

using radar_archive::MomentSlot;
// The rows must stand in the order of the Moment enumerators, as row() uses the value as an index;
// a row out of place would give one moment another's label, range and slot.
constexpr Row kRows[] = {
    {Moment::Reflectivity, "REF", "Reflectivity", -32.0f, 95.0f, MomentSlot::Reflectivity},
    {Moment::Velocity, "VEL", "Velocity", -127.0f, 127.0f, MomentSlot::Velocity},
    {Moment::SpectrumWidth, "SW", "SpectrumWidth", 0.0f, 63.0f, MomentSlot::SpectrumWidth},
    {Moment::DifferentialReflectivity, "ZDR", "DifferentialReflectivity", -7.9f, 7.9f,
     MomentSlot::DifferentialReflectivity},
    {Moment::DifferentialPhase, "PHI", "DifferentialPhase", 0.0f, 360.0f, MomentSlot::DifferentialPhase},
    {Moment::SpecificDifferentialPhase, "KDP", "SpecificDifferentialPhase", -2.0f, 8.0f,
     MomentSlot::SpecificDifferentialPhase},
    {Moment::CorrelationCoefficient, "CC", "CorrelationCoefficient", 0.0f, 1.05f,
     MomentSlot::CorrelationCoefficient},
};

const Row& row(Moment m) {
  return kRows[static_cast<std::size_t>(m)];
}

}  // namespace

std::string_view moment_label(Moment m) {
  return row(m).label;
}
std::string_view moment_name(Moment m) {
  return row(m).name;
}
std::pair<float, float> value_range(Moment m) {
  return {row(m).min, row(m).max};
}
radar_archive::MomentSlot moment_source_slot(Moment m) {
  return row(m).slot;
}

// Matches the full name exactly, case included: "Velocity" is found, "VEL" is not.
std::optional<Moment> moment_from_name(std::string_view name) {
  for (const auto& r : kRows)
    if (r.name == name) return r.moment;
  return std::nullopt;
}

}  // namespace dezova
