#include "app/frame/fetch_starters.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app/state/app.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::chrono::seconds kFreezingLevelOtherSiteDelay{30};

}  // namespace

std::optional<LayerRequest> freezing_level_request(App& app, Instant now) {
  if (app.active_pane >= app.panes.size()) return std::nullopt;
  const auto& site = app.panes[app.active_pane].site;
  if (!site) return std::nullopt;
  const dezova::RadarSite* found = dezova::find_radar_site(*site);
  if (found == nullptr) return std::nullopt;
  LayerRequest request{layer_request::FreezingLevels{found->lon, found->lat, *site}};
  if (app.freezing_level_requested_at) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(now - *app.freezing_level_requested_at);
    const bool held_here = app.feeds.freezing_levels && app.feeds.freezing_levels->site == *site;
    const bool other_due = !held_here && !app.layer_requests.in_flight(layer_slot_of(request)) &&
                           since >= kFreezingLevelOtherSiteDelay;
    if (since.count() < 900 && !other_due) return std::nullopt;
  }
  app.freezing_level_requested_at = now;
  // The answer names the site it was asked for: the active pane may show
  // another one by the time it comes back.
  return request;
}

void refresh_site_freezing_level(App& app, Instant now) {
  if (auto request = freezing_level_request(app, now))
    spawn_app_task({app, app, app}, std::move(*request), now);
}

bool freezing_level_wanted(const App& app) {
  if (app.active_pane >= app.panes.size()) return false;
  const auto& site = app.panes[app.active_pane].site;
  if (!site) return false;
  const bool columns =
      overlay_on(app.overlays, OverlayKind::ZdrColumns) ||
      std::any_of(app.settings.alert_rules.begin(), app.settings.alert_rules.end(), [](const AlertRule& r) {
        return r.enabled && std::holds_alternative<rule_trigger::ZdrColumn>(r.trigger);
      });
  return columns && !(app.feeds.freezing_levels && app.feeds.freezing_levels->site == *site);
}

}  // namespace gustline
