#pragma once
// The vector basemap of the panes: the once-per-frame upkeep of the pane walk
// (the style and the settled whole zoom the tiles were built for), what a
// pane with a vector basemap hands the renderer (the visible tiles, the
// geometry of tiles it does not hold yet, each tile once, and the tiles it
// must free), and the place labels of every pane's view, whatever its
// basemap.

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
  std::vector<TileId> visible;           // rows north to south, west to east
  std::vector<VectorTileKey> draw_list;  // the visible tiles when the pane draws geometry
  std::vector<VectorTileUpload> uploads;
  std::vector<VectorTileKey> releases;
};

// How a pane takes part in the vector tiles this frame.
struct VectorPaneRole {
  // The pane's basemap is drawn from vector tiles; without it the pane still
  // requests its tiles for their place names but hands over no geometry.
  bool geometry = true;
  // The first pane of the walk keeps its visible tiles held (most recently
  // used, and the capacity above its count).
  bool first_pane = false;
};

// A pane: requests its visible tiles (at most zoom 14) in the pipeline's
// style and zoom, and hands over what the renderer lacks. The releases go
// with the first pane that asks in a frame.
PaneVectorTiles pane_vector_tiles(VectorTilePipeline& pipeline, VectorFrameState& state, const Pane& pane,
                                  float width, float height, std::chrono::steady_clock::time_point now,
                                  VectorPaneRole role = {});

// The place labels of one pane's view, kept until its visible tiles or the
// held tiles among them change.
struct ViewLabels {
  std::vector<TileId> keys;  // the visible tiles the list was built for
  // The held tile of each key the list was built from (null: none held).
  std::vector<HeldVectorTile> sources;
  bool built = false;
  std::vector<VectorLabel> labels;
};

// This frame's label list of a view; rebuilt (returns true) only when the
// visible tiles differ from those of the list, in count or order, or a held
// tile among them came, went or was fetched again since.
bool update_view_labels(ViewLabels& view, const VectorTilePipeline& pipeline, std::span<const TileId> visible);

// The vector basemap the walk keeps up: the active pane's when it has vector
// geometry, else the first such pane's; none when no pane has one.
std::optional<std::size_t> vector_basemap_pane(const std::vector<BasemapKind>& resolved, std::size_t active);

}  // namespace gustline
