#include "app/frame/grid_overlays.hpp"

#include "app/render/grid_overlay.hpp"

namespace gustline {
namespace {

FieldGrid field_of(const dezova::ModelGrid& g) {
  return FieldGrid{g.values, static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny),
                   g.west,   g.east,                           g.north, g.south};
}

// Only a kind the window still wants keeps its record.
void store_overlay(App& app, GridUpload overlay) {
  const auto entry = app.grid_overlays.find(overlay.kind);
  if (entry != app.grid_overlays.end()) entry->second = std::move(overlay);
}

}  // namespace

void apply_grid_result(App& app, GridOverlayKind kind, const dezova::ModelGrid& grid) {
  if (kind == GridOverlayKind::PrecipType) {
    auto raster = std::make_shared<PrecipTypeRaster>();
    raster->classes = precip_type_classes(grid.values);
    raster->nx = static_cast<float>(grid.nx);
    raster->ny = static_cast<float>(grid.ny);
    raster->bounds = {static_cast<float>(grid.west), static_cast<float>(grid.south),
                      static_cast<float>(grid.east), static_cast<float>(grid.north)};
    app.precip_type_raster = std::move(raster);
  }
  // Table 0 is reflectivity.
  store_overlay(app, build_grid_overlay(app.color_tables.tables[0], kind, field_of(grid)));
}

void apply_model_diff_result(App& app, dezova::ModelGrid grid, std::string description) {
  store_overlay(app, build_model_diff_overlay(field_of(grid), app.model_diff_selector));
  app.model_diff_grid = std::move(grid);
  app.model_diff_description = std::move(description);
}

}  // namespace gustline
