#pragma once
// Small synthetic volumes for the pane's radar layer and intake tests: one
// sweep per elevation, 360 one-degree radials of reflectivity (and velocity
// when asked), at a site near Chicago.

#include <chrono>
#include <memory>
#include <vector>

#include "radar-archive/scan.hpp"

namespace gustline::scan_fixture {

struct ScanSpec {
  std::vector<float> elevations{0.5f, 1.5f, 2.4f};
  float dbz = 30.0f;
  bool velocity = false;
  bool site = true;
  int minute = 0;  // volume time 2024-05-06 20:MM UTC
};

// Radial `a` (one degree wide, centred at a + 0.5) of sweep `number` at `elevation`.
inline radar_archive::RadarRadial fixture_radial(int a, std::uint8_t number, float elevation) {
  radar_archive::RadarRadial r;
  r.azimuth_deg = 0.5f + static_cast<float>(a);
  r.azimuth_spacing_deg = 1.0f;
  r.azimuth_number = static_cast<std::uint16_t>(a + 1);
  r.elevation_number = number;
  r.elevation_deg = elevation;
  return r;
}

inline radar_archive::SharedScan make_scan(const ScanSpec& spec) {
  using namespace radar_archive;
  RadarScan scan;
  if (spec.site) scan.site = RadarSite{{'K', 'L', 'O', 'T'}, 41.6044f, -88.0847f, 202, 20};
  scan.volume_time = ScanTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} +
                              std::chrono::hours{20} + std::chrono::minutes{spec.minute}};
  for (std::size_t e = 0; e < spec.elevations.size(); ++e) {
    RadarSweep sweep;
    sweep.elevation_number = static_cast<std::uint8_t>(e + 1);
    for (int a = 0; a < 360; ++a) {
      RadarRadial r = fixture_radial(a, sweep.elevation_number, spec.elevations[e]);
      MomentData ref;
      ref.gate_count = 200;
      ref.first_gate_range_m = 2125;
      ref.gate_interval_m = 250;
      ref.scale = 2.0f;
      ref.offset = 66.0f;
      ref.values = std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(spec.dbz * 2 + 66));
      r.reflectivity = ref;
      if (spec.velocity) {
        MomentData vel = ref;
        vel.values = std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(129 + 2 * (a % 20)));
        r.velocity = vel;
      }
      sweep.radials.push_back(std::move(r));
    }
    scan.sweeps.push_back(std::move(sweep));
  }
  return std::make_shared<const RadarScan>(std::move(scan));
}

}  // namespace gustline::scan_fixture
