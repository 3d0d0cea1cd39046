/*
 * Builds the list of recurring layer requests from the active pane, the saved markers and the
 * outlook days, and starts each as its own task. The due test reads only the stamp that a refresh
 * leaves behind.
 */
#include "app/state/standing_feeds.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_tasks.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace rq = layer_request;

std::vector<LayerRequest> standing_feed_requests(const AppMapState& map, const AppSettings& settings) {
  const auto& site = map.panes.at(map.active_pane).site;
  rq::ActiveAlerts alerts;
  if (site)
    if (const auto* known = dezova::find_radar_site(*site))
      alerts.points.emplace_back(static_cast<double>(known->lat), static_cast<double>(known->lon));
  for (const auto& m : settings.settings.markers) alerts.points.emplace_back(m.lat, m.lon);

  std::vector<LayerRequest> out;
  // Goes out even with no points, when the pane has no known radar and no marker is saved.
  out.emplace_back(std::move(alerts));
  out.emplace_back(rq::MesoscaleDiscussions{});
  if (map.wssi_day >= 1 && map.wssi_day <= 3) out.emplace_back(rq::WinterSeverity{map.wssi_day});
  if (map.ero_day >= 1 && map.ero_day <= 3) out.emplace_back(rq::ExcessiveRainfall{map.ero_day});
  if (map.spc_outlook_day >= 1 && map.spc_outlook_day <= 8)
    out.emplace_back(rq::SpcOutlook{map.spc_outlook_day == 1 ? map.spc_outlook_kind : std::uint8_t{0},
                                    map.spc_outlook_day});
  if (site && dezova::is_not_tdwr_or_dwd_site(*site)) out.emplace_back(rq::StormCells{*site});
  return out;
}

void refresh_standing_feeds(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                            Instant now) {
  // Stamped before the tasks start, so the interval runs from here whether the fetches succeed or
  // fail.
  feeds.last_feed_refresh = now;
  for (auto& request : standing_feed_requests(map, settings))
    spawn_app_task({feeds, services, map}, std::move(request), now);
}

bool standing_feeds_due(const std::optional<Instant>& last, Instant now) {
  if (!last) return true;
  if (*last > now) return false;
  // Rounds down to whole seconds: an age of 119.9 s counts as 119 and is not due, 120.0 s is.
  return std::chrono::floor<std::chrono::seconds>(now - *last) >= kStandingFeedInterval;
}

}  // namespace gustline
