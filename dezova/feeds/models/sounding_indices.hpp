#pragma once
// A vertical profile at one point and what the severe-weather forecaster reads
// off it: a lifted parcel, storm-relative helicity with a right-moving storm,
// bulk shear and the composite indices, the effective inflow layer, and the
// profile as CSV text. Everything is pure arithmetic in doubles; a quantity
// that cannot be computed is absent, never an error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.hpp"

namespace dezova {

struct SoundingLevel {
  double pressure_hpa = 0;
  double temp_c = 0;
  double dewpt_c = 0;
  double u_ms = 0;  // towards east
  double v_ms = 0;  // towards north
  bool operator==(const SoundingLevel&) const = default;
};

// A profile at one point, the lowest level first and pressure falling upward.
// The model sounding and the observed balloon sounding share it; `run_time`
// is the model run, or the synoptic time of an observation (hour 0).
struct ModelSounding {
  std::vector<SoundingLevel> levels;
  double lon = 0;
  double lat = 0;
  base::SysTime run_time{};
  std::uint8_t forecast_hour = 0;
};

// Metres above level 0, by the hypsometric step with the layer's mean
// temperature (no humidity correction).
std::vector<double> compute_level_heights(std::span<const SoundingLevel> levels);

struct ParcelResult {
  std::optional<double> lfc_m;        // above level 0
  std::optional<double> el_m;         // above level 0
  std::vector<double> parcel_temp_c;  // one per level of the profile
  double cape_jkg = 0;                // >= 0
  // <= 0: the negative area below the level of free convection. A parcel with no
  // buoyant layer (CAPE 0) has nothing to be inhibited from, so it has no CIN.
  std::optional<double> cin_jkg;
  double lcl_m = 0;                   // above the parcel's start level
};
// Nothing when fewer than three levels lie at or above `start`.
std::optional<ParcelResult> lift_parcel(std::span<const SoundingLevel> levels, std::size_t start);

struct WindVector {  // m/s towards east (u) and north (v)
  double u = 0, v = 0;
};
// 7.5 m/s to the right of the 0-6 km shear from the 0-6 km mean wind.
std::optional<WindVector> bunkers_right_motion(std::span<const SoundingLevel> levels);

// The wind at height z in the coordinate of `heights`: the lowest level's wind
// below it, nothing above the top.
std::optional<WindVector> wind_at_height(std::span<const SoundingLevel> levels,
                                         std::span<const double> heights, double z);
// Storm-relative helicity of [bottom, top] in whole 250 m steps, m^2/s^2.
std::optional<double> layer_storm_relative_helicity(std::span<const SoundingLevel> levels,
                                                    std::span<const double> heights, double bottom,
                                                    double top);
// The same from level 0 over `depth_m`, on the profile's own heights.
std::optional<double> storm_relative_helicity(std::span<const SoundingLevel> levels, double depth_m);

struct SoundingIndices {
  double sbcape_jkg = 0;
  double lcl_m = 0;
  double srh_0_1_m2s2 = 0;
  double srh_0_3_m2s2 = 0;
  double shear_0_6_kt = 0;
  double scp = 0;
  double stp = 0;
  double ehi_0_1 = 0;
};
std::optional<SoundingIndices> compute_sounding_indices(std::span<const SoundingLevel> levels);

enum class EffectiveParameter : std::uint8_t { EffShear, EffSrh, StpEff };
// One effective-layer parameter of a column whose `heights` may have any
// origin (heights above level 0 for a sounding, geopotential heights for a
// model grid column); nothing without an effective inflow layer.
std::optional<double> effective_layer_parameter(std::span<const SoundingLevel> levels,
                                                std::span<const double> heights, EffectiveParameter which);

struct EffectiveIndices {
  std::optional<double> ebwd_kt;
  std::optional<double> stp_effective;
  double esrh_m2s2 = 0;
};
std::optional<EffectiveIndices> compute_effective_indices(const ModelSounding& sounding);

// The indices as "index,value" lines, an empty line and the level table.
std::string format_sounding_csv(const ModelSounding& sounding);

}  // namespace dezova
