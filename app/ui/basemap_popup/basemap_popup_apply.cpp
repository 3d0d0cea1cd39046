/*
 * Acts on what the popup's picker reported: wanted previews are requested whether or not a card
 * was chosen, while a choice goes to the active basemap before the popup shuts.
 */
#include "app/ui/basemap_popup/basemap_popup_apply.hpp"

#include "app/state/app_ui.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/basemap_choice.hpp"

namespace gustline {

void apply_basemap_popup_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                 const BasemapPickerOutcome& outcome) {
  request_basemap_previews(services, outcome.wanted_previews);
  if (outcome.chosen) {
    choose_active_basemap(map, settings, *outcome.chosen);
    app.ui->basemap_popup->open = false;
  }
}

}  // namespace gustline
