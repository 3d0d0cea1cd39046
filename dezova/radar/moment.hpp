#pragma once
// The seven radar moments. Their order is their number everywhere, the
// settings file included (which stores the variant names).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace radar_archive {
enum class MomentSlot : std::uint8_t;  // radar-archive/scan.hpp
}

namespace dezova {

enum class Moment : std::uint8_t {
  Reflectivity,
  Velocity,
  SpectrumWidth,
  DifferentialReflectivity,
  DifferentialPhase,
  SpecificDifferentialPhase,
  CorrelationCoefficient,
};

inline constexpr std::array<Moment, 7> kAllMoments = {
    Moment::Reflectivity,           Moment::Velocity,
    Moment::SpectrumWidth,          Moment::DifferentialReflectivity,
    Moment::DifferentialPhase,      Moment::SpecificDifferentialPhase,
    Moment::CorrelationCoefficient,
};

// "REF", "VEL", "SW", "ZDR", "PHI", "KDP", "CC"
std::string_view moment_label(Moment m);
// The variant names as stored ("Reflectivity", ...), in Moment order.
inline constexpr std::array<std::string_view, 7> kMomentNames = {
    "Reflectivity",           "Velocity",
    "SpectrumWidth",          "DifferentialReflectivity",
    "DifferentialPhase",      "SpecificDifferentialPhase",
    "CorrelationCoefficient",
};
std::string_view moment_name(Moment m);
std::optional<Moment> moment_from_name(std::string_view name);

// The short names people type (command line, deep links, the local server):
// "ref", "vel", "sw", "zdr", "phi", "kdp", "rho" or "cc" in any case.
std::optional<Moment> parse_radar_moment_name(std::string_view text);

// Display value range (min, max) in the moment's unit; also the colour-table range.
std::pair<float, float> value_range(Moment m);

// The radial slot that holds a moment, one quantity per slot. Where a sweep
// carries no KDP of its own, the sweep image derives it from differential phase.
radar_archive::MomentSlot moment_source_slot(Moment m);

}  // namespace dezova
