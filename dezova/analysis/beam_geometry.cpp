/*
 * Links image codes, gates, rows, slant ranges, beam heights and points on the earth. For a
 * vertical column, both sweep_beam_heights_at_range overloads run one template that turns the
 * ground distance into a slant range per image, finds the gate and row, decodes the code and
 * stores its height. The samples are then sorted, and column_value_at depends on that ascending
 * order to interpolate between them.
 */
#include "dezova/analysis/beam_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"

namespace dezova {

namespace {

constexpr double kBinDeg = 0.04;
// Beams this close to tangent to the ground distance take the distance itself as range.
constexpr double kTangentCos = 1e-9;
constexpr float kMinSpacingKm = 1.1920929e-7f;

// Law of sines in the triangle of earth centre, radar and beam point: r = R sin(phi) / cos(phi +
// elevation). The caller passes d = R sin(phi) so that it is computed once for all sweeps of a
// column.
double slant_from(double phi, double d, double ground_km, double elevation_rad) {
  const double m = std::cos(phi + elevation_rad);
  return std::abs(m) < kTangentCos ? ground_km : d / m;
}

// Law of cosines gives the beam point's distance from the earth's centre, and the radius is taken
// off. At 100 km and 0 degrees the beam is about 0.59 km up, from the earth's curvature alone.
double height_of(double r, double elevation_rad) {
  return std::sqrt(r * r + kEffectiveEarthRadiusSqKm2 +
                   2.0 * r * kEffectiveEarthRadiusKm * std::sin(elevation_rad)) -
         kEffectiveEarthRadiusKm;
}

}  // namespace

// Codes 2 to 255 span value_min to value_max in 253 equal steps. With a range of -32 to 94.5 a
// step is 0.5, so code 66 gives 0.
std::optional<float> image_value(const SweepImage& image, std::uint8_t code) {
  if (code < 2) return std::nullopt;
  const float f = static_cast<float>(code - 2) / 253.0f;
  return image.value_min + f * (image.value_max - image.value_min);
}

std::uint8_t image_code_or_none(const SweepImage& image, std::size_t row, std::size_t gate) {
  // This keeps a gate past the row's end from reading the next row, and also ensures gate_count is
  // not zero in the division below.
  if (gate >= image.gate_count) return 0;
  const std::size_t i = row * image.gate_count + gate;
  // A row far beyond the image could wrap the product; the division undoes it.
  if (row > image.codes.size() / image.gate_count || i >= image.codes.size()) return 0;
  return image.codes[i];
}

float gate_range_km(const SweepImage& image, std::size_t gate) {
  return image.first_gate_km + static_cast<float>(gate) * image.gate_interval_km;
}

std::optional<std::size_t> partner_gate_at_range(const SweepImage& partner, float range_km) {
  // With the first gate at 2 km and a spacing of 0.25 km, 10.1 km gives 32.4 and so gate 32. A
  // range less than half a spacing before the first gate rounds to zero and still gets gate 0.
  const float idx = std::round((range_km - partner.first_gate_km) / partner.gate_interval_km);
  // A zero spacing gives an infinite or undefined index: no gate of the partner lies there.
  if (!std::isfinite(idx) || idx < 0.0f) return std::nullopt;
  const auto g = base::sat_cast<std::size_t>(idx);
  if (g >= partner.gate_count) return std::nullopt;
  return g;
}

// The modulo brings a full turn back to the start: with 720 rows, 359.9 degrees gives row 719 and
// 360 gives row 0.
std::size_t row_for_azimuth(double azimuth_deg, std::size_t rows) {
  return base::sat_cast<std::size_t>(azimuth_deg / 360.0 * static_cast<double>(rows)) % rows;
}

double row_start_azimuth_deg(std::size_t row, std::size_t rows) {
  return static_cast<double>(row) * 360.0 / static_cast<double>(rows);
}

double row_centre_azimuth_deg(std::size_t row, std::size_t rows) {
  return (static_cast<double>(row) + 0.5) * 360.0 / static_cast<double>(rows);
}

double beam_height_km(double slant_range_km, double elevation_deg) {
  return height_of(slant_range_km, elevation_deg * base::kRadPerDeg);
}

double slant_range_km(double ground_km, double elevation_deg) {
  const double phi = ground_km / kEffectiveEarthRadiusKm;
  return slant_from(phi, kEffectiveEarthRadiusKm * std::sin(phi), ground_km,
                    elevation_deg * base::kRadPerDeg);
}

namespace {

// These two overloads let the template below loop over images and over pointers with the same
// code. The pointers must not be null.
const SweepImage& beam_image_of(const SweepImage& image) {
  return image;
}
const SweepImage& beam_image_of(const SweepImage* image) {
  return *image;
}

// Over images held in place or by pointer: the column walks run it per column,
// so neither form may allocate.
template <class Images>
void beam_heights_at_range(const Images& images, double ground_km, double azimuth_deg,
                           std::vector<ColumnSample>& out) {
  out.clear();
  if (images.empty()) return;
  const double phi = ground_km / kEffectiveEarthRadiusKm;
  const double d = kEffectiveEarthRadiusKm * std::sin(phi);
  for (const auto& image : images) {
    const SweepImage& im = beam_image_of(image);
    const double e = static_cast<double>(im.elevation_deg) * base::kRadPerDeg;
    const double r = slant_from(phi, d, ground_km, e);
    // The lower bound avoids dividing by a zero spacing. The index then becomes very large unless
    // the range matches the first gate, and the gate_count test drops it.
    const double spacing = static_cast<double>(std::max(im.gate_interval_km, kMinSpacingKm));
    const double gi = std::round((r - static_cast<double>(im.first_gate_km)) / spacing);
    if (gi < 0.0) continue;
    const auto gate = base::sat_cast<std::size_t>(gi);
    // The az_bins test must come before row_for_azimuth, which takes a modulo by the row count.
    if (gate >= im.gate_count || im.az_bins == 0) continue;
    const std::size_t row = row_for_azimuth(azimuth_deg, im.az_bins);
    const auto v = image_value(im, image_code_or_none(im, row, gate));
    // A gate without a value adds no sample, so column_value_at may interpolate across that sweep
    // from its neighbours.
    if (!v) continue;
    out.push_back({height_of(r, e), *v});
  }
  // Insertion sort: stable, allocation-free, and a sweep count is small. A NaN height
  // never compares greater, so it stays where it is.
  for (std::size_t i = 1; i < out.size(); ++i) {
    const ColumnSample s = out[i];
    std::size_t j = i;
    while (j > 0 && out[j - 1].height_km > s.height_km) {
      out[j] = out[j - 1];
      --j;
    }
    out[j] = s;
  }
}

}  // namespace

void sweep_beam_heights_at_range(SweepImageRefs images, double ground_km, double azimuth_deg,
                                 std::vector<ColumnSample>& out) {
  beam_heights_at_range(images, ground_km, azimuth_deg, out);
}

void sweep_beam_heights_at_range(std::span<const SweepImage> images, double ground_km, double azimuth_deg,
                                 std::vector<ColumnSample>& out) {
  beam_heights_at_range(images, ground_km, azimuth_deg, out);
}

// Expects the samples in ascending height. With 20 at 1 km and 40 at 3 km, a height of 1.5 km
// gives 25, 0 km gives 20 and 4.5 km gives nothing, since the reach of 1.5 km is exclusive. A NaN
// height fails every comparison and also gives nothing.
std::optional<float> column_value_at(std::span<const ColumnSample> column, double h) {
  if (column.empty()) return std::nullopt;
  constexpr double kReachKm = 1.5;
  constexpr double kMaxGapKm = 4.0;
  const ColumnSample& lo = column.front();
  const ColumnSample& hi = column.back();
  if (h <= lo.height_km) {
    if (lo.height_km - h < kReachKm) return lo.value;
    return std::nullopt;
  }
  if (h >= hi.height_km) {
    if (h - hi.height_km < kReachKm) return hi.value;
    return std::nullopt;
  }
  for (std::size_t i = 0; i + 1 < column.size(); ++i) {
    const ColumnSample& a = column[i];
    const ColumnSample& b = column[i + 1];
    if (!(a.height_km <= h && h <= b.height_km)) continue;
    const double gap = b.height_km - a.height_km;
    // The bracketing pair decides alone: when it is too far apart the search ends, so no value is
    // invented across a wide gap between beams.
    if (gap > kMaxGapKm) return std::nullopt;
    // Both ends at H: the pair spans nothing, and the lower sample is the value there.
    if (gap == 0.0) return a.value;
    const auto f = static_cast<float>((h - a.height_km) / gap);
    return a.value + (b.value - a.value) * f;
  }
  return std::nullopt;
}

// Solves the spherical triangle for the end point, with delta as the angle travelled. The
// longitude step uses the new latitude, so that must be computed first. From 0, 0 at azimuth 90,
// 111.19 km leads to about longitude 1.
GeoLatLon gate_location(double site_lat_deg, double site_lon_deg, double range_km, double azimuth_deg) {
  const double lat0 = site_lat_deg * base::kRadPerDeg;
  const double lon0 = site_lon_deg * base::kRadPerDeg;
  const double az = azimuth_deg * base::kRadPerDeg;
  const double delta = range_km / kEarthRadiusKm;
  const double lat =
      std::asin(std::sin(lat0) * std::cos(delta) + std::cos(lat0) * std::sin(delta) * std::cos(az));
  const double lon = lon0 + std::atan2(std::sin(az) * std::sin(delta) * std::cos(lat0),
                                       std::cos(delta) - std::sin(lat0) * std::sin(lat));
  return {lat * base::kDegPerRad, lon * base::kDegPerRad};
}

// Rounding centres the bins on multiples of the bin size instead of starting them there. Latitude
// 35.03 is 875.75 bins and gets index 876; longitude -97.51 is -2437.75 and gets -2438.
DetectionBin detection_bin(double lat_deg, double lon_deg) {
  return {base::sat_cast<std::int64_t>(std::round(lon_deg / kBinDeg)),
          base::sat_cast<std::int64_t>(std::round(lat_deg / kBinDeg))};
}

}  // namespace dezova
