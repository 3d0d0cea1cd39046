#include "app/state/view_bounds.hpp"

#include "app/state/app.hpp"
#include "app/tiles/tile_store.hpp"

namespace gustline {

ViewBounds active_pane_view_bounds(const App& app) {
  return pane_view_bounds(app.panes.at(app.active_pane), app.map_viewport_size[0], app.map_viewport_size[1]);
}

std::pair<std::uint8_t, std::uint8_t> active_pane_tile_zoom_range(const App& app) {
  const Pane& pane = app.panes.at(app.active_pane);
  const std::uint8_t custom =
      app.tile_store ? app.tile_store->custom_max_zoom : app.settings.custom_tile_max_z;
  return tile_zoom_range(pane.basemap, pane.zoom, custom);
}

}  // namespace gustline
