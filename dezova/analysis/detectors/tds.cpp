/*
 * Finds debris as gates where low correlation meets strong reflectivity over weather, close to a
 * known rotation. Qualifying gates are gathered in location bins, and a bin becomes a cluster only
 * with enough gates and a couplet nearby. The couplets therefore have to be computed before this
 * runs.
 */
#include <algorithm>
#include <functional>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/features/earth_distance.hpp"

namespace dezova {

namespace {

constexpr float kTdsMaxCc = 0.80f;
constexpr float kTdsMinDbz = 40.0f;
constexpr float kTdsMaxRangeKm = 150.0f;
constexpr std::uint64_t kTdsMinGates = 4;

struct TdsBin : BinAccumulator {
  float min_cc = 1.05f;
};

}  // namespace

std::vector<TdsCluster> detect_tds(const SweepImage& ref, const SweepImage& cc, const WeatherScreen& weather,
                                   std::span<const RotationCouplet> couplets) {
  // With no couplets every cluster would fail the distance test at the end, so the scan is
  // skipped.
  if (cc.az_bins == 0 || cc.gate_count == 0 || ref.gate_count == 0 || couplets.empty()) return {};
  DetectionBins<TdsBin> bins;
  for (std::size_t h = 0; h < cc.az_bins; ++h) {
    const double az = row_start_azimuth_deg(h, cc.az_bins);
    for (std::size_t i = 0; i < cc.gate_count; ++i) {
      const float range = gate_range_km(cc, i);
      // Gates are in order of range, so nothing further out in this row can qualify.
      if (range > kTdsMaxRangeKm) break;
      const auto rho = image_value(cc, image_code_or_none(cc, h, i));
      if (!rho || *rho >= kTdsMaxCc) continue;
      // The correlation image drives the scan; the reflectivity gate is matched by range and read
      // from the same row number.
      const auto zi = partner_gate_at_range(ref, range);
      if (!zi) continue;
      const auto dbz = image_value(ref, image_code_or_none(ref, h, *zi));
      if (!dbz || *dbz < kTdsMinDbz) continue;
      if (!weather.weather_at(h, range)) continue;
      TdsBin& b = bins.add(gate_location(cc.radar_lat, cc.radar_lon, range, az));
      b.min_cc = std::min(b.min_cc, *rho);  // a NaN correlation leaves it as it was
    }
  }
  std::vector<TdsCluster> out;
  for (const auto& [key, b] : bins) {
    // The cheap count test comes first, so distances are worked out only for bins with four or
    // more gates.
    if (b.count < kTdsMinGates) continue;
    const GeoLatLon p = b.mean();
    // Distance runs from the mean position of the bin's gates to each couplet's mean position; one
    // couplet at 5 km or less is enough.
    const bool in_rotation = std::ranges::any_of(couplets, [&](const RotationCouplet& c) {
      return great_circle_km(p.lon, p.lat, c.lon, c.lat) <= kTdsCoupletDistanceKm;
    });
    if (!in_rotation) continue;
    out.push_back({p.lat, p.lon, b.count, b.min_cc});
  }
  std::ranges::stable_sort(out, std::ranges::greater{}, &TdsCluster::gates);
  return out;
}

}  // namespace dezova
