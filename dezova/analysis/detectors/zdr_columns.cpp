/*
 * Searches for columns of high ZDR reaching above the freezing level by sampling vertical profiles
 * on a polar grid around the radar. Each profile needs a base at or below that level, an unbroken
 * rise above it and strong reflectivity aloft. Accepted profiles are gathered in location bins and
 * returned deepest first.
 */
#include <algorithm>
#include <functional>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"

namespace dezova {

namespace {

// Only every fourth row is sampled, at distances from 4 to 100 km in steps of 2, so 720 rows give
// 180 azimuths with 49 profiles each.
constexpr std::size_t kRowStep = 4;
constexpr int kFirstKm = 4;
constexpr int kLastKm = 100;
constexpr int kStepKm = 2;
constexpr float kMinCoreDbz = 40.0f;

struct ColumnBin : BinAccumulator {
  double depth_km = 0;
  double top_km = 0;
  float max_zdr = -3.4028235e38f;
};

}  // namespace

std::vector<ZdrColumnDetection> detect_zdr_columns(std::span<const SweepImage> zdr,
                                                   std::span<const SweepImage> reflectivity,
                                                   double freezing_km, float min_zdr, double min_depth_km) {
  return detect_zdr_columns(sweep_image_refs(zdr), sweep_image_refs(reflectivity), freezing_km, min_zdr,
                            min_depth_km);
}

std::vector<ZdrColumnDetection> detect_zdr_columns(SweepImageRefs zdr, SweepImageRefs reflectivity,
                                                   double freezing_km, float min_zdr, double min_depth_km) {
  if (zdr.empty() || !(freezing_km > 0.0)) return {};
  // The first ZDR image supplies the row count and the radar position for the whole volume.
  const SweepImage& first = *zdr.front();
  const std::size_t rows = first.az_bins;
  DetectionBins<ColumnBin> bins;
  // One sample per sweep at most: allocated once, reused for every column.
  std::vector<ColumnSample> zcol, rcol;
  zcol.reserve(zdr.size());
  rcol.reserve(reflectivity.size());
  for (std::size_t row = 0; row < rows; row += kRowStep) {
    const double az = row_start_azimuth_deg(row, rows);
    for (int dk = kFirstKm; dk <= kLastKm; dk += kStepKm) {
      const auto d = static_cast<double>(dk);
      sweep_beam_heights_at_range(zdr, d, az, zcol);
      // One sample at or below the freezing level and one above it are both needed, so a single
      // sample can never qualify.
      if (zcol.size() < 2) continue;
      const bool base = std::ranges::any_of(
          zcol, [&](const ColumnSample& s) { return s.height_km <= freezing_km && s.value >= min_zdr; });
      if (!base) continue;
      // Positive ZDR must continue unbroken upward from the freezing level.
      double top = 0;
      float max_zdr = -3.4028235e38f;
      // The walk relies on samples in rising height order. With freezing at 4.0 km, a threshold of
      // 1.0 and ZDR of 1.2 at 4.6 km, 1.1 at 5.8 and 0.4 at 7.1, the top is 5.8 and the depth 1.8.
      for (const ColumnSample& s : zcol) {
        if (s.height_km <= freezing_km) continue;
        if (!(s.value >= min_zdr)) break;
        top = s.height_km;
        max_zdr = std::max(max_zdr, s.value);
      }
      // If the first sample above the freezing level fails, top is still 0 and the depth is
      // negative, which no minimum of zero or more accepts.
      const double depth = top - freezing_km;
      if (!(depth >= min_depth_km)) continue;
      // Reflectivity is sampled only once the ZDR profile has passed, which spares the work for
      // most rejected positions.
      sweep_beam_heights_at_range(reflectivity, d, az, rcol);
      const bool core = std::ranges::any_of(
          rcol, [&](const ColumnSample& s) { return s.height_km >= freezing_km && s.value >= kMinCoreDbz; });
      if (!core) continue;

      ColumnBin& b = bins.add(gate_location(first.radar_lat, first.radar_lon, d, az));
      // Depth and top are replaced together so that they describe the same profile; the largest
      // ZDR may come from another one in the bin.
      if (depth > b.depth_km) {
        b.depth_km = depth;
        b.top_km = top;
      }
      b.max_zdr = std::max(b.max_zdr, max_zdr);
    }
  }
  std::vector<ZdrColumnDetection> out;
  for (const auto& [key, b] : bins) {
    const GeoLatLon p = b.mean();
    out.push_back({p.lat, p.lon, b.depth_km, b.top_km, b.max_zdr});
  }
  std::ranges::stable_sort(out, std::ranges::greater{},
                           [](const ZdrColumnDetection& c) { return base::total_order_key(c.depth_km); });
  return out;
}

}  // namespace dezova
