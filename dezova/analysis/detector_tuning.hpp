#pragma once
// Thresholds of the storm detectors, set by the user in the settings.

#include <cstdint>
#include <string_view>

namespace dezova {

struct DetectorTuning {
  static constexpr std::string_view kName = "DetectorTuning";
  // Reflectivity (dBZ) a core must exceed for the hail-spike detector to look behind it.
  float tbss_core_dbz = 60.0f;
  // Differential reflectivity (dB) from which a gate counts toward a ZDR column.
  float zdr_min_db = 1.0f;
  // Least depth of a ZDR column, km.
  double zdr_min_depth_km = 1.0;
  // Cell size of the satellite lightning flash-extent density grid, degrees.
  double glm_fed_cell_deg = 0.05;
  // Minutes over which flashes are accumulated into that grid (signed).
  std::int64_t glm_fed_window_min = 15;

  friend bool operator==(const DetectorTuning&, const DetectorTuning&) = default;
};

}  // namespace dezova
