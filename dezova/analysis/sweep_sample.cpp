/*
 * Turns a map point into the one gate that covers it and decodes that gate's code. The point
 * becomes a ground distance and a bearing from the radar, the distance becomes a slant range at
 * the image's elevation, and range and bearing then pick gate and row. The image is only read, and
 * nothing is kept between calls.
 */
#include "dezova/analysis/sweep_sample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/features/earth_distance.hpp"

namespace dezova {

std::optional<SweepSample> sample_sweep_image(const SweepImage& image, double lon_deg, double lat_deg) {
  if (image.az_bins == 0) return std::nullopt;
  const double phi0 = static_cast<double>(image.radar_lat) * base::kRadPerDeg;
  const double lam0 = static_cast<double>(image.radar_lon) * base::kRadPerDeg;
  const double phi = lat_deg * base::kRadPerDeg;
  const double dlam = lon_deg * base::kRadPerDeg - lam0;

  const double ground =
      great_circle_km(static_cast<double>(image.radar_lon), static_cast<double>(image.radar_lat), lon_deg,
                      lat_deg, 2 * kEarthRadiusKm);

  double bearing =
      std::atan2(std::sin(dlam) * std::cos(phi),
                 std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(dlam)) /
      base::kRadPerDeg;
  bearing = std::fmod(bearing, 360.0);
  if (bearing < 0.0) bearing += 360.0;
  // A tiny negative bearing such as -1e-15 rounds to exactly 360.0 in the addition above; this
  // second fmod brings it back to 0.
  bearing = std::fmod(bearing, 360.0);

  const double gamma = ground / kEffectiveEarthRadiusKm;
  const double m = std::cos(static_cast<double>(image.elevation_deg) * base::kRadPerDeg + gamma);
  const double range = std::abs(m) >= 1e-9 ? kEffectiveEarthRadiusKm * std::sin(gamma) / m : ground;

  // Gate k is centred on first + k * interval.
  const double interval = std::max(static_cast<double>(image.gate_interval_km), 1e-6);
  const double k = std::floor((range - static_cast<double>(image.first_gate_km)) / interval + 0.5);
  // Written as a negation so that a NaN also leaves here, before the cast to an index.
  if (!(k >= 0.0) || k >= static_cast<double>(image.gate_count)) return std::nullopt;
  const auto gate = static_cast<std::size_t>(k);

  const std::size_t row =
      base::sat_cast<std::size_t>(static_cast<double>(image.az_bins) * (bearing / 360.0)) % image.az_bins;
  const std::size_t index = gate + image.gate_count * row;
  if (index >= image.codes.size()) return std::nullopt;

  const std::uint8_t code = image.codes[index];
  // Codes 0 and 1 still give a sample, without a value; an empty result means that no stored gate
  // covers the point.
  SweepSample s;
  s.value = decode_sweep_code(code, image.value_min, image.value_max);
  s.gate = gate;
  s.azimuth_deg = static_cast<float>(bearing);
  s.range_km = static_cast<float>(range);
  s.range_folded = code == 1;
  return s;
}

}  // namespace dezova
