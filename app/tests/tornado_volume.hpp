#pragma once
// A Level II volume file of KLOT (2022-03-17 00:08:42, the real volume's name)
// with a tornado planted in a storm, for the jobs and the backtest that read
// volumes from the loopback store: the real volumes hold no rotation over
// weather. Two tilts (0.5 and 1.45 degrees) of 720 half-degree radials, 400
// gates of 250 m. The storm: azimuths 35-55 degrees, 39.6-67.1 km, 45 dBZ
// (40 one tilt up), moving at 5 m/s with a 3 m/s spectrum width. In it, on the
// lowest tilt, a couplet of +-20 m/s on the radials at 45.25 and 45.75 degrees
// (50.9-55.1 km) and debris (58 dBZ, correlation 0.55) around it.

#include <cmath>
#include <string>
#include <vector>

#include "radar-archive/tests/level2_writer.hpp"

namespace tornado_volume {

inline constexpr double kSiteLat = 41.6044, kSiteLon = -88.0847;
inline constexpr double kCoupletAzimuthDeg = 45.5, kCoupletRangeKm = 53.0;

inline std::uint8_t word(float value, float scale, float offset) {
  return static_cast<std::uint8_t>(std::lround(value * scale + offset));
}

inline std::string bytes() {
  namespace w = level2_writer;
  constexpr int kRadials = 720, kGates = 400;
  std::vector<w::Bytes> records;
  records.push_back(
      w::record(w::concat({w::padding_slot(), w::message5(35, {w::Cut{}, w::Cut{.angle_code = 264}})})));
  for (std::uint8_t e = 1; e <= 2; ++e) {
    std::vector<w::Bytes> messages;
    for (int i = 0; i < kRadials; ++i) {
      w::Bytes ref(kGates, 0), vel(kGates, 0), sw(kGates, 0), cc(kGates, 0);
      const bool in_storm = i >= 70 && i < 110;
      for (int g = 150; in_storm && g <= 260; ++g) {
        ref[g] = word(e == 1 ? 45.0f : 40.0f, 2, 66);
        vel[g] = word(5, 2, 129);
        sw[g] = word(3, 2, 129);
        cc[g] = word(0.98f, 300, -60.5f);
      }
      // Clear-air return of 30 m/s far from the storm: the sweep's largest speed,
      // which the dealiasing takes for its Nyquist velocity (real sweeps carry one
      // above the couplet's 20 m/s).
      for (int g = 300; i >= 400 && i < 410 && g < 320; ++g) vel[g] = word(30, 2, 129);
      for (int g = 195; e == 1 && g <= 212; ++g) {
        if (i == 90) vel[g] = word(20, 2, 129);
        if (i == 91) vel[g] = word(-20, 2, 129);
        if (i >= 88 && i < 94 && g > 195 && g < 210) {
          ref[g] = word(58, 2, 66);
          cc[g] = word(0.55f, 300, -60.5f);
        }
      }
      w::Radial31 r;
      r.elevation_number = e;
      r.elevation_deg = e == 1 ? 0.5f : 1.45f;
      r.azimuth_deg = 0.25f + 0.5f * static_cast<float>(i);
      r.azimuth_number = static_cast<std::uint16_t>(i + 1);
      r.resolution = 1;
      r.status = i == 0 ? (e == 1 ? 3 : 0) : i + 1 == kRadials ? (e == 2 ? 4 : 2) : 1;
      r.ms = 522596 + static_cast<std::uint32_t>((e - 1) * 20000 + i * 25);
      if (e == 1 && i == 0)
        r.position = std::array<float, 2>{static_cast<float>(kSiteLat), static_cast<float>(kSiteLon)};
      r.moments = {{.name = "REF", .gates = kGates, .codes = ref},
                   {.name = "VEL", .gates = kGates, .scale = 2, .offset = 129, .codes = vel},
                   {.name = "SW ", .gates = kGates, .scale = 2, .offset = 129, .codes = sw},
                   {.name = "RHO", .gates = kGates, .scale = 300, .offset = -60.5f, .codes = cc}};
      messages.push_back(w::message31(r));
    }
    records.push_back(w::record(w::concat(messages)));
  }
  const w::Bytes file = w::volume(records, "KLOT");
  return std::string(file.begin(), file.end());
}

}  // namespace tornado_volume
