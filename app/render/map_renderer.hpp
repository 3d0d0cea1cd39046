#pragma once
// The one GPU object behind every map view: the four map pipelines, the
// caches shared by all views (raster tiles, vector meshes, gridded fields, the
// overlay mesh) and each view's own camera, buffers, radar layer and draw lists.
// Everything here needs the GL context it was made in to be current.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/render/gl_handle.hpp"
#include "app/render/grid_draw_order.hpp"
#include "app/render/map_frame.hpp"
#include "base/result.hpp"

namespace gustline {

enum class TargetFormat : std::uint8_t { rgba8_srgb, rgba8_unorm };

inline constexpr std::size_t kTileQuadCapacity = 512;
inline constexpr std::size_t kTileVertexCapacity = kTileQuadCapacity * 6;  // 3,072 vertices, 49,152 bytes

struct TileTexture {
  gl::Handle tex;  // "tile_tex"; drawn through the shared tile sampler
};

struct GpuMesh {
  gl::Handle vbuf, ibuf;
  std::uint32_t index_count = 0;
};

struct GridLayer {
  gl::Handle vbuf;     // "mrms_vbuf", six quad vertices
  gl::Handle uniform;  // "mrms_uniform", the Mrms record; opacity rewritten every frame
  gl::Handle tex;      // "mrms_tex"
  gl::Handle lut;      // "mrms_lut"
};

struct RadarLayer {
  gl::Handle uniform;      // "radar_uniform", never written after creation
  gl::Handle sweep;        // "sweep_tex"
  gl::Handle lut;          // "radar_lut"
  gl::Handle precip_flag;  // "radar_precip_flag"
};

struct ViewResources {
  gl::Handle camera_buf;
  gl::Handle tile_vbuf;
  gl::Handle radar_vbuf;
  std::optional<RadarLayer> radar;
  std::vector<TileKey> tile_draws;  // quad i uses vertices 6i .. 6i + 5
  std::vector<VectorTileKey> vector_draws;
  std::vector<GridOverlayKind> grid_draws;
  bool vector_above_tiles = false;
  bool draw_radar = false;
  bool draw_overlay = false;
};

struct WindGpu;

class MapRenderer {
 public:
  MapRenderer();
  MapRenderer(MapRenderer&&) noexcept;
  MapRenderer& operator=(MapRenderer&&) noexcept;
  ~MapRenderer();

  std::unordered_map<TileKey, TileTexture> tile_textures;
  std::unordered_map<VectorTileKey, GpuMesh> vector_meshes;
  std::map<GridOverlayKind, GridLayer> grid_layers;
  std::map<std::int32_t, ViewResources> views;
  std::optional<GpuMesh> overlay_mesh;
  gl::Handle tile_pipeline, radar_pipeline, overlay_pipeline, mrms_pipeline;
  gl::Handle vertex_array;  // GL core draws need one bound; attributes are set per draw
  gl::Handle tile_sampler;
  std::unique_ptr<WindGpu> wind;
  TargetFormat target_format = TargetFormat::rgba8_srgb;
};

// Compiles the map shaders and builds the pipelines for a target format. Fails
// only when the GL driver refuses a shader (its log is the error text).
base::Result<MapRenderer> build_map_renderer(TargetFormat target_format);

// Applies one frame to the caches and to the frame's view. Uploads whose byte
// counts disagree with their sizes are refused (logged, not drawn).
void prepare_map_frame(MapRenderer& renderer, const MapFrame& frame);

// Draws one view into the bound framebuffer (its viewport set by the caller),
// in the fixed stacking order. A view never prepared draws nothing.
void paint_map_view(const MapRenderer& renderer, std::int32_t view_id);

// The window's per-pane hooks: preparation (the map frame, then the wind
// layer) and the paint itself.
void prepare_map_callback(MapRenderer& renderer, const MapFrame& frame);
void paint_map_callback(const MapRenderer& renderer, const MapFrame& frame);

// The six vertices of a quad (x0, y0)-(x1, y1) as two triangles.
std::array<float, 12> quad_vertices(const std::array<float, 4>& quad);

}  // namespace gustline
