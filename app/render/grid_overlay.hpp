#pragma once
// The overlay record of one gridded field as the map draws it (a GridUpload:
// one code per cell, the 256-entry table of those codes, the placement):
// reflectivity-like fields (MRMS, HRRR reflectivity, the mosaic, the local
// composite) coloured with a reflectivity colour table, the model difference
// on the signed difference ramp, every other field on its fixed field ramp.

#include <cstdint>
#include <span>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/render/field_ramps.hpp"

namespace gustline {

// Entry 0 clear, entry 1 the table's range-folded colour at alpha 179, entries
// 2..255 the table's colour at (code - 2) / 253 x 127 - 32 dBZ with its alpha
// scaled to 217/255 (clear where the table has no colour).
Lut256 reflectivity_overlay_lut(const ColorTable& reflectivity);

// `reflectivity` colours Mrms, Hrrr, Mosaic and CompositeLocal; the other
// kinds use their ramps.
GridUpload build_grid_overlay(const ColorTable& reflectivity, GridOverlayKind kind, const FieldGrid& grid);

// Entry i stands for (i / 255 x 2 - 1) x full scale: clear within the dead
// zone, then from white towards blue (below) or red-orange (above), alpha 60
// at the dead zone's edge to 255 at full scale.
Lut256 build_difference_ramp_lut(float full_scale, float dead_zone);

// The model difference coded by the difference selector's row (kind ModelDiff).
GridUpload build_model_diff_overlay(const FieldGrid& grid, std::uint8_t selector);

// The precipitation-type classes of a field, one per cell.
std::vector<std::uint8_t> precip_type_classes(std::span<const float> values);

}  // namespace gustline
