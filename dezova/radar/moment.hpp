#pragma once
// The radar moments: one table of what the program knows of each, in the
// order that is their number everywhere (the settings file stores the
// variant names). Every per-moment list (labels, units, ranges, colour
// tables, titles, typed words) is read from this table, so a moment is added
// by a row here and its colour table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "radar-archive/scan.hpp"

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

struct MomentInfo {
  Moment moment;
  std::string_view name;   // the variant name as stored: "Reflectivity"
  std::string_view label;  // the short label shown, linked and keyed: "REF"
  std::string_view word;   // what people type (command line, links, the server): "ref"
  std::string_view unit;   // of its values: "dBZ"; a wind speed's is m/s
  float low, high;         // the display range, also the colour bar's without a table
  bool wind_speed;         // shown in the user's velocity unit
  bool dealiased;          // unfolded when the dealias setting is on
  // The radial slot that holds it. Where a sweep carries no KDP of its own,
  // the sweep image derives it from differential phase.
  radar_archive::MomentSlot slot;
  std::string_view table_slug;  // the built-in colour table's name, also looked up in the palettes
  std::string_view title;       // in plain words, for the panel, the catalogue and the tour
  std::string_view description;
};

inline constexpr auto kMoments = std::to_array<MomentInfo>({
    {Moment::Reflectivity, "Reflectivity", "REF", "ref", "dBZ", -32.0f, 95.0f, false, false,
     radar_archive::MomentSlot::Reflectivity, "REF", "Rain intensity (reflectivity)",
     "How heavy the precipitation is \u2014 the classic green-to-red radar picture"},
    {Moment::Velocity, "Velocity", "VEL", "vel", "m/s", -127.0f, 127.0f, true, true,
     radar_archive::MomentSlot::Velocity, "VEL", "Wind toward/away (velocity)",
     "Wind blowing toward or away from the radar \u2014 how you spot rotation"},
    {Moment::SpectrumWidth, "SpectrumWidth", "SW", "sw", "m/s", 0.0f, 63.0f, true, false,
     radar_archive::MomentSlot::SpectrumWidth, "SW", "Turbulence (spectrum width)",
     "How turbulent the wind is inside the storm"},
    {Moment::DifferentialReflectivity, "DifferentialReflectivity", "ZDR", "zdr", "dB", -7.9f, 7.9f, false,
     false, radar_archive::MomentSlot::DifferentialReflectivity, "ZDR", "Drop shape (ZDR)",
     "Whether the drops are flat or round \u2014 big rain drops vs hail"},
    {Moment::DifferentialPhase, "DifferentialPhase", "PHI", "phi", "deg", 0.0f, 360.0f, false, false,
     radar_archive::MomentSlot::DifferentialPhase, "PHI", "Phase shift (PhiDP)",
     "Total phase shift the beam has picked up on its way out and back"},
    {Moment::SpecificDifferentialPhase, "SpecificDifferentialPhase", "KDP", "kdp", "deg/km", -2.0f, 8.0f,
     false, false, radar_archive::MomentSlot::SpecificDifferentialPhase, "KDP", "Rain rate in cores (KDP)",
     "Rainfall rate in the heaviest cores, unaffected by hail"},
    {Moment::CorrelationCoefficient, "CorrelationCoefficient", "CC", "cc", "", 0.0f, 1.05f, false, false,
     radar_archive::MomentSlot::CorrelationCoefficient, "RHO", "Debris and mixtures (CC)",
     "How uniform the targets are \u2014 tells rain from hail, debris and birds"},
});
inline constexpr std::size_t kMomentCount = kMoments.size();

constexpr std::size_t moment_index(Moment m) {
  return static_cast<std::size_t>(m);
}
// The moment of that number; none past the table.
constexpr std::optional<Moment> moment_of_index(std::size_t index) {
  if (index >= kMomentCount) return std::nullopt;
  return kMoments[index].moment;
}
// The moment of that number, the last one past the table (a number read
// from outside that must still show something).
constexpr Moment moment_or_last(std::size_t index) {
  return kMoments[index < kMomentCount ? index : kMomentCount - 1].moment;
}
// A moment past the table (a number cast from outside) reads as the last row.
constexpr const MomentInfo& moment_info(Moment m) {
  return kMoments[moment_index(moment_or_last(moment_index(m)))];
}

namespace detail {
template <class T, T MomentInfo::*field>
constexpr std::array<T, kMomentCount> moment_column() {
  std::array<T, kMomentCount> out{};
  for (std::size_t i = 0; i < kMomentCount; ++i) out[i] = kMoments[i].*field;
  return out;
}
}  // namespace detail

inline constexpr std::array<Moment, kMomentCount> kAllMoments =
    detail::moment_column<Moment, &MomentInfo::moment>();
// The variant names as stored ("Reflectivity", ...), in Moment order.
inline constexpr std::array<std::string_view, kMomentCount> kMomentNames =
    detail::moment_column<std::string_view, &MomentInfo::name>();
// "REF", "VEL", "SW", "ZDR", "PHI", "KDP", "CC"
inline constexpr std::array<std::string_view, kMomentCount> kMomentLabels =
    detail::moment_column<std::string_view, &MomentInfo::label>();
// "ref", "vel", "sw", "zdr", "phi", "kdp", "cc"
inline constexpr std::array<std::string_view, kMomentCount> kMomentWords =
    detail::moment_column<std::string_view, &MomentInfo::word>();

std::string_view moment_label(Moment m);
std::string_view moment_name(Moment m);
std::optional<Moment> moment_from_name(std::string_view name);

// The words people type (command line, deep links, the local server): each
// moment's word, and "rho" for the correlation coefficient, in any case.
std::optional<Moment> parse_radar_moment_name(std::string_view text);

// Display value range (min, max) in the moment's unit; also the colour-table range.
std::pair<float, float> value_range(Moment m);

// The radial slot that holds a moment, one quantity per slot.
radar_archive::MomentSlot moment_source_slot(Moment m);

}  // namespace dezova
