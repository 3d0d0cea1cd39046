/*
 * Writes a chosen basemap to the active pane and the settings, and passes preview requests on.
 */
#include "app/ui/widgets/basemap_choice.hpp"

#include <string>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/tiles/tile_store.hpp"

namespace gustline {

void choose_active_basemap(AppMapState& map, AppSettings& settings, BasemapKind kind) {
  active_pane(map).basemap = kind;
  settings.settings.basemap = std::string(basemap_key(kind));
}

void request_basemap_previews(AppServices& services, std::span<const BasemapKind> kinds) {
  // Without a tile store, or with no kinds, nothing is asked.
  if (services.tile_store && !kinds.empty()) request_basemap_thumbnails(*services.tile_store, kinds);
}

}  // namespace gustline
