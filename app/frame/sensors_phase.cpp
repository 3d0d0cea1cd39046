#include "app/frame/sensors_phase.hpp"

#include "app/pane/time_labels.hpp"
#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

SensorsView sensors_view_of(const App& app) {
  const std::optional<std::string> site =
      app.active_pane < app.panes.size() ? app.panes[app.active_pane].site : std::nullopt;
  const date::time_zone* zone = site_time_zone(site, app.settings.time_display);
  const auto& slot = app.feeds.nearest_observation;
  // An answer for a site the pane has left is not this site's station.
  const SensorsResult* result = slot && slot->site == site ? &slot->result : nullptr;
  return sensors_view(result, app.frame_times.wall, zone);
}

std::optional<SensorsOutcome> sensors_window_phase(App& app) {
  if (!overlay_on(app.overlays, OverlayKind::Sensors)) return std::nullopt;
  return draw_sensors_page(app.ui->drawer, sensors_view_of(app));
}

}  // namespace gustline
