#include "app/ui/basemap_popup/basemap_popup_apply.hpp"

#include <string>

#include "app/state/app.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void choose_active_basemap(App& app, BasemapKind kind) {
  active_pane(app).basemap = kind;
  app.settings.basemap = std::string(basemap_key(kind));
}

void request_basemap_previews(App& app, std::span<const BasemapKind> kinds) {
  if (app.tile_store && !kinds.empty()) request_basemap_thumbnails(*app.tile_store, kinds);
}

void apply_basemap_popup_outcome(App& app, const BasemapPickerOutcome& outcome) {
  request_basemap_previews(app, outcome.wanted_previews);
  if (outcome.chosen) {
    choose_active_basemap(app, *outcome.chosen);
    app.ui->basemap_popup.open = false;
  }
}

}  // namespace gustline
