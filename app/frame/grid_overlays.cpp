#include "app/frame/grid_overlays.hpp"

#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/render/grid_overlay.hpp"
#include "app/state/app.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;

FieldGrid field_of(const dezova::ModelGrid& g) {
  return FieldGrid{g.values, static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny),
                   g.west,   g.east,                           g.north, g.south};
}

// Only a kind the window still wants keeps its record; a kept one waits for
// the next hand-off to the renderer.
void store_overlay(App& app, GridUpload overlay, dezova::GridTime valid) {
  const auto entry = app.grid_overlays.find(overlay.kind);
  if (entry == app.grid_overlays.end()) return;
  app.grid_overlays_fresh.insert(overlay.kind);
  app.grid_valid_times[overlay.kind] = valid;
  entry->second = std::move(overlay);
}

// The fetch starts pace each field by when it last started; a field shown
// again must not wait out that pace with nothing on screen.
void make_fetch_due(App& app, GridOverlayKind kind) {
  FetchStarts& s = app.fetch_starts;
  s.grid_started_at.erase(kind);
  if (kind == K::Hrrr) s.hrrr_requested = false;
  if (kind == K::GlmFed) s.glm_grid_at.reset();
  if (is_derived_layer_kind(kind)) s.derived_key.reset();
}

}  // namespace

void apply_grid_result(App& app, GridOverlayKind kind, const dezova::ModelGrid& grid) {
  if (kind == GridOverlayKind::PrecipType) {
    auto raster = std::make_shared<PrecipTypeRaster>();
    raster->classes = precip_type_classes(grid.values);
    raster->width = static_cast<float>(grid.nx);
    raster->height = static_cast<float>(grid.ny);
    raster->west = static_cast<float>(grid.west);
    raster->north = static_cast<float>(grid.north);
    raster->east = static_cast<float>(grid.east);
    raster->south = static_cast<float>(grid.south);
    app.precip_type_raster = std::move(raster);
    ++app.precip_type_generation;
  }
  // Table 0 is reflectivity.
  store_overlay(app, build_grid_overlay(app.color_tables->tables[0], kind, field_of(grid)), grid.valid_time);
}

void apply_model_diff_result(App& app, dezova::ModelGrid grid, std::string description) {
  store_overlay(app, build_model_diff_overlay(field_of(grid), app.model_diff_selector), grid.valid_time);
  app.model_diff_grid = std::move(grid);
  app.model_diff_description = std::move(description);
}

void sync_grid_overlay_entries(App& app) {
  for (auto it = app.grid_overlays.begin(); it != app.grid_overlays.end();) {
    if (grid_kind_shown(app, it->first)) {
      ++it;
      continue;
    }
    app.grid_overlays_fresh.erase(it->first);
    app.grid_valid_times.erase(it->first);
    app.grid_overlays_dropped.insert(it->first);
    it = app.grid_overlays.erase(it);
  }
  for (const Pane& pane : app.panes)
    for (const GridOverlayKind kind : pane.fields_on) {
      if (app.grid_overlays.try_emplace(kind).second) make_fetch_due(app, kind);
    }
}

GridHandOff take_grid_hand_off(App& app) {
  GridHandOff out;
  out.removals.assign(app.grid_overlays_dropped.begin(), app.grid_overlays_dropped.end());
  app.grid_overlays_dropped.clear();
  for (const GridOverlayKind kind : app.grid_overlays_fresh) {
    const auto entry = app.grid_overlays.find(kind);
    if (entry != app.grid_overlays.end() && entry->second) out.uploads.push_back(*entry->second);
  }
  app.grid_overlays_fresh.clear();
  return out;
}

}  // namespace gustline
