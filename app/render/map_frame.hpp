#pragma once
// What a map view hands the renderer every frame: uploads for the shared
// caches and for this view, the visible tiles and the view's camera and flags.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/render/uniforms.hpp"
#include "app/render/uploads.hpp"
#include "app/image/image.hpp"
#include "app/tiles/raster_tile.hpp"

namespace gustline {

struct VectorTileKey {
  std::uint8_t z = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const VectorTileKey&) const = default;
};

struct TileVertex {
  float world[2];
  float uv[2];
};
static_assert(sizeof(TileVertex) == 16);

// Straight-alpha RGBA in 0..1.
struct ColorVertex {
  float world[2];
  float color[4];
};
static_assert(sizeof(ColorVertex) == 24);

struct TileUpload {
  TileKey key;
  RgbaImage image;  // sRGB bytes, rows from the top
};

// A tile of the view: its world rectangle, north-west corner first.
struct TileQuad {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::uint8_t z = 0;
  std::uint32_t x = 0, y = 0;
};

struct VectorTileUpload {
  VectorTileKey key;
  std::vector<ColorVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
};

struct OverlayGeometry {
  std::vector<ColorVertex> vertices;
  std::vector<std::uint32_t> indices;
};

// Inputs of the GPU wind layer for one view and frame.
struct WindParams {
  std::array<float, 2> bbox_min{};  // north-west corner of the wind box (world)
  std::array<float, 2> bbox_max{};
  std::array<float, 2> center{};
  std::array<float, 2> scale{};
  std::uint32_t width_px = 0, height_px = 0;
  float dt = 0;
  float world_per_px = 0;
  float opacity = 0;
};

inline constexpr std::size_t kWindGridEdge = 256;
inline constexpr std::size_t kWindGridBytes = kWindGridEdge * kWindGridEdge * 4;

struct WindGridUpload {
  std::vector<std::uint8_t> pixels;  // 256 x 256 RGBA, row 0 at the north
  std::array<float, 2> bbox_min{};
  std::array<float, 2> bbox_max{};
};

struct MapFrame {
  std::vector<TileUpload> tile_uploads;
  std::vector<TileQuad> visible_tiles;  // in drawing order
  std::vector<TileKey> tile_evictions;
  std::vector<GridUpload> grid_uploads;
  std::vector<std::pair<GridOverlayKind, float>> grid_opacities;  // kinds this view shows, with opacity
  std::vector<GridOverlayKind> grid_removals;                     // layers to drop, before the uploads
  std::vector<VectorTileUpload> vector_uploads;
  std::vector<VectorTileKey> vector_draw_list;
  std::vector<VectorTileKey> vector_removals;
  std::optional<RadarUpload> radar;        // absent keeps the view's radar layer
  std::optional<OverlayGeometry> overlay;  // absent keeps the mesh; no indices removes it
  Camera camera;
  std::optional<WindParams> wind_params;
  std::optional<WindGridUpload> wind_grid_upload;
  std::int32_t view_id = 0;
  bool vector_above_tiles = false;
  bool draw_radar = false;
  bool draw_overlay = false;
  bool clear_tiles = false;
  bool clear_vector_tiles = false;
  std::uint8_t tile_source = 0;
  // Pictures of the view's layers kept, one per radar layer shown, while the
  // view's camera and everything else stay: the playing loop's length, so a
  // step onto a frame shown before copies its picture; one otherwise.
  std::uint8_t radar_pictures = 1;
};

}  // namespace gustline

template <>
struct std::hash<gustline::VectorTileKey> {
  std::size_t operator()(const gustline::VectorTileKey& k) const noexcept {
    const std::uint64_t a = (std::uint64_t{k.z} << 56) ^ static_cast<std::uint32_t>(k.x);
    const std::uint64_t h =
        a * 0x9E3779B97F4A7C15ull ^ (std::uint64_t{static_cast<std::uint32_t>(k.y)} * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
