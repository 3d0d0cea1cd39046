/*
 * Decides when the active pane's radar is due a freezing level and starts that fetch.
 * freezing_level_request applies the timing and refresh_site_freezing_level spawns what it yields;
 * the request time kept in AppFeeds spaces the asks out, so calling on every frame is fine.
 * freezing_level_wanted only reads state and starts nothing.
 */
#include "app/frame/fetch_starters.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::chrono::seconds kFreezingLevelOtherSiteDelay{30};

}  // namespace

std::optional<LayerRequest> freezing_level_request(AppMapState& map, AppFeeds& feeds, Instant now) {
  if (map.active_pane >= map.panes.size()) return std::nullopt;
  const auto& site = map.panes[map.active_pane].site;
  if (!site) return std::nullopt;
  const dezova::RadarSite* found = dezova::find_radar_site(*site);
  if (found == nullptr) return std::nullopt;
  LayerRequest request{layer_request::FreezingLevels{found->lon, found->lat, *site}};
  if (feeds.freezing_level_requested_at) {
    const auto since =
        std::chrono::duration_cast<std::chrono::seconds>(now - *feeds.freezing_level_requested_at);
    const bool held_here = feeds.feeds.freezing_levels && feeds.feeds.freezing_levels->site == *site;
    // With another radar's level held, 12 s after the last request is too early for both windows;
    // at 30 s this turns true, unless a request in the same slot is still under way.
    const bool other_due = !held_here && !feeds.layer_requests.in_flight(layer_slot_of(request)) &&
                           since >= kFreezingLevelOtherSiteDelay;
    if (since.count() < 900 && !other_due) return std::nullopt;
  }
  // Stamped when the request is built, not when it is answered, so a fetch that fails also waits
  // out its window.
  feeds.freezing_level_requested_at = now;
  // The answer names the site it was asked for: the active pane may show
  // another one by the time it comes back.
  return request;
}

void refresh_site_freezing_level(AppMapState& map, AppFeeds& feeds, AppServices& services, Instant now) {
  if (auto request = freezing_level_request(map, feeds, now))
    spawn_app_task({feeds, services, map}, std::move(*request), now);
}

bool freezing_level_wanted(const AppMapState& map, const AppSettings& settings, const AppFeeds& feeds) {
  if (map.active_pane >= map.panes.size()) return false;
  const auto& site = map.panes[map.active_pane].site;
  if (!site) return false;
  // A disabled rule does not count; the layer switch alone is enough.
  const bool columns =
      overlay_on(map.overlays, OverlayKind::ZdrColumns) ||
      std::any_of(settings.settings.alert_rules.begin(), settings.settings.alert_rules.end(),
                  [](const AlertRule& r) {
                    return r.enabled && std::holds_alternative<rule_trigger::ZdrColumn>(r.trigger);
                  });
  return columns && !(feeds.feeds.freezing_levels && feeds.feeds.freezing_levels->site == *site);
}

}  // namespace gustline
