#pragma once
// The vector basemap of the panes: the once-per-frame upkeep of the pane walk
// (the style and the settled whole zoom the tiles were built for), and what a
// pane with a vector basemap hands the renderer: the visible tiles, the
// geometry of tiles it does not hold yet (each tile once) and the tiles it
// must free.

#include <chrono>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "app/pane/pane.hpp"
#include "app/render/map_frame.hpp"
#include "app/tiles/vector_pipeline.hpp"
#include "app/tiles/vector_style.hpp"

namespace gustline {

// What the renderer holds of the pipeline's tiles.
struct VectorFrameState {
  std::unordered_set<TileId> uploaded;
  std::vector<VectorTileKey> releases;  // evicted since the last hand-over
  double walk_zoom = 0;                 // the zoom the walk kept the tiles up with this frame
};

// The renderer's copy of a tile's triangles.
VectorTileUpload make_vector_tile_upload(TileId tile, std::span<const VectorVertex> vertices,
                                         std::vector<std::uint32_t> indices);

// The pane walk's step, before any pane frame: with the style and zoom of the
// vector basemap in use, a new style empties the tiles at once and a new
// whole zoom once it has held for 0.7 s; finished downloads are taken.
// Returns the vector-reset flag of this frame (the renderer drops every
// vector tile it holds).
bool update_vector_basemap(VectorTilePipeline& pipeline, VectorFrameState& state, VectorStyle style,
                           double zoom, std::chrono::steady_clock::time_point now);

struct PaneVectorTiles {
  std::vector<VectorTileKey> draw_list;  // visible, rows north to south
  std::vector<VectorTileUpload> uploads;
  std::vector<VectorTileKey> releases;
};

// A pane with a vector basemap: requests its visible tiles (at most zoom
// 14) in the pipeline's style and zoom, and hands over what the renderer
// lacks. The releases go with the first pane that asks in a frame.
PaneVectorTiles pane_vector_tiles(VectorTilePipeline& pipeline, VectorFrameState& state, const Pane& pane,
                                  float width, float height, std::chrono::steady_clock::time_point now);

// The vector basemap the walk keeps up: the active pane's when it has vector
// geometry, else the first such pane's; none when no pane has one.
std::optional<std::size_t> vector_basemap_pane(const std::vector<BasemapKind>& resolved, std::size_t active);

}  // namespace gustline
