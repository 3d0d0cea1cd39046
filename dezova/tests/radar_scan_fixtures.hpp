#pragma once
// Small synthetic scans for the sweep-image, dealiasing and volume-product
// tests, and the real Level II volumes decoded once per test process.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "radar-archive/scan.hpp"

namespace dezova::scan_fixtures {

// 8-bit moment data with scale 2, offset 66 (the Level II reflectivity
// coding): raw word w stands for (w - 66) / 2.
radar_archive::MomentData moment8(std::vector<std::uint8_t> words, float scale = 2.0f, float offset = 66.0f,
                                  std::int32_t first_gate_m = 2125, std::uint16_t interval_m = 250);
// The raw word of value v under moment8's default coding.
std::uint8_t word8(float v, float scale = 2.0f, float offset = 66.0f);

radar_archive::RadarRadial radial(float azimuth_deg, float elevation_deg, std::uint8_t elevation_number = 1,
                                  std::int64_t time_ms = 0);

// A site at the given position (KTST).
radar_archive::RadarSite site(float lat = 35.0f, float lon = -97.0f);

// A scan of one sweep per elevation, 720 radials at half-degree centres,
// every moment slot set by `fill` (radial, elevation index).
template <class Fill>
radar_archive::RadarScan full_scan(const std::vector<float>& elevations, Fill fill) {
  radar_archive::RadarScan scan;
  scan.site = site();
  for (std::size_t e = 0; e < elevations.size(); ++e) {
    radar_archive::RadarSweep sweep;
    sweep.elevation_number = static_cast<std::uint8_t>(e + 1);
    for (int r = 0; r < 720; ++r) {
      auto rad = radial(0.25f + 0.5f * static_cast<float>(r), elevations[e], sweep.elevation_number);
      fill(rad, e, r);
      sweep.radials.push_back(std::move(rad));
    }
    scan.sweeps.push_back(std::move(sweep));
  }
  return scan;
}

// The decoded real volume under ../shared/data/level2, or nothing when the
// data is absent. Decoded once per process.
const radar_archive::RadarScan* real_volume(const char* name);

}  // namespace dezova::scan_fixtures
