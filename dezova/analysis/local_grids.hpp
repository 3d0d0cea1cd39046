#pragma once
// Single-radar grids from the reflectivity sweeps of one volume, on a 0.01°
// latitude-longitude lattice around the radar: composite reflectivity, VIL,
// VIL density, echo tops, and the hail size and probability of the hail
// detection algorithm of Witt and others (1998).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

// Overlay codes of the six grids; bit (code - 20) of the wanted mask asks for one.
enum class LocalGridKind : std::uint8_t {
  CompositeLocal = 20,  // dBZ
  VilLocal = 21,        // kg/m²
  VilDensity = 22,      // g/m³
  EtopLocal = 23,       // thousands of feet
  HailMehs = 24,        // mm
  HailPosh = 25,        // percent
};

struct LocalGridRequest {
  // Heights of the 0 °C and the -20 °C level near the radar, metres above sea level.
  std::optional<std::pair<double, double>> freezing_levels;
  double site_elevation_m = 0;
  float echo_top_dbz = 18.0f;
  GridTime valid_time{};
  std::uint8_t wanted = 0;
  std::uint32_t grid_limit = 8192;  // the most columns or rows a grid keeps; 0 for the cap
};

inline constexpr std::uint32_t kLocalGridLimitCap = 8192;

inline constexpr double kLocalGridStepDeg = 0.01;

// The wanted grids in code order. Cells without a value are NaN; a column of
// one sweep gives the composite only; the hail grids need freezing levels.
// A grid wider or taller than the limit (at most kLocalGridLimitCap) is shrunk
// by resample_mrms_grid_parallel: each cell the largest value of its block, so
// a small hail core survives the shrink.
std::vector<std::pair<LocalGridKind, ModelGrid>> derive_local_radar_grids(std::span<const SweepImage> sweeps,
                                                                          const LocalGridRequest& request);

}  // namespace dezova
