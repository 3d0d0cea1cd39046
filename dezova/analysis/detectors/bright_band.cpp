/*
 * Estimates the height of the melting layer by counting gates with slightly lowered correlation
 * and moderate reflectivity in height classes. Each correlation sweep is paired with a
 * reflectivity sweep of nearly the same elevation, and the qualifying gates of all tilts add to
 * one shared table. The fullest class gives the height, gate count and mean correlation, provided
 * it holds enough gates.
 */
#include <array>
#include <cmath>

#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/detectors.hpp"

namespace dezova {

namespace {

constexpr float kSameTiltDeg = 0.15f;
constexpr float kMinCc = 0.70f;
constexpr float kBrightBandMaxCc = 0.97f;
constexpr float kBrightBandMinRangeKm = 20.0f;
constexpr double kMinHeightKm = 0.5;
constexpr double kMaxHeightKm = 6.0;
constexpr float kBrightBandMinDbz = 20.0f;
constexpr float kMaxDbz = 45.0f;
constexpr std::size_t kClasses = 24;  // 0.25 km each, 0 to 6 km
constexpr std::uint64_t kBrightBandMinGates = 200;

struct HeightClass {
  std::uint64_t count = 0;
  double cc_sum = 0;
};

const SweepImage* partner_of(const SweepImage& c, SweepImageRefs reflectivity) {
  // Takes the first image closer than 0.15 degrees, not the closest one, so the order of the list
  // matters. The pointer refers to the caller's image; null means the tilt is skipped.
  for (const SweepImage* z : reflectivity)
    if (std::abs(z->elevation_deg - c.elevation_deg) < kSameTiltDeg) return z;
  return nullptr;
}

}  // namespace

std::optional<BrightBand> find_bright_band_height(std::span<const SweepImage> images,
                                                  std::span<const SweepImage> reflectivity) {
  return find_bright_band_height(sweep_image_refs(images), sweep_image_refs(reflectivity));
}

std::optional<BrightBand> find_bright_band_height(SweepImageRefs images, SweepImageRefs reflectivity) {
  std::array<HeightClass, kClasses> classes{};
  for (const SweepImage* image : images) {
    const SweepImage& c = *image;
    if (c.moment != Moment::CorrelationCoefficient || c.gate_count == 0) continue;
    const SweepImage* z = partner_of(c, reflectivity);
    if (!z || c.az_bins == 0) continue;
    for (std::size_t r = 0; r < c.az_bins; ++r) {
      for (std::size_t g = 0; g < c.gate_count; ++g) {
        const auto rho = image_value(c, image_code_or_none(c, r, g));
        if (!rho || !(*rho >= kMinCc && *rho < kBrightBandMaxCc)) continue;
        const float range = gate_range_km(c, g);
        if (!(range >= kBrightBandMinRangeKm)) continue;
        const double h = beam_height_km(range, c.elevation_deg);
        // The open upper limit keeps the class index in bounds: 5.99 km gives 23, the last class,
        // while 6.0 would give 24.
        if (!(h >= kMinHeightKm && h < kMaxHeightKm)) continue;
        // The partner gate is found by range because gate spacing may differ between the images;
        // the row index is used unchanged for both.
        const auto zi = partner_gate_at_range(*z, range);
        if (!zi) continue;
        const auto dbz = image_value(*z, image_code_or_none(*z, r, *zi));
        if (!dbz || !(*dbz >= kBrightBandMinDbz && *dbz <= kMaxDbz)) continue;
        // Four classes per km, cut downward: 3.1 km falls in class 12, which covers 3.0 to 3.25 km
        // and is reported as 3.125.
        HeightClass& k = classes[static_cast<std::size_t>(h * 4.0)];
        k.count += 1;
        k.cc_sum += *rho;
      }
    }
  }
  // The fullest class; the higher one of equals.
  std::size_t best = 0;
  for (std::size_t k = 1; k < kClasses; ++k)
    if (classes[k].count >= classes[best].count) best = k;
  // This also covers the case where no gate qualified, so the division for the mean never sees a
  // zero count.
  if (classes[best].count < kBrightBandMinGates) return std::nullopt;
  return BrightBand{(static_cast<double>(best) + 0.5) * 0.25, classes[best].count,
                    classes[best].cc_sum / static_cast<double>(classes[best].count)};
}

}  // namespace dezova
