#pragma once
// A synthetic KLOT volume for the radar overlays' tests: 360 one-degree
// radials of 400 gates (250 m) per tilt with reflectivity, velocity and
// correlation, and what a test plants in it: a debris cluster (strong echo,
// low correlation), a couplet of +-40 m/s, a range-folded velocity patch.
// Debris and couplet sit in a storm of 45 dBZ (radials from three before to
// five after theirs, gates 70-100); `couplet_row` at kDebrisRow puts the
// rotation on the debris, as a tornado does. A hail spike is a storm of the
// same kind with a 62 dBZ core at gate 90 and, past its edge, 6 km of weak
// echo of low correlation on the radial of kSpikeRow.

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/tests/pane/scan_fixture.hpp"
#include "radar-archive/scan.hpp"

namespace gustline::planted_scan {

inline constexpr int kGates = 400;
inline constexpr int kDebrisRow = 40, kCoupletRow = 100, kFoldedRow = 200, kSpikeRow = 300;
inline constexpr int kSpikeCoreGate = 90, kSpikeGates = 24;
inline constexpr float kSpikeCoreDbz = 62.0f;
inline constexpr int kPlantFirstGate = 80, kPlantLastGate = 90;
inline constexpr int kStormFirstGate = 70, kStormLastGate = 100;

struct Spec {
  std::vector<float> elevations{0.5f, 1.5f};
  float dbz = 20.0f;
  float cc = 0.98f;
  bool correlation = true;
  bool debris = false;
  bool couplet = false;
  bool hail_spike = false;
  int couplet_row = kCoupletRow;
  bool storm = true;  // false: the signatures stand in the background echo
  // 720 radials of half a degree: azimuthally adjacent image rows, so a couplet
  // (on the radials of `couplet_row` and half a degree later) is one.
  bool half_degree = false;
  bool folded = false;
  // Echo (reflectivity and correlation) out to this gate only; beyond it the
  // gates hold no data. With `phase`, differential phase is flat over the
  // echo and climbs 5 degrees a gate beyond it, as noise does.
  int echo_gates = kGates;
  bool phase = false;
  int minute = 0;
  int radials = 360;  // in the volume (one sweep of 1-degree radials); fewer: a live volume still growing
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
    const int per_degree = spec.half_degree ? 2 : 1;
    for (int i = 0; i < 360 * per_degree && left > 0; ++i, --left) {
      const int a = i / per_degree;  // the degree the radial lies in
      RadarRadial r = scan_fixture::fixture_radial(a, sweep.elevation_number, spec.elevations[e]);
      if (spec.half_degree) {
        r.azimuth_deg = 0.25f + 0.5f * static_cast<float>(i);
        r.azimuth_spacing_deg = 0.5f;
        r.azimuth_number = static_cast<std::uint16_t>(i + 1);
      }
      const bool couplet_cw = spec.couplet && i == spec.couplet_row * per_degree;
      const bool couplet_ccw = spec.couplet && i == spec.couplet_row * per_degree + 1;
      std::vector<std::uint8_t> ref(kGates, level2_word(spec.dbz, 2, 66));
      std::vector<std::uint8_t> vel(kGates, level2_word(0, 2, 129));
      std::vector<std::uint8_t> cc(kGates, level2_word(spec.cc, 300, -60.5f));
      const auto in_storm = [&](bool planted, int row) {
        return spec.storm && planted && a >= row - 3 && a < row + 6;
      };
      if (in_storm(spec.debris, kDebrisRow) || in_storm(spec.couplet, spec.couplet_row) ||
          in_storm(spec.hail_spike, kSpikeRow))
        for (int g = kStormFirstGate; g <= kStormLastGate; ++g)
          ref[static_cast<std::size_t>(g)] = level2_word(45, 2, 66);
      if (spec.hail_spike && a == kSpikeRow) {
        ref[kSpikeCoreGate] = level2_word(kSpikeCoreDbz, 2, 66);
        for (int g = kStormLastGate + 1; g <= kStormLastGate + kSpikeGates; ++g) {
          ref[static_cast<std::size_t>(g)] = level2_word(10, 2, 66);
          cc[static_cast<std::size_t>(g)] = level2_word(0.5f, 300, -60.5f);
        }
      }
      for (int g = kPlantFirstGate; g <= kPlantLastGate; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        if (spec.debris && a >= kDebrisRow && a < kDebrisRow + 3) {
          ref[gi] = level2_word(55, 2, 66);
          cc[gi] = level2_word(0.6f, 300, -60.5f);
        }
        if (couplet_cw) vel[gi] = level2_word(40, 2, 129);
        if (couplet_ccw) vel[gi] = level2_word(-40, 2, 129);
        if (spec.folded && a == kFoldedRow) vel[gi] = 1;
      }
      std::vector<std::uint8_t> phi(kGates, level2_word(40, 0.5f, 2));
      for (int g = spec.echo_gates; g < kGates; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        ref[gi] = 0;
        cc[gi] = 0;
        phi[gi] = level2_word(static_cast<float>((40 + 5 * (g - spec.echo_gates)) % 360), 0.5f, 2);
      }
      if (spec.phase) r.differential_phase = level2_moment(std::move(phi), 0.5f, 2);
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
