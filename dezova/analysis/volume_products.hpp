#pragma once
// Two resamplings of a whole volume (the sweep images of one moment, every
// tilt) onto Cartesian grids centred on the radar, 300 km wide: the
// constant-altitude slice and the 3D texture of the ray-marched view. Unlike
// the cross-section they find the gate at a flat slant range (ground distance
// over the cosine of the elevation); the beam height follows the 4/3 earth.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"

namespace dezova {

struct CappiGrid {
  std::vector<std::optional<float>> cells;  // cell (row r, column c) at r * size + c
  std::uint64_t size = 256;
  float half_extent_km = 150.0f;
  float height_km = 0;  // above the radar
};

// Row r lies 150 - r * 300 / 255 km north of the radar (row 0 the northern
// edge), column c at c * 300 / 255 - 150 km east. Nothing without images.
std::optional<CappiGrid> build_cappi_grid(SweepImageRefs images, float height_km);
std::optional<CappiGrid> build_cappi_grid(std::span<const SweepImage> images, float height_km);

inline constexpr std::uint64_t kVolumeTextureSize = 192;
inline constexpr std::uint64_t kVolumeTextureLayers = 48;

struct VolumeTexture {
  std::vector<std::uint8_t> codes;  // voxel (layer k, row i, column q) at k * 36864 + i * 192 + q
  std::uint64_t size = kVolumeTextureSize;
  std::uint64_t layers = kVolumeTextureLayers;
  float half_extent_km = 150.0f;
  float top_km = 18.0f;
  float value_min = 0;  // of the first image
  float value_max = 0;
};

// Row i lies i * 300 / 191 - 150 km north (row 0 the southern edge), column q
// at q * 300 / 191 - 150 km east, layer k at k * 18 / 47 km. Voxel codes are 0
// (no value) or 2..255 over the first image's range. Nothing without images.
std::optional<VolumeTexture> build_volume_texture(SweepImageRefs images);
std::optional<VolumeTexture> build_volume_texture(std::span<const SweepImage> images);

}  // namespace dezova
