#pragma once
// One moment on one tilt as a 720-row polar grid of 8-bit codes. The code
// rule below is shared by the colour tables, the radar shader, the point
// readout and every detector and volume product that reads these images.
//
//   0        no data (no radial in the row, past the radial's data, raw word 0)
//   1        range folded (raw word 1; only the direct path writes it)
//   2..255   value v: 2 + trunc(253 * clamp((v - value_min) / span, 0, 1))

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "dezova/radar/moment.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

class DealiasReferences;  // dezova/analysis/dealias.hpp

inline constexpr std::size_t kSweepAzBins = 720;

struct SweepImage {
  std::vector<std::uint8_t> codes;  // az_bins x gate_count, row-major
  std::size_t az_bins = kSweepAzBins;
  std::size_t gate_count = 0;
  float first_gate_km = 0;  // range to the centre of the first gate
  float gate_interval_km = 0;
  float radar_lat = 0;
  float radar_lon = 0;
  float elevation_deg = 0;
  float value_min = 0;
  float value_max = 0;
  Moment moment = Moment::Reflectivity;

  std::uint8_t code_at(std::size_t row, std::size_t gate) const { return codes[row * gate_count + gate]; }
};

// One gate of the floating-point working grid of the KDP and dealiasing paths:
// a value in the moment's unit, or nothing. Grids are kSweepAzBins x gate_count,
// row-major like SweepImage::codes.
using GateValue = std::optional<float>;

// The smallest span the codes 2..255 are spread over, so that a flat range
// still encodes.
inline constexpr float kSweepMinSpan = 0x1p-23f;
// The value range the codes 2..255 stand for: value_max - value_min, at least kSweepMinSpan.
constexpr float sweep_code_span(float value_min, float value_max) {
  const float span = value_max - value_min;
  return span < kSweepMinSpan ? kSweepMinSpan : span;
}

// The code of a physical value over [value_min, value_max] (never 0 or 1).
std::uint8_t encode_sweep_value(float v, float value_min, float value_max);
// The value a code >= 2 stands for; nothing for codes 0 and 1.
std::optional<float> decode_sweep_code(std::uint8_t code, float value_min, float value_max);

// Fails with "tilt {} out of range", "no sweep at tilt {} ({:.2}deg) carries {}",
// "scan has no site metadata" or "no radial carries the requested moment".
// Velocities are dealiased when `dealias` is given: against the references it
// holds, which then hold this sweep's grid (the caller keeps one set for the
// process, so panes and tilts share them); nullptr draws them as measured.
base::Result<SweepImage> build_sweep_image(const radar_archive::RadarScan& scan, Moment moment,
                                           std::size_t tilt_index, DealiasReferences* dealias);

// A volume's images read where they are held (a cache's shared images): the
// volume products and the column detectors read these, so images built once
// serve every reader without a copy. The forms over a span of images take
// their pointers.
using SweepImageRefs = std::span<const SweepImage* const>;
std::vector<const SweepImage*> sweep_image_refs(std::span<const SweepImage> images);

// Sweep images built so far in the process, on any thread.
std::uint64_t sweep_images_built();

// The row of the image a radial with this azimuth lands in.
std::size_t sweep_azimuth_row(float azimuth_deg);

// Seven flags in Moment order; KDP is present when some radial carries it or
// differential phase, from which it can be derived.
std::array<bool, kMomentCount> available_moments(const std::vector<radar_archive::RadarSweep>& sweeps);

}  // namespace dezova
