#include "dezova/radar/moment.hpp"

#include "base/ascii.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {
namespace {

struct MomentRow {
  Moment moment;
  std::string_view label;
  float min, max;
  radar_archive::MomentSlot slot;
};

using radar_archive::MomentSlot;
constexpr MomentRow kRows[] = {
    {Moment::Reflectivity, "REF", -32.0f, 95.0f, MomentSlot::Reflectivity},
    {Moment::Velocity, "VEL", -127.0f, 127.0f, MomentSlot::Velocity},
    {Moment::SpectrumWidth, "SW", 0.0f, 63.0f, MomentSlot::SpectrumWidth},
    {Moment::DifferentialReflectivity, "ZDR", -7.9f, 7.9f, MomentSlot::DifferentialReflectivity},
    {Moment::DifferentialPhase, "PHI", 0.0f, 360.0f, MomentSlot::DifferentialPhase},
    {Moment::SpecificDifferentialPhase, "KDP", -2.0f, 8.0f, MomentSlot::SpecificDifferentialPhase},
    {Moment::CorrelationCoefficient, "CC", 0.0f, 1.05f, MomentSlot::CorrelationCoefficient},
};

const MomentRow& moment_row(Moment m) {
  return kRows[static_cast<std::size_t>(m)];
}

}  // namespace

std::string_view moment_label(Moment m) {
  return moment_row(m).label;
}
std::string_view moment_name(Moment m) {
  return kMomentNames[static_cast<std::size_t>(m)];
}
std::pair<float, float> value_range(Moment m) {
  return {moment_row(m).min, moment_row(m).max};
}
radar_archive::MomentSlot moment_source_slot(Moment m) {
  return moment_row(m).slot;
}

std::optional<Moment> moment_from_name(std::string_view name) {
  for (const auto& r : kRows)
    if (moment_name(r.moment) == name) return r.moment;
  return std::nullopt;
}

std::optional<Moment> parse_radar_moment_name(std::string_view t) {
  static constexpr std::pair<std::string_view, Moment> kNames[] = {
      {"ref", Moment::Reflectivity},
      {"vel", Moment::Velocity},
      {"zdr", Moment::DifferentialReflectivity},
      {"phi", Moment::DifferentialPhase},
      {"kdp", Moment::SpecificDifferentialPhase},
      {"rho", Moment::CorrelationCoefficient},
      {"sw", Moment::SpectrumWidth},
      {"cc", Moment::CorrelationCoefficient},
  };
  for (auto [name, m] : kNames)
    if (base::ascii_iequals(t, name)) return m;
  return std::nullopt;
}

}  // namespace dezova
