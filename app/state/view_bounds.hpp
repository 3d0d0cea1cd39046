#pragma once
// The active pane's view for the chrome and the panels: its geographic box
// over the map area and the basemap tile zooms that belong to it.

#include <cstdint>
#include <utility>

#include "app/pane/view_bounds.hpp"

namespace gustline {

struct AppMapState;
struct AppServices;
struct AppSettings;

ViewBounds active_pane_view_bounds(const AppMapState& map);

// The custom source's zoom limit is the tile store's (kept from the setting
// every frame); without a store the setting itself.
std::pair<std::uint8_t, std::uint8_t> active_pane_tile_zoom_range(const AppMapState& map,
                                                                  const AppServices& services,
                                                                  const AppSettings& settings);

}  // namespace gustline
