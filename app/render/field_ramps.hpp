#pragma once
// The fixed colour ramps of the gridded overlay fields and the lookup tables
// and index grids made from them.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "app/render/colormap.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "app/render/uploads.hpp"

namespace gustline {

struct FieldRampStop {
  float position = 0;  // 0..1 along the ramp
  Rgb rgb{};
};

struct FieldCategory {
  std::uint8_t code = 0;  // class value in the grid
  Rgb rgb{};
  std::string_view label;
};

enum class RampScale { Linear, Magnitude, Log10 };

struct ContinuousRamp {
  RampScale scale = RampScale::Linear;
  float min = 0, max = 1;  // shown units
  std::span<const FieldRampStop> stops;
};
struct CategoricalRamp {
  std::span<const FieldCategory> categories;
};

struct FieldRamp {
  std::string_view name;   // legend text
  std::string_view units;  // legend text, may be empty
  std::variant<ContinuousRamp, CategoricalRamp> shape;
  float multiplier = 1;  // stored units to shown units
  std::uint8_t alpha = 255;
};

// A decoded grid as the field tables read it: row-major from the north edge,
// NaN for no data; edges in degrees.
struct FieldGrid {
  std::span<const float> values;
  std::size_t nx = 0, ny = 0;
  double lon_west = 0, lon_east = 0, lat_north = 0, lat_south = 0;
};

// The ramp of a kind; nothing for the kinds coloured by other means
// (Mrms, Hrrr, Mosaic, CompositeLocal, ModelDiff) and for Lightning.
const FieldRamp* field_ramp(GridOverlayKind kind);

// 256 RGBA entries; 0 and 1 transparent, 2..255 along the stops (non-empty list).
Lut256 lut_from_ramp_stops(std::span<const FieldRampStop> stops, std::uint8_t alpha);

// Index grid, table, quad and uniform of a field (the kind is filled in too).
GridUpload build_field_lut(GridOverlayKind kind, const FieldGrid& grid);
// The lightning field's own table and logarithmic index rule.
GridUpload build_three_band_lut(const FieldGrid& grid);

// The shared table of the speed ramp, built on first use.
const Lut256& speed_ramp_lut();

}  // namespace gustline
