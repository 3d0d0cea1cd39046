#pragma once
// A pane's raster basemap tiles each frame: which tiles its view needs, which
// of them to request, which the renderer keeps, and the newly decoded tiles
// and the released ones it hands over.

#include <cstddef>
#include <vector>

#include "app/pane/pane.hpp"
#include "app/render/map_frame.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/clock.hpp"

namespace gustline {

inline constexpr std::size_t kMinHeldTiles = 512;

// Shared by every pane within a frame.
struct RasterFrameState {
  std::vector<TileKey> releases;     // evicted keys the renderer must free
  std::size_t frame_tile_count = 0;  // visible raster tiles of all panes so far
};

struct PaneTileFrame {
  std::vector<TileQuad> visible;    // in drawing order; empty without raster tiles
  std::vector<TileUpload> uploads;  // first pane only
  std::vector<TileKey> releases;    // last pane only
};

// True for every kind drawn from raster tiles ("custom" included).
bool has_raster_tiles(BasemapKind kind);

// 0, or one finer zoom level on displays of 2 or more pixels per point,
// except for sources that serve double-resolution tiles instead.
double raster_zoom_bias(BasemapKind kind, bool high_dpi, float pixels_per_point);

// Forgets every raster tile requested and held (the renderer is told with
// the raster-reset flag, or frees what it holds on its own).
void reset_raster_tiles(TileStore& store);

// One pane's raster step: requests and the held-tile touch for every pane;
// the capacity trim (max(512, all panes' tiles + 16)) with the releases for
// the last pane; the drain of finished tiles for the first pane.
PaneTileFrame pane_raster_tiles(TileStore& store, RasterFrameState& frame, BasemapKind kind, const Pane& pane,
                                float width, float height, float pixels_per_point, bool first_pane,
                                bool last_pane, const base::Clock& clock);

}  // namespace gustline
