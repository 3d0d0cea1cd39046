/*
 * Builds the nearest station's view for the active pane's site and draws it as a drawer page. The
 * view is built only while the overlay is on, and the page's outcome goes back to the caller
 * unapplied.
 */
#include "app/frame/sensors_phase.hpp"

#include "app/pane/time_labels.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

SensorsView sensors_view_of(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds) {
  // An active pane index past the end counts as no site, so the vector is never read out of range;
  // the time zone is then looked up without a site.
  const std::optional<std::string> site =
      map.active_pane < map.panes.size() ? map.panes[map.active_pane].site : std::nullopt;
  const date::time_zone* zone = site_time_zone(site, settings.settings.time_display);
  const auto& slot = feeds.feeds.nearest_observation;
  // An answer for a site the pane has left is not this site's station.
  const SensorsResult* result = slot && slot->site == site ? &slot->result : nullptr;
  return sensors_view(result, app.frame_times.wall, zone);
}

std::optional<SensorsOutcome> sensors_window_phase(AppUi& app, const AppMapState& map,
                                                   const AppSettings& settings, const AppFeeds& feeds) {
  if (!overlay_on(map.overlays, OverlayKind::Sensors)) return std::nullopt;
  return draw_sensors_page(app.ui->drawer, sensors_view_of(app, map, settings, feeds));
}

}  // namespace gustline
