/*
 * Reads radar values back out of sweep images. One path gathers a moment's images over the tilts
 * of a scan; the other prepares a sampler for one image and then turns map points into a gate and
 * row of its code table. The sampler holds the site position and value span, so repeated lookups
 * need not derive them again.
 */
#include "app/pane/sweep_sampling.hpp"

#include <cmath>
#include <limits>

namespace gustline {

std::vector<dezova::SweepImage> collect_moment_sweeps(PaneScan& entry, std::uint8_t moment) {
  std::vector<dezova::SweepImage> out;
  for (std::size_t i = 0; i < entry.tilt_count; ++i) {
    auto image = pane_sweep_image(entry, moment, i, false, nullptr);
    // Tilts without an image are skipped, so a position in the result need not equal the tilt
    // index.
    if (image && *image) out.push_back(**image);
  }
  return out;
}

SweepSampler sweep_sampler(SharedSweep image) {
  SweepSampler s;
  // A null image leaves the defaults, and sampling then returns none. The fields are read before
  // the pointer is moved away below.
  if (image) {
    s.site_lon = image->radar_lon;
    s.site_lat = image->radar_lat;
    s.value_span = dezova::sweep_code_span(image->value_min, image->value_max);
  }
  s.image = std::move(image);
  return s;
}

std::optional<float> sample_sweep_at(const SweepSampler& sampler, double lon, double lat) {
  constexpr double kDegToRad = 0.017453292519943295, kRadToDeg = 57.29577951308232;
  constexpr double kEarthDiameterKm = 12742.0176;
  if (!sampler.image) return std::nullopt;
  const dezova::SweepImage& im = *sampler.image;
  // The negated comparison also turns away an interval that is NaN.
  if (im.gate_count == 0 || im.az_bins == 0 || !(im.gate_interval_km > 0)) return std::nullopt;
  const double ps = sampler.site_lat * kDegToRad, ls = sampler.site_lon * kDegToRad;
  const double p = lat * kDegToRad, l = lon * kDegToRad;
  const double dp = p - ps, dl = l - ls;
  // Haversine term; the Earth's diameter times the arcsine of its root is the ground distance.
  const double h = std::pow(std::sin(dp / 2), 2) + std::cos(p) * std::cos(ps) * std::pow(std::sin(dl / 2), 2);
  const auto ground = static_cast<float>(kEarthDiameterKm * std::asin(std::sqrt(h)));
  // Adding 360 before the remainder maps the arctangent's negative half upwards: -90 becomes 270.
  const double bearing =
      std::fmod(std::atan2(std::sin(dl) * std::cos(p), std::cos(ps) * std::sin(p) - std::sin(ps) * std::cos(p) * std::cos(dl)) *
                        kRadToDeg +
                    360.0,
                360.0);
  // Nearest gate: with the first gate at 2 km and 0.25 km spacing, 10.1 km gives 32.4, so gate 32.
  const float g = std::round((ground - im.first_gate_km) / im.gate_interval_km);
  // A point that is not a number has no gate.
  if (!(g >= 0)) return std::nullopt;
  if (g >= static_cast<float>(im.gate_count)) return std::nullopt;
  const auto gate = static_cast<std::size_t>(g);
  const double r = std::round(static_cast<double>(im.az_bins) * bearing / 360.0);
  if (!std::isfinite(r)) return std::nullopt;
  // The remainder wraps the last half row to north: with 360 rows, a bearing of 359.7 rounds to
  // 360 and reads row 0.
  const std::size_t row = (r <= 0 ? 0 : static_cast<std::size_t>(r)) % im.az_bins;
  const std::size_t at = row * im.gate_count + gate;
  if (at >= im.codes.size()) return std::nullopt;
  const std::uint8_t c = im.codes[at];
  // Codes 0 and 1 hold no value. Codes 2 to 255 spread evenly over the span, so 2 is value_min and
  // 255 is value_min plus the span.
  if (c < 2) return -std::numeric_limits<float>::infinity();
  return im.value_min + static_cast<float>(c - 2) / 253.0f * sampler.value_span;
}

}  // namespace gustline
