#include "app/frame/grid_overlays.hpp"

#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/grid_freshness.hpp"
#include "app/render/grid_overlay.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;

FieldGrid field_of(const dezova::ModelGrid& g) {
  return FieldGrid{g.values, static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny),
                   g.west,   g.east,                           g.north, g.south};
}

// Only a kind the window still wants keeps its record; a kept one waits for
// the next hand-off to the renderer.
void store_overlay(AppMapState& map, std::shared_ptr<const GridUpload> overlay, dezova::GridTime valid) {
  if (!overlay) return;
  const auto entry = map.grid_overlays.find(overlay->kind);
  if (entry == map.grid_overlays.end()) return;
  map.grid_overlays_fresh.insert(overlay->kind);
  map.grid_valid_times[overlay->kind] = valid;
  entry->second = std::move(overlay);
}

// The grid's description alone: what a named grid the renderer holds needs
// to be shown again.
GridUpload without_codes(const GridUpload& grid) {
  return GridUpload{static_cast<const GridDescription&>(grid), {}};
}

// The fetch starts pace each field by when it last started; a field shown
// again must not wait out that pace with nothing on screen.
void make_fetch_due(AppFeeds& feeds, GridOverlayKind kind) {
  FetchStarts& s = feeds.fetch_starts;
  s.grid_started_at.erase(kind);
  if (kind == K::Hrrr) s.hrrr_requested = false;
  if (kind == K::GlmFed) s.glm_grid_at.reset();
  if (is_derived_layer_kind(kind)) {
    s.derived_key.reset();
    s.derived_shown = false;
  }
}

}  // namespace

void apply_grid_result(AppMapState& map, AppFeeds& feeds, GridOverlayKind kind,
                       const dezova::ModelGrid& grid) {
  if (kind == GridOverlayKind::PrecipType) {
    auto raster = std::make_shared<PrecipTypeRaster>();
    raster->classes = precip_type_classes(grid.values);
    raster->width = static_cast<float>(grid.nx);
    raster->height = static_cast<float>(grid.ny);
    raster->west = static_cast<float>(grid.west);
    raster->north = static_cast<float>(grid.north);
    raster->east = static_cast<float>(grid.east);
    raster->south = static_cast<float>(grid.south);
    feeds.precip_type_raster = std::move(raster);
  }
  // Table 0 is reflectivity.
  store_overlay(map,
                std::make_shared<const GridUpload>(build_grid_overlay(map.color_tables->tables[0], kind, field_of(grid))),
                grid.valid_time);
}

void apply_named_grid(AppMapState& map, std::shared_ptr<const GridUpload> grid, dezova::GridTime valid) {
  store_overlay(map, std::move(grid), valid);
}

void apply_model_diff_result(AppMapState& map, AppFeeds& feeds, dezova::ModelGrid grid,
                             std::string description) {
  store_overlay(map, std::make_shared<const GridUpload>(build_model_diff_overlay(field_of(grid), feeds.model_diff_selector)),
                grid.valid_time);
  feeds.model_diff_grid = std::move(grid);
  feeds.model_diff_description = std::move(description);
}

void sync_grid_overlay_entries(AppMapState& map, AppFeeds& feeds) {
  for (auto it = map.grid_overlays.begin(); it != map.grid_overlays.end();) {
    if (grid_kind_shown(map, it->first)) {
      ++it;
      continue;
    }
    map.grid_overlays_fresh.erase(it->first);
    map.grid_valid_times.erase(it->first);
    // Its failures leave the pill's list with it; the lightning polls go on
    // while the dots or a rule want them.
    if (const auto slot = grid_kind_slot(it->first); slot && it->first != GridOverlayKind::GlmFed)
      feeds.freshness.forget(*slot);
    map.grid_overlays_dropped.insert(it->first);
    it = map.grid_overlays.erase(it);
  }
  for (const Pane& pane : map.panes)
    for (const GridOverlayKind kind : pane.fields_on) {
      if (map.grid_overlays.try_emplace(kind).second) make_fetch_due(feeds, kind);
    }
}

GridHandOff take_grid_hand_off(AppMapState& map, const std::function<bool(GridOverlayKind, std::uint64_t)>& held) {
  GridHandOff out;
  out.removals.assign(map.grid_overlays_dropped.begin(), map.grid_overlays_dropped.end());
  map.grid_overlays_dropped.clear();
  for (const GridOverlayKind kind : map.grid_overlays_fresh) {
    const auto entry = map.grid_overlays.find(kind);
    if (entry == map.grid_overlays.end() || !entry->second) continue;
    const GridUpload& grid = *entry->second;
    // The renderer's layer has the codes of a named grid it holds.
    out.uploads.push_back(grid.id != 0 && held && held(kind, grid.id) ? without_codes(grid) : grid);
  }
  map.grid_overlays_fresh.clear();
  return out;
}

}  // namespace gustline
