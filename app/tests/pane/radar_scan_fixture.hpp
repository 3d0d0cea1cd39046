#pragma once
// A synthetic KLOT volume for the radar overlays' tests: 360 one-degree
// radials of 400 gates (250 m) per tilt with reflectivity, velocity and
// correlation, and what a test plants in it: a debris cluster (strong echo,
// low correlation), a couplet of +-40 m/s, a range-folded velocity patch.

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/tests/pane/scan_fixture.hpp"
#include "radar-archive/scan.hpp"

namespace gustline::planted_scan {

inline constexpr int kGates = 400;
inline constexpr int kDebrisRow = 40, kCoupletRow = 100, kFoldedRow = 200;
inline constexpr int kPlantFirstGate = 80, kPlantLastGate = 90;

struct Spec {
  std::vector<float> elevations{0.5f, 1.5f};
  float dbz = 20.0f;
  float cc = 0.98f;
  bool correlation = true;
  bool debris = false;
  bool couplet = false;
  bool folded = false;
  int minute = 0;
  int radials = 360;  // fewer: a live volume still growing
};

inline std::uint8_t level2_word(float value, float scale, float offset) {
  return static_cast<std::uint8_t>(std::lround(value * scale + offset));
}

inline radar_archive::MomentData level2_moment(std::vector<std::uint8_t> words, float scale, float offset) {
  radar_archive::MomentData m;
  m.gate_count = kGates;
  m.first_gate_range_m = 2125;
  m.gate_interval_m = 250;
  m.scale = scale;
  m.offset = offset;
  m.values = std::move(words);
  return m;
}

inline radar_archive::SharedScan make(const Spec& spec) {
  using namespace radar_archive;
  RadarScan scan;
  scan.site = RadarSite{{'K', 'L', 'O', 'T'}, 41.6044f, -88.0847f, 202, 20};
  scan.volume_time = ScanTime{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours{20} +
                              std::chrono::minutes{spec.minute}};
  int left = spec.radials;
  for (std::size_t e = 0; e < spec.elevations.size() && left > 0; ++e) {
    RadarSweep sweep;
    sweep.elevation_number = static_cast<std::uint8_t>(e + 1);
    for (int a = 0; a < 360 && left > 0; ++a, --left) {
      RadarRadial r = scan_fixture::fixture_radial(a, sweep.elevation_number, spec.elevations[e]);
      std::vector<std::uint8_t> ref(kGates, level2_word(spec.dbz, 2, 66));
      std::vector<std::uint8_t> vel(kGates, level2_word(0, 2, 129));
      std::vector<std::uint8_t> cc(kGates, level2_word(spec.cc, 300, -60.5f));
      for (int g = kPlantFirstGate; g <= kPlantLastGate; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        if (spec.debris && a >= kDebrisRow && a < kDebrisRow + 3) {
          ref[gi] = level2_word(55, 2, 66);
          cc[gi] = level2_word(0.6f, 300, -60.5f);
        }
        if (spec.couplet && a == kCoupletRow) vel[gi] = level2_word(40, 2, 129);
        if (spec.couplet && a == kCoupletRow + 1) vel[gi] = level2_word(-40, 2, 129);
        if (spec.folded && a == kFoldedRow) vel[gi] = 1;
      }
      r.reflectivity = level2_moment(std::move(ref), 2, 66);
      r.velocity = level2_moment(std::move(vel), 2, 129);
      if (spec.correlation) r.correlation_coefficient = level2_moment(std::move(cc), 300, -60.5f);
      sweep.radials.push_back(std::move(r));
    }
    scan.sweeps.push_back(std::move(sweep));
  }
  return std::make_shared<const RadarScan>(std::move(scan));
}

}  // namespace gustline::planted_scan
