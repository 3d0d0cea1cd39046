/*
 * Finds rotation by comparing the velocities of neighbouring azimuth rows at the same gate. Pairs
 * with opposite signs and a large enough difference must pass the weather screen on both rows, and
 * are then gathered in location bins. Bins with enough pairs become couplets, sorted by rotational
 * velocity.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"

namespace dezova {

namespace {

constexpr float kMinShear = 25.0f;
constexpr float kRotationMinRangeKm = 15.0f;
constexpr float kRotationMaxRangeKm = 150.0f;
constexpr std::uint64_t kMinPairs = 3;

struct RotationBin : BinAccumulator {
  // The velocity limits start at opposite float extremes so that the first pair replaces both.
  double range_sum = 0;
  float v_min = 3.4028235e38f;
  float v_max = -3.4028235e38f;
  float max_shear = 0;
};

}  // namespace

std::vector<RotationCouplet> detect_rotation_couplets(const SweepImage& vel, const WeatherScreen& weather) {
  if (vel.az_bins == 0 || vel.gate_count == 0) return {};
  DetectionBins<RotationBin> bins;
  for (std::size_t e = 0; e < vel.az_bins; ++e) {
    // The last row pairs with row 0, so couplets straddling north are found too.
    const std::size_t next = e + 1 == vel.az_bins ? 0 : e + 1;
    const double az = row_centre_azimuth_deg(e, vel.az_bins);
    for (std::size_t i = 0; i < vel.gate_count; ++i) {
      const float range = gate_range_km(vel, i);
      // Range grows with the gate index, so the rest of the row can be dropped here, while gates
      // that are too near are only skipped.
      if (range > kRotationMaxRangeKm) break;
      if (range < kRotationMinRangeKm) continue;
      const auto va = image_value(vel, image_code_or_none(vel, e, i));
      const auto vb = image_value(vel, image_code_or_none(vel, next, i));
      if (!va || !vb) continue;
      const float shear = std::abs(*va - *vb);
      // The product is negative only for opposite signs: -14 and 12 pass with a shear of 26, but 5
      // and 32 fail despite 27, and so does a pair containing zero.
      if (!(*va * *vb < 0.0f) || !(shear >= kMinShear)) continue;
      if (!weather.weather_at(e, range) || !weather.weather_at(next, range)) continue;
      if (!weather.velocity_smooth_at(e, range) || !weather.velocity_smooth_at(next, range)) continue;
      RotationBin& b = bins.add(gate_location(vel.radar_lat, vel.radar_lon, range, az));
      b.range_sum += range;
      // The extremes run over all pairs in the bin, so vrot can exceed half of max_shear: pairs
      // (-14, 12) and (-20, 10) give a vrot of 16 with a max_shear of 30.
      b.v_min = std::min({b.v_min, *va, *vb});
      b.v_max = std::max({b.v_max, *va, *vb});
      b.max_shear = std::max(b.max_shear, shear);
    }
  }
  std::vector<RotationCouplet> out;
  for (const auto& [key, b] : bins) {
    if (b.count < kMinPairs) continue;
    const GeoLatLon p = b.mean();
    out.push_back({p.lat, p.lon, b.count, (b.v_max - b.v_min) * 0.5f, b.max_shear,
                   static_cast<float>(b.range_sum / static_cast<double>(b.count))});
  }
  // The stable sort leaves couplets of equal vrot in bin order.
  std::ranges::stable_sort(out, std::ranges::greater{},
                           [](const RotationCouplet& c) { return base::total_order_key(c.vrot); });
  return out;
}

}  // namespace dezova
