#pragma once
// Synthetic sweep images for the geometry and detector tests: an empty image
// of one moment, and ways to plant codes into it.

#include <cstddef>
#include <cstdint>

#include "dezova/analysis/sweep_image.hpp"
#include "dezova/analysis/weather_screen.hpp"
#include "dezova/radar/moment.hpp"

namespace dezova::test {

inline constexpr float kSiteLat = 35.0f;
inline constexpr float kSiteLon = -97.0f;

struct ImageShape {
  std::size_t gates = 600;
  float first_gate_km = 2.125f;
  float gate_interval_km = 0.25f;
  float elevation_deg = 0.5f;
  std::size_t rows = kSweepAzBins;
};

inline SweepImage blank_image(Moment m, ImageShape s = {}) {
  SweepImage im;
  im.az_bins = s.rows;
  im.gate_count = s.gates;
  im.codes.assign(s.rows * s.gates, 0);
  im.first_gate_km = s.first_gate_km;
  im.gate_interval_km = s.gate_interval_km;
  im.radar_lat = kSiteLat;
  im.radar_lon = kSiteLon;
  im.elevation_deg = s.elevation_deg;
  const auto [lo, hi] = value_range(m);
  im.value_min = lo;
  im.value_max = hi;
  im.moment = m;
  return im;
}

// The value code c stands for in an image of moment m, by the code rule.
inline float code_value(Moment m, std::uint8_t c) {
  const auto [lo, hi] = value_range(m);
  return lo + static_cast<float>(c - 2) / 253.0f * (hi - lo);
}

// The lowest code standing for at least v, and the highest standing for less: a
// threshold's passing code and the one a step short of it.
inline std::uint8_t lowest_code_at_least(Moment m, float v) {
  for (int c = 2; c <= 255; ++c)
    if (code_value(m, static_cast<std::uint8_t>(c)) >= v) return static_cast<std::uint8_t>(c);
  return 255;
}
inline std::uint8_t highest_code_below(Moment m, float v) {
  for (int c = 255; c >= 2; --c)
    if (code_value(m, static_cast<std::uint8_t>(c)) < v) return static_cast<std::uint8_t>(c);
  return 2;
}

inline void set_code(SweepImage& im, std::size_t row, std::size_t gate, std::uint8_t code) {
  im.codes[row * im.gate_count + gate] = code;
}

inline void fill_codes(SweepImage& im, std::size_t row0, std::size_t rows, std::size_t gate0,
                       std::size_t gates, std::uint8_t code) {
  for (std::size_t r = row0; r < row0 + rows; ++r)
    for (std::size_t g = gate0; g < gate0 + gates; ++g) set_code(im, r % im.az_bins, g, code);
}

// The screen of a tilt whose every gate holds 30 dBZ of smooth echo (no other
// moment): it passes every gate, so a planted signature meets only its
// detector's own rules.
inline WeatherScreen weather_everywhere(ImageShape s = {}) {
  SweepImage z = blank_image(Moment::Reflectivity, s);
  for (auto& c : z.codes) c = lowest_code_at_least(Moment::Reflectivity, 30.0f);
  return screen_weather({.reflectivity = &z});
}

}  // namespace dezova::test
