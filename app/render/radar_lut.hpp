#pragma once
// What the radar shader needs of one sweep: its codes, a three-row lookup
// table coloured from the moment's colour table, the Radar uniform and the map
// rectangle of the radar's range disk.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/render/storm_motion.hpp"
#include "app/render/uploads.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace gustline {

// Precipitation classes (one byte per cell, first row at the north edge).
struct PrecipFlagGrid {
  std::vector<std::uint8_t> classes;
  float width = 0, height = 0;                     // cells
  float west = 0, north = 0, east = 0, south = 0;  // degrees
};

// The fields of a sweep image the radar layer reads.
struct SweepImageView {
  std::span<const std::uint8_t> codes;  // az_bins rows × gate_count bytes
  std::uint32_t az_bins = 0, gate_count = 0;
  float first_gate_km = 0, gate_interval_km = 0;
  float radar_lat = 0, radar_lon = 0;
  float value_min = 0, value_max = 0;
  bool reflectivity = false;  // the moment is reflectivity
};

// Row 0 of the table: 0 transparent, 1 range folded at alpha 179, 2..255 the
// colours of the value bands, opaque stops drawn at alpha 217. With a threshold,
// bands below it are transparent.
Lut256 radar_lut_row(const ColorTable& table, float value_min, float value_max,
                     std::optional<float> threshold);

// The snow (first) and mixed-precipitation (second) tints of a row.
std::pair<Lut256, Lut256> precip_tint_rows(const Lut256& row);

// West x, north y, east x, south y of the radar's range disk, in Web-Mercator.
std::array<float, 4> radar_map_quad(float first_gate_km, float gate_interval_km, std::uint32_t gate_count,
                                    double radar_lat, double radar_lon);

RadarUpload build_radar_uniform_and_lut(const SweepImageView& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags);

// The same from a sweep image. Its first-gate range is the centre of the
// first gate; the shader and the map quad take gate edges, so the sweep is
// placed from half a gate interval before that centre, where the point sample
// of the cursor readout also starts the first gate.
RadarUpload build_radar_uniform_and_lut(const dezova::SweepImage& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags);
// The same for an image the caller is done with: its codes become the
// upload's without a copy.
RadarUpload build_radar_uniform_and_lut(dezova::SweepImage&& image, const ColorTable& table,
                                        std::optional<float> threshold, bool smoothing,
                                        std::optional<StormMotion> storm_motion,
                                        const PrecipFlagGrid* precip_flags);

}  // namespace gustline
