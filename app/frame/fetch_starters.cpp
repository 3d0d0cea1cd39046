#include "app/frame/fetch_starters.hpp"

#include "app/state/app.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

std::optional<LayerRequest> freezing_level_request(App& app, Instant now) {
  if (app.active_pane >= app.panes.size()) return std::nullopt;
  const auto& site = app.panes[app.active_pane].site;
  if (!site) return std::nullopt;
  const dezova::RadarSite* found = dezova::find_radar_site(*site);
  if (found == nullptr) return std::nullopt;
  if (app.freezing_level_requested_at &&
      std::chrono::duration_cast<std::chrono::seconds>(now - *app.freezing_level_requested_at).count() < 900)
    return std::nullopt;
  app.freezing_level_requested_at = now;
  return LayerRequest{layer_request::FreezingLevels{found->lon, found->lat}};
}

void refresh_site_freezing_level(App& app, Instant now) {
  if (auto request = freezing_level_request(app, now)) spawn_app_task(app, std::move(*request));
}

}  // namespace gustline
