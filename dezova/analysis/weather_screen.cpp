#include "dezova/analysis/weather_screen.hpp"

#include <cmath>
#include <optional>

#include "dezova/analysis/beam_geometry.hpp"

namespace dezova {

namespace {

// Texture: the mean squared difference of neighbouring gates over a window of
// 2 x kScreenHalfWindow gate steps centred on the gate.
constexpr int kScreenHalfWindow = 4;
constexpr float kScreenMaxDbzTexture = 45.0f;  // dB^2
// Stationary echo: the two lowest cuts of the scan strategies.
constexpr float kScreenLowTiltDeg = 1.0f;
constexpr float kScreenStillVelocity = 1.0f;  // m/s
constexpr float kScreenNarrowWidth = 1.5f;    // m/s
// Echo one tilt up: any return at all at the gate's ground distance, within a
// few gates either way; tested only where that beam is low enough to be inside
// every precipitating cloud.
constexpr float kScreenAloftFloorDbz = 5.0f;
constexpr int kScreenAloftGates = 2;
constexpr double kScreenAloftMaxHeightKm = 3.0;
// Velocity smoothness along the radial, over 2 x kScreenVelocityHalfWindow steps:
// 15 m/s rms. The edge of a couplet in the storm's flow stays under it; noise
// of tens of m/s from gate to gate does not.
constexpr int kScreenVelocityHalfWindow = 2;
constexpr float kScreenMaxVelocityTexture = 225.0f;  // (m/s)^2

std::optional<float> value_at(const SweepImage& im, std::size_t row, std::size_t gate) {
  return image_value(im, image_code_or_none(im, row, gate));
}

// Mean squared difference of neighbouring gates around `gate`; nothing with no
// pair holding two values.
std::optional<float> texture(const SweepImage& im, std::size_t row, std::size_t gate, int half) {
  double sum = 0;
  int pairs = 0;
  for (int k = -half; k < half; ++k) {
    const long a = static_cast<long>(gate) + k;
    if (a < 0 || a + 1 >= static_cast<long>(im.gate_count)) continue;
    const auto va = value_at(im, row, static_cast<std::size_t>(a));
    const auto vb = value_at(im, row, static_cast<std::size_t>(a + 1));
    if (!va || !vb) continue;
    const double d = static_cast<double>(*va) - static_cast<double>(*vb);
    sum += d * d;
    ++pairs;
  }
  if (pairs == 0) return std::nullopt;
  return static_cast<float>(sum / pairs);
}

bool stationary(const WeatherScreenInput& in, std::size_t row, float range_km) {
  if (!in.velocity || in.velocity->elevation_deg > kScreenLowTiltDeg) return false;
  const auto vg = partner_gate_at_range(*in.velocity, range_km);
  if (!vg) return false;
  const auto v = value_at(*in.velocity, row, *vg);
  if (!v || std::abs(*v) > kScreenStillVelocity || !in.spectrum_width) return false;
  // Precipitation along the zero isodop stands still too, but with the width of its
  // turbulence; without a width to tell them apart the gate is not judged.
  const auto wg = partner_gate_at_range(*in.spectrum_width, range_km);
  if (!wg) return false;
  const auto w = value_at(*in.spectrum_width, row, *wg);
  return w && *w <= kScreenNarrowWidth;
}

// False only where the tilt above reaches the place, low enough to be inside any
// precipitating cloud, and shows nothing there.
bool echo_aloft_or_unknown(const WeatherScreenInput& in, std::size_t row, float range_km) {
  const SweepImage* up = in.reflectivity_above;
  if (!up || up->gate_count == 0) return true;
  const SweepImage& z = *in.reflectivity;
  const double ground = range_km * std::cos(static_cast<double>(z.elevation_deg) * M_PI / 180.0);
  const double slant = slant_range_km(ground, up->elevation_deg);
  if (beam_height_km(slant, up->elevation_deg) > kScreenAloftMaxHeightKm) return true;
  const auto g = partner_gate_at_range(*up, static_cast<float>(slant));
  if (!g) return true;
  for (int k = -kScreenAloftGates; k <= kScreenAloftGates; ++k) {
    const long i = static_cast<long>(*g) + k;
    if (i < 0 || i >= static_cast<long>(up->gate_count)) continue;
    const auto v = value_at(*up, row, static_cast<std::size_t>(i));
    if (v && *v >= kScreenAloftFloorDbz) return true;
  }
  return false;
}

}  // namespace

ScreenVerdict WeatherScreen::verdict(std::size_t row, float range_km) const {
  if (gates_ == 0 || row >= rows_) return ScreenVerdict::NoEcho;
  const float idx = std::round((range_km - first_gate_km_) / gate_interval_km_);
  if (!std::isfinite(idx) || idx < 0.0f || idx >= static_cast<float>(gates_)) return ScreenVerdict::NoEcho;
  return verdicts_[row * gates_ + static_cast<std::size_t>(idx)];
}

bool WeatherScreen::velocity_smooth_at(std::size_t row, float range_km) const {
  if (v_smooth_.empty()) return true;
  if (row >= rows_) return false;
  const float idx = std::round((range_km - v_first_gate_km_) / v_gate_interval_km_);
  if (!std::isfinite(idx) || idx < 0.0f || idx >= static_cast<float>(v_gates_)) return false;
  return v_smooth_[row * v_gates_ + static_cast<std::size_t>(idx)] != 0;
}

WeatherScreen screen_weather(const WeatherScreenInput& in) {
  WeatherScreen s;
  if (!in.reflectivity || in.reflectivity->gate_count == 0 || in.reflectivity->az_bins == 0) return s;
  const SweepImage& z = *in.reflectivity;
  s.rows_ = z.az_bins;
  s.gates_ = z.gate_count;
  s.first_gate_km_ = z.first_gate_km;
  s.gate_interval_km_ = z.gate_interval_km;
  s.verdicts_.assign(s.rows_ * s.gates_, ScreenVerdict::NoEcho);
  for (std::size_t r = 0; r < s.rows_; ++r) {
    for (std::size_t g = 0; g < s.gates_; ++g) {
      const auto dbz = value_at(z, r, g);
      if (!dbz || *dbz < kWeatherEchoFloorDbz) continue;
      const float range = gate_range_km(z, g);
      ScreenVerdict v = ScreenVerdict::Weather;
      if (const auto t = texture(z, r, g, kScreenHalfWindow); t && *t > kScreenMaxDbzTexture)
        v = ScreenVerdict::Texture;
      else if (stationary(in, r, range))
        v = ScreenVerdict::Stationary;
      else if (!echo_aloft_or_unknown(in, r, range))
        v = ScreenVerdict::NotAloft;
      s.verdicts_[r * s.gates_ + g] = v;
    }
  }
  if (in.velocity && in.velocity->gate_count > 0 && in.velocity->az_bins == s.rows_) {
    const SweepImage& vel = *in.velocity;
    s.v_gates_ = vel.gate_count;
    s.v_first_gate_km_ = vel.first_gate_km;
    s.v_gate_interval_km_ = vel.gate_interval_km;
    s.v_smooth_.assign(s.rows_ * s.v_gates_, 0);
    for (std::size_t r = 0; r < s.rows_; ++r)
      for (std::size_t g = 0; g < s.v_gates_; ++g) {
        const auto t = texture(vel, r, g, kScreenVelocityHalfWindow);
        s.v_smooth_[r * s.v_gates_ + g] = t && *t <= kScreenMaxVelocityTexture;
      }
  }
  return s;
}

}  // namespace dezova
