#pragma once
// Which gates of one tilt hold weather. The signature detectors look for
// patterns (low correlation in strong echo, opposite velocities side by side)
// that ground clutter, anomalous propagation and noise show as readily as a
// tornado does; they only count gates this screen passes.
//
// A gate passes when its reflectivity reaches the echo floor and the volume's
// own data do not mark it as clutter or noise:
//   - texture: reflectivity jumping from gate to gate along the radial, as
//     fixed targets do and precipitation does not;
//   - stationary low-level echo: near-zero radial velocity with a narrow
//     spectrum width on the lowest tilts;
//   - no echo at the same place one tilt up: clutter and surface returns do
//     not rise with the beam, precipitation does;
//   - velocity that jumps from gate to gate along the radial (noise, or a
//     velocity that could not be dealiased), for the velocity detectors.
// A test whose image is absent is not applied; without reflectivity nothing
// passes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"

namespace dezova {

// The images of one tilt the screen reads; any may be null. Velocities are
// dealiased ones.
struct WeatherScreenInput {
  const SweepImage* reflectivity = nullptr;
  const SweepImage* velocity = nullptr;
  const SweepImage* spectrum_width = nullptr;
  const SweepImage* reflectivity_above = nullptr;  // the next tilt up
};

// Why a gate of the reflectivity grid was passed over (or none).
enum class ScreenVerdict : std::uint8_t {
  Weather,
  NoEcho,      // below the echo floor, or no data
  Texture,     // reflectivity jumps along the radial
  Stationary,  // near-zero velocity and narrow spectrum width on a low tilt
  NotAloft,    // nothing at the same place one tilt up
};

// Echo floor of the screen, dBZ.
inline constexpr float kWeatherEchoFloorDbz = 20.0f;

class WeatherScreen {
 public:
  WeatherScreen() = default;

  // The verdict of the reflectivity gate nearest to this range in `row`
  // (rows as the images', 720): NoEcho outside the reflectivity image.
  ScreenVerdict verdict(std::size_t row, float range_km) const;
  bool weather_at(std::size_t row, float range_km) const {
    return verdict(row, range_km) == ScreenVerdict::Weather;
  }
  // Whether the velocity at (row, range) is smooth along the radial. True where
  // no velocity image was screened.
  bool velocity_smooth_at(std::size_t row, float range_km) const;

 private:
  friend WeatherScreen screen_weather(const WeatherScreenInput& in);
  std::size_t rows_ = 0, gates_ = 0;
  float first_gate_km_ = 0, gate_interval_km_ = 0;
  std::vector<ScreenVerdict> verdicts_;  // rows_ x gates_
  // Velocity smoothness on the velocity image's own grid; empty: not screened.
  std::size_t v_gates_ = 0;
  float v_first_gate_km_ = 0, v_gate_interval_km_ = 0;
  std::vector<std::uint8_t> v_smooth_;
};

WeatherScreen screen_weather(const WeatherScreenInput& in);

}  // namespace dezova
