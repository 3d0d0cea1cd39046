#pragma once
// Geometry shared by the radar detectors and the volume products: reading a
// sweep image's codes back as values, the height of the beam over a 4/3
// effective earth, vertical columns through a volume's sweeps, placing a gate
// on the earth and gathering gates into 0.04-degree bins.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"

namespace dezova {

// Mean earth radius: gate positions, great-circle distances and bearings.
inline constexpr double kEarthRadiusKm = 6371.0;
// Effective radius (4/3 earth) for beam heights and slant ranges.
inline constexpr double kEffectiveEarthRadiusKm = 8494.666666666666;
inline constexpr double kEffectiveEarthRadiusSqKm2 = 72159361.77777776;

// The value a code stands for in this image (computed in f32); codes 0 and 1 carry none.
std::optional<float> image_value(const SweepImage& image, std::uint8_t code);

// The code at (row, gate), or 0 (no data) when the place lies outside the stored codes:
// detectors pair images of one tilt that need not share their shape.
std::uint8_t image_code_or_none(const SweepImage& image, std::size_t row, std::size_t gate);

// Range of gate g, km, in f32 from the gate index.
float gate_range_km(const SweepImage& image, std::size_t gate);

// The gate of `partner` nearest to `range_km` (rounded in f32), or nothing when it lies
// before the first gate or past the last.
std::optional<std::size_t> partner_gate_at_range(const SweepImage& partner, float range_km);

// Row of a direction: trunc(azimuth / 360 * rows), negative taken as 0, modulo rows.
// `rows` must not be 0.
std::size_t row_for_azimuth(double azimuth_deg, std::size_t rows);
// Azimuth at the start of row k (k * 360 / rows) and at its centre.
double row_start_azimuth_deg(std::size_t row, std::size_t rows);
double row_centre_azimuth_deg(std::size_t row, std::size_t rows);

// Height of the beam centre above the radar at slant range r, km.
double beam_height_km(double slant_range_km, double elevation_deg);
// Slant range at which a beam of this elevation reaches ground distance s, km.
double slant_range_km(double ground_km, double elevation_deg);

struct ColumnSample {
  double height_km = 0;  // beam-centre height above the radar
  float value = 0;       // decoded value of the gate hit
};

// Fills `out` with one sample per image whose beam hits a gate with a value at that
// ground distance and azimuth, ascending by height (stable). The list is the caller's
// so many columns reuse one allocation; nothing else is allocated.
void sweep_beam_heights_at_range(SweepImageRefs images, double ground_km, double azimuth_deg,
                                 std::vector<ColumnSample>& out);
void sweep_beam_heights_at_range(std::span<const SweepImage> images, double ground_km, double azimuth_deg,
                                 std::vector<ColumnSample>& out);

// The column's value at a height: the nearest end sample within 1.5 km outside the
// sampled span, linear between two samples no more than 4 km apart, else nothing.
std::optional<float> column_value_at(std::span<const ColumnSample> column, double height_km);

struct GeoLatLon {
  double lat = 0;
  double lon = 0;  // not wrapped into -180..180
};

// The point range_km along the great circle leaving the site at the azimuth, on the mean earth.
GeoLatLon gate_location(double site_lat_deg, double site_lon_deg, double range_km, double azimuth_deg);

// 0.04-degree bin of a point; longitude index first.
struct DetectionBin {
  std::int64_t lon_index = 0;
  std::int64_t lat_index = 0;
  friend bool operator==(const DetectionBin&, const DetectionBin&) = default;
};
DetectionBin detection_bin(double lat_deg, double lon_deg);

struct DetectionBinHash {
  std::size_t operator()(const DetectionBin& b) const noexcept {
    const std::size_t h = std::hash<std::int64_t>{}(b.lon_index);
    return h ^ (std::hash<std::int64_t>{}(b.lat_index) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
};

// The running record of one bin. Detectors derive from it and add their own extremes,
// with their start values as default member initialisers.
struct BinAccumulator {
  std::uint64_t count = 0;
  double lon_sum = 0;
  double lat_sum = 0;

  GeoLatLon mean() const {
    const double n = static_cast<double>(count);
    return {lat_sum / n, lon_sum / n};
  }
};

// Bins by key; iteration order is unspecified, so detectors sort what they report.
template <class Acc>
class DetectionBins {
 public:
  // Adds the point to its bin (created with Acc's start values on first use) and
  // returns the bin so the caller can update its extremes.
  Acc& add(GeoLatLon p) {
    Acc& a = bins_[detection_bin(p.lat, p.lon)];
    a.count += 1;
    a.lon_sum += p.lon;
    a.lat_sum += p.lat;
    return a;
  }
  auto begin() const { return bins_.begin(); }
  auto end() const { return bins_.end(); }
  std::size_t size() const { return bins_.size(); }

 private:
  std::unordered_map<DetectionBin, Acc, DetectionBinHash> bins_;
};

}  // namespace dezova
