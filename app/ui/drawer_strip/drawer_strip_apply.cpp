/*
 * Works out the new flags in a function that touches no record, then writes them to the panel, the
 * popup and the settings.
 */
#include "app/ui/drawer_strip/drawer_strip_apply.hpp"

#include "app/settings/alert_mute.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/tour_anchor.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

DrawerStripFlags apply_drawer_strip_clicks(DrawerStripFlags f, const DrawerStripOutcome& out) {
  // Both selections are read before any flag changes. With the panel open on alerts, a Layers
  // click finds data_selected false, so the panel stays open and changes tab; a second click shuts
  // it.
  const bool data_selected = f.panel_open && !f.alerts_tab;
  const bool alerts_selected = f.panel_open && f.alerts_tab;
  if (out.layers) {
    f.panel_open = !data_selected;
    f.alerts_tab = false;
  }
  if (out.basemap) f.basemap_open = !f.basemap_open;
  if (out.alerts) {
    f.panel_open = !alerts_selected;
    f.alerts_tab = true;
  }
  return f;
}

void apply_drawer_strip_outcome(AppUi& app, AppMapState& map, AppSettings& settings,
                                const DrawerStripOutcome& outcome) {
  // A reference into the overlays: the assignment further down changes the map's record itself.
  bool& alerts_tab = overlay_on(map.overlays, OverlayKind::AlertPanel);
  // The panel under a drawer page is not what the button shows selected.
  const DrawerStripFlags after =
      apply_drawer_strip_clicks({panel_in_front(*app.ui), alerts_tab, basemap_popup_open(*app.ui)}, outcome);
  // Without a click on either button the panel is left alone, so idle frames neither raise nor
  // close it.
  if (outcome.layers || outcome.alerts) {
    if (after.panel_open)
      bring_panel_to_front(*app.ui);
    else
      close_panel(*app.ui);
  }
  alerts_tab = after.alerts_tab;
  set_basemap_popup_open(*app.ui, after.basemap_open);
  if (outcome.toggle_mute) set_alerts_muted(settings.settings, !settings.settings.mute_alerts);
  if (outcome.alerts_rect) add_tour_anchor(*app.ui, 3, *outcome.alerts_rect);
}

}  // namespace gustline
