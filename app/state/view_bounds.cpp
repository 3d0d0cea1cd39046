/*
 * Applies the bounds and tile-zoom helpers to the active pane; an active index outside the pane
 * list makes at() throw.
 */
#include "app/state/view_bounds.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/tiles/tile_store.hpp"

namespace gustline {

ViewBounds active_pane_view_bounds(const AppMapState& map) {
  return pane_view_bounds(map.panes.at(map.active_pane), map.map_viewport_size[0], map.map_viewport_size[1]);
}

std::pair<std::uint8_t, std::uint8_t> active_pane_tile_zoom_range(const AppMapState& map,
                                                                  const AppServices& services,
                                                                  const AppSettings& settings) {
  const Pane& pane = map.panes.at(map.active_pane);
  // The tile store's limit wins over the setting: with 14 in the store and 16 in the settings, 14
  // is used.
  const std::uint8_t custom =
      services.tile_store ? services.tile_store->custom_max_zoom : settings.settings.custom_tile_max_z;
  return tile_zoom_range(pane.basemap, pane.zoom, custom);
}

}  // namespace gustline
