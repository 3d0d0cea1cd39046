/*
 * Each call works out one pane's visible raster tiles, requests them and marks them as recently
 * used in the store all panes share. The last pane then trims the store and hands over the evicted
 * keys, while the first pane takes in finished tiles as uploads. Evicting a key also clears its
 * request, so the tile can be asked for again when it comes back into view.
 */
#include "app/pane/pane_tiles.hpp"

#include <algorithm>
#include <cmath>

#include "app/tiles/tile_range.hpp"

namespace gustline {

// A kind added to the enum counts as raster until it is listed here.
bool has_raster_tiles(BasemapKind kind) {
  using enum BasemapKind;
  switch (kind) {
    case dark:
    case light:
    case none:
    case liberty:
    case bright:
    case positron:
    case midnight:
    case automatic:
      return false;
    default:
      return true;
  }
}

double raster_zoom_bias(BasemapKind kind, bool high_dpi, float pixels_per_point) {
  if (is_mapbox_kind(kind) || is_maptiler_kind(kind) || (is_carto_kind(kind) && high_dpi)) return 0;
  const double p = std::isfinite(pixels_per_point) ? std::max(double{pixels_per_point}, 1.0) : 1.0;
  // Rounding puts the step between 1 and 2: a density of 1.5 has a log2 of about 0.58 and gives 1,
  // 1.25 has 0.32 and gives 0, and 3 is clamped to 1.
  return std::clamp(std::round(std::log2(p)), 0.0, 1.0);
}

void reset_raster_tiles(TileStore& store) {
  store.requested.clear();
  // Another time or density is another cache file: each is looked for afresh.
  store.not_cached.clear();
  store.failed_tiles.clear();
  store.held = LruMap<TileKey, HeldTile>{std::max(store.held.capacity(), kMinHeldTiles)};
}

PaneTileFrame pane_raster_tiles(TileStore& store, RasterFrameState& frame, BasemapKind kind, const Pane& pane,
                                float width, float height, float pixels_per_point, bool first_pane,
                                bool last_pane, const base::Clock& clock) {
  PaneTileFrame out;
  if (has_raster_tiles(kind)) {
    const double bias = raster_zoom_bias(kind, store.high_dpi, pixels_per_point);
    const auto tiles = visible_basemap_tiles(kind, store.custom_max_zoom, pane.center_x, pane.center_y,
                                             pane.zoom, width, height, bias);
    request_visible_raster_tiles(store, kind, tiles, clock);
    const std::uint8_t source = basemap_source_index(kind);
    out.visible.reserve(tiles.size());
    for (const VisibleTile& t : tiles) {
      // Looked up only to refresh its recency, so the trim below pops tiles out of view first.
      store.held.get(TileKey{source, t.x, t.z, t.y});
      out.visible.push_back({t.min_x, t.min_y, t.max_x, t.max_y, t.z, t.x, t.y});
    }
    frame.frame_tile_count += tiles.size();
  }

  if (last_pane) {
    // A tile seen in two panes counts twice; a total of 600 gives room for 616.
    const std::size_t capacity = std::max(kMinHeldTiles, frame.frame_tile_count + 16);
    frame.frame_tile_count = 0;
    while (store.held.size() > capacity) {
      auto gone = store.held.pop_least_recent();
      store.requested.erase(gone->first);
      frame.releases.push_back(gone->first);
    }
    store.held.set_capacity(capacity);
    out.releases = std::exchange(frame.releases, {});
  }

  if (first_pane) {
    drain_raster_tile_results(store, clock, [&](const TileKey& key, DecodedTile&& tile) {
      if (store.held.get(key)) return;  // the renderer has it already
      if (auto evicted = store.held.put(key, HeldTile{})) {
        store.requested.erase(evicted->first);
        // When one pane is both first and last, this key misses the hand-over above and waits in
        // `frame` for the next one.
        frame.releases.push_back(evicted->first);
      }
      out.uploads.push_back({key, RgbaImage{std::move(tile.pixels), tile.width, tile.height}});
    });
  }
  return out;
}

}  // namespace gustline
