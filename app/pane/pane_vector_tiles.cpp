/*
 * Keeps the renderer's copies of vector tiles in step with the pipeline. The walk's update runs
 * first in a frame and stores the zoom that the pane calls then reuse. Each pane call updates the
 * pipeline for its view, passes on the queued releases and uploads held tiles not yet marked as
 * uploaded. That mark is shared by all panes, so the renderer must take the uploads of every pane.
 * Label lists are built separately from the same held tiles.
 */
#include "app/pane/pane_vector_tiles.hpp"

#include <algorithm>

#include "app/tiles/tile_range.hpp"

namespace gustline {
namespace {

VectorTileKey key_of(TileId t) {
  return VectorTileKey{t.z, static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y)};
}

// The callback keeps a reference to `state`, which must outlive it. Only tiles that were handed
// over are queued for release, and dropping the mark lets a tile be uploaded again if it returns.
std::function<void(TileId)> release_into(VectorFrameState& state) {
  return [&state](TileId t) {
    if (state.uploaded.erase(t) > 0) state.releases.push_back(key_of(t));
  };
}

}  // namespace

VectorTileUpload make_vector_tile_upload(TileId tile, std::span<const VectorVertex> vertices,
                                         std::vector<std::uint32_t> indices) {
  VectorTileUpload up;
  up.key = key_of(tile);
  up.vertices.reserve(vertices.size());
  for (const VectorVertex& v : vertices) up.vertices.push_back(ColorVertex{{v.x, v.y}, {v.r, v.g, v.b, v.a}});
  up.indices = std::move(indices);
  return up;
}

bool update_vector_basemap(VectorTilePipeline& pipeline, VectorFrameState& state, VectorStyle style,
                           double zoom, std::chrono::steady_clock::time_point now) {
  state.walk_zoom = zoom;
  // A changed epoch is how a reset of the pipeline is noticed after the update.
  const VectorTileEpochRef before = pipeline.epoch;
  update_vector_tiles(pipeline, style, zoom, {}, now, release_into(state));
  if (pipeline.epoch == before) return false;
  // The renderer drops every vector tile with the reset flag.
  state.uploaded.clear();
  // Evictions queued before or during the update are covered by the reset, so they need no release
  // of their own.
  state.releases.clear();
  return true;
}

PaneVectorTiles pane_vector_tiles(VectorTilePipeline& pipeline, VectorFrameState& state, const Pane& pane,
                                  float width, float height, std::chrono::steady_clock::time_point now,
                                  VectorPaneRole role) {
  const std::vector<VisibleTile> visible =
      visible_tile_range(pane.center_x, pane.center_y, pane.zoom, width, height, kMaxVectorTileZoom, 0.0);
  // The walk's style and zoom, so a pane never starts or cancels a change.
  if (role.first_pane) keep_vector_tiles(pipeline, visible, release_into(state));
  update_vector_tiles(pipeline, pipeline.style, state.walk_zoom, visible, now, release_into(state));
  PaneVectorTiles out;
  // Taken after both pipeline calls so their evictions are included, and before the geometry check
  // so a pane that draws none still passes them on.
  out.releases = std::exchange(state.releases, {});
  out.visible.reserve(visible.size());
  for (const VisibleTile& v : visible) out.visible.push_back(TileId{v.x, v.y, v.z});
  if (!role.geometry) return out;
  out.draw_list.reserve(visible.size());
  for (const TileId& id : out.visible) {
    // Listed even when the tile is not held yet, so a key here may have no geometry behind it.
    out.draw_list.push_back(key_of(id));
    if (state.uploaded.contains(id)) continue;
    const HeldVectorTile* tile = pipeline.tiles.peek(id);
    if (!tile) continue;
    out.uploads.push_back(make_vector_tile_upload(id, (*tile)->vertices, (*tile)->indices));
    // Marked at hand-over, so a second pane showing the same tile lists it but does not upload it
    // again.
    state.uploaded.insert(id);
  }
  return out;
}

bool update_view_labels(ViewLabels& view, const VectorTilePipeline& pipeline, std::span<const TileId> visible) {
  std::vector<HeldVectorTile> sources;
  sources.reserve(visible.size());
  for (const TileId& t : visible) {
    const HeldVectorTile* held = pipeline.tiles.peek(t);
    // A null keeps the place of a missing tile, so its later arrival shows up as a difference.
    sources.push_back(held ? *held : nullptr);
  }
  // Without `built`, a new view with no visible tiles would compare equal and never report its
  // first build.
  if (view.built && view.sources == sources && std::ranges::equal(view.keys, visible)) return false;
  view.labels.clear();
  for (const HeldVectorTile& tile : sources)
    if (tile) view.labels.insert(view.labels.end(), tile->labels.begin(), tile->labels.end());
  view.keys.assign(visible.begin(), visible.end());
  view.sources = std::move(sources);
  view.built = true;
  return true;
}

// With only panes 1 and 2 on vector styles, active 2 gives 2 and active 0 gives 1; an active index
// out of range also falls back to the first match.
std::optional<std::size_t> vector_basemap_pane(const std::vector<BasemapKind>& resolved, std::size_t active) {
  if (active < resolved.size() && is_vector_style(resolved[active])) return active;
  for (std::size_t i = 0; i < resolved.size(); ++i)
    if (is_vector_style(resolved[i])) return i;
  return std::nullopt;
}

}  // namespace gustline
