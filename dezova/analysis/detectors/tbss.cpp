/*
 * Looks along each radial for a strong core followed, beyond the storm's far edge, by a run of
 * weak echo with low correlation. A radial yields at most one spike, measured from its strongest
 * core, and spikes whose cores fall in the same location bin are merged. The merged bins are
 * returned by core strength.
 */
#include <algorithm>
#include <functional>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"

namespace dezova {

namespace {

constexpr float kMaxCoreRangeKm = 150.0f;
constexpr float kEdgeDbz = 20.0f;
constexpr float kTbssMaxCc = 0.8f;
constexpr float kMinSpikeKm = 4.0f;

struct SpikeBin : BinAccumulator {
  float core_dbz = 0;
  float spike_km = 0;
  // Starts above the 0.8 limit, so any accepted correlation lowers it.
  float min_cc = 1.05f;
};

bool weak_echo(const SweepImage& ref, std::size_t row, std::size_t gate) {
  const auto v = image_value(ref, image_code_or_none(ref, row, gate));
  // A gate without a value counts as weak, so a gap in the echo also ends the storm and can belong
  // to the spike.
  return !v || *v < kEdgeDbz;
}

}  // namespace

std::vector<HailSpike> detect_tbss(const SweepImage& ref, const SweepImage& cc, float core_threshold_dbz) {
  if (ref.az_bins == 0 || ref.gate_count == 0 || cc.gate_count == 0) return {};
  DetectionBins<SpikeBin> bins;
  for (std::size_t i = 0; i < ref.az_bins; ++i) {
    // The core: the strongest gate at or above the threshold within range, the nearest of equals.
    std::size_t core = 0;
    // Stays empty until a gate reaches the threshold, which tells a radial without a core apart
    // from one whose core is at gate 0.
    std::optional<float> core_dbz;
    for (std::size_t j = 0; j < ref.gate_count && gate_range_km(ref, j) <= kMaxCoreRangeKm; ++j) {
      const auto v = image_value(ref, image_code_or_none(ref, i, j));
      if (!v || !(*v >= core_threshold_dbz)) continue;
      if (!core_dbz || *v > *core_dbz) {
        core = j;
        core_dbz = v;
      }
    }
    if (!core_dbz) continue;

    // Past the storm's edge, the spike runs while the echo stays weak and the correlation low.
    std::size_t j = core + 1;
    while (j < ref.gate_count && !weak_echo(ref, i, j)) ++j;
    std::size_t count = 0;
    float spike_cc = 1.05f;
    // The run must be unbroken: a stronger echo, a missing correlation value or one of 0.8 or more
    // ends it, and later gates are not tried again.
    for (; j < ref.gate_count && weak_echo(ref, i, j); ++j) {
      const auto ci = partner_gate_at_range(cc, gate_range_km(ref, j));
      if (!ci) break;
      const auto rho = image_value(cc, image_code_or_none(cc, i, *ci));
      if (!rho || !(*rho < kTbssMaxCc)) break;
      spike_cc = std::min(spike_cc, *rho);
      ++count;
    }
    // With 0.25 km gates, 16 gates make 4.0 km and qualify, while 15 make 3.75 and do not.
    const float spike_km = static_cast<float>(count) * ref.gate_interval_km;
    if (!(spike_km >= kMinSpikeKm)) continue;

    const double az = row_start_azimuth_deg(i, ref.az_bins);
    // The bin is chosen by the core's position, not the spike's, so neighbouring radials through
    // one core tend to merge.
    SpikeBin& b = bins.add(gate_location(ref.radar_lat, ref.radar_lon, gate_range_km(ref, core), az));
    // Each extreme is kept separately, so the reported core, length and correlation may come from
    // different radials.
    b.core_dbz = std::max(b.core_dbz, *core_dbz);
    b.spike_km = std::max(b.spike_km, spike_km);
    b.min_cc = std::min(b.min_cc, spike_cc);
  }
  std::vector<HailSpike> out;
  for (const auto& [key, b] : bins) {
    const GeoLatLon p = b.mean();
    out.push_back({p.lat, p.lon, b.core_dbz, b.spike_km, b.min_cc});
  }
  std::ranges::stable_sort(out, std::ranges::greater{},
                           [](const HailSpike& s) { return base::total_order_key(s.core_dbz); });
  return out;
}

}  // namespace dezova
