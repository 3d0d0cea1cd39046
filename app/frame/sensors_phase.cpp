#include "app/frame/sensors_phase.hpp"

#include "app/pane/time_labels.hpp"
#include "app/ui/drawer/drawer_page.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/windows/sensors_window.hpp"
#include "base/clock.hpp"

namespace gustline {

void sensors_window_phase(App& app) {
  bool& on = overlay_on(app.overlays, OverlayKind::Sensors);
  if (!on) return;
  const std::optional<std::string> site =
      app.active_pane < app.panes.size() ? app.panes[app.active_pane].site : std::nullopt;
  const date::time_zone* zone = site_time_zone(site, app.settings.time_display);
  const auto& slot = app.feeds.nearest_observation;
  // An answer for a site the pane has left is not this site's station.
  const SensorsResult* result = slot && slot->site == site ? &slot->result : nullptr;
  const SensorsView view = sensors_view(result, app.frame_times.wall, zone);
  show_drawer_page(app.ui->drawer, kSensorsTitle, on, 0, kSensorsWidth, [&] {
    show_sensors_body(view);
    return true;
  });
}

}  // namespace gustline
