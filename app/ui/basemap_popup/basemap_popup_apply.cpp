#include "app/ui/basemap_popup/basemap_popup_apply.hpp"

#include <string>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void choose_active_basemap(AppMapState& map, AppSettings& settings, BasemapKind kind) {
  active_pane(map).basemap = kind;
  settings.settings.basemap = std::string(basemap_key(kind));
}

void request_basemap_previews(AppServices& services, std::span<const BasemapKind> kinds) {
  if (services.tile_store && !kinds.empty()) request_basemap_thumbnails(*services.tile_store, kinds);
}

void apply_basemap_popup_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                 const BasemapPickerOutcome& outcome) {
  request_basemap_previews(services, outcome.wanted_previews);
  if (outcome.chosen) {
    choose_active_basemap(map, settings, *outcome.chosen);
    app.ui->basemap_popup.open = false;
  }
}

}  // namespace gustline
