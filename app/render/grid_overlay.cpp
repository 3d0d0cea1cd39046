/*
 * Turns a gridded field into the record the map draws: one byte per cell and a 256-entry RGBA
 * table those bytes index. Both builders here call build_field_lut with an empty value list to get
 * the placement, then fill in codes and table themselves. The coding function and the table must
 * agree on what each code means, so change them together.
 */
#include "app/render/grid_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "app/alerts/grid_results.hpp"

namespace gustline {

using K = GridOverlayKind;

Lut256 reflectivity_overlay_lut(const ColorTable& table) {
  Lut256 lut{};
  for (int k = 0; k < 3; ++k) lut[4 + k] = table.range_fold_color[static_cast<std::size_t>(k)];
  lut[7] = 179;
  // Code 2 is -32 dBZ and code 255 is 95 dBZ; code 128 gives 126 / 253 x 127 - 32, about 31.2 dBZ.
  // A value without a colour keeps the zeroed entry, which is transparent.
  for (std::size_t code = 2; code < 256; ++code) {
    const float dbz = static_cast<float>(code - 2) / 253.0f * 127.0f - 32.0f;
    const auto colour = color_table_lookup(table.stops, dbz);
    if (!colour) continue;
    for (std::size_t k = 0; k < 3; ++k) lut[4 * code + k] = (*colour)[k];
    // 7138649 / 2^23 is 217/255 to within 2^-23, so alpha 255 becomes 217.
    lut[4 * code + 3] = static_cast<std::uint8_t>((std::uint32_t{(*colour)[3]} * 7138649u) >> 23);
  }
  return lut;
}

GridUpload build_grid_overlay(const ColorTable& reflectivity, GridOverlayKind kind, const FieldGrid& grid) {
  // The composite of the shown volume is reflectivity too: on the field ramps
  // it would have no colour at all.
  if (kind != K::Mrms && kind != K::Hrrr && kind != K::Mosaic && kind != K::CompositeLocal)
    return build_field_lut(kind, grid);
  // The generic build gives the placement (quad, bounds, sizes); the codes and
  // the table are the reflectivity ones.
  GridUpload up = build_field_lut(kind, FieldGrid{{}, grid.nx, grid.ny, grid.lon_west, grid.lon_east,
                                                  grid.lat_north, grid.lat_south});
  up.kind = kind;
  up.codes.resize(grid.values.size());
  std::ranges::transform(grid.values, up.codes.begin(), reflectivity_code);
  up.lut = reflectivity_overlay_lut(reflectivity);
  return up;
}

Lut256 build_difference_ramp_lut(float full_scale, float dead_zone) {
  Lut256 lut{};
  // Clamps before the cast, since converting an out-of-range float to a byte is undefined.
  const auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  for (std::size_t i = 0; i < 256; ++i) {
    const float s = static_cast<float>(i) / 255.0f * 2.0f - 1.0f;
    const float a = std::fabs(s * full_scale);
    // Written as a negation so that a NaN is left clear too.
    if (!(a > dead_zone)) continue;
    // With full scale 10 and dead zone 1, entry 255 has a = 10 and f = 1, giving (255, 63, 0,
    // 255); entry 0 gives (0, 140, 255, 255). The 1e-6 floor avoids a division by zero when both
    // arguments are equal.
    const float f = std::clamp((a - dead_zone) / std::max(full_scale - dead_zone, 1e-6f), 0.0f, 1.0f);
    std::uint8_t* e = &lut[4 * i];
    if (s < 0) {
      e[0] = channel(255.0f * (1.0f - f));
      e[1] = channel(255.0f * (1.0f - 0.45f * f));
      e[2] = 255;
    } else {
      e[0] = 255;
      e[1] = channel(255.0f * (1.0f - 0.75f * f));
      e[2] = channel(255.0f * (1.0f - f));
    }
    e[3] = channel(60.0f + 195.0f * f);
  }
  return lut;
}

GridUpload build_model_diff_overlay(const FieldGrid& grid, std::uint8_t selector) {
  const DiffScale p = diff_scale(selector);
  GridUpload up = build_field_lut(K::ModelDiff, FieldGrid{{}, grid.nx, grid.ny, grid.lon_west, grid.lon_east,
                                                          grid.lat_north, grid.lat_south});
  up.kind = K::ModelDiff;
  up.lut = build_difference_ramp_lut(static_cast<float>(p.range), static_cast<float>(p.step));
  up.codes.resize(grid.values.size());
  std::ranges::transform(grid.values, up.codes.begin(), [&](float v) { return model_diff_code(v, p); });
  return up;
}

std::vector<std::uint8_t> precip_type_classes(std::span<const float> values) {
  std::vector<std::uint8_t> classes(values.size());
  std::ranges::transform(values, classes.begin(), precip_type_class);
  return classes;
}

}  // namespace gustline
