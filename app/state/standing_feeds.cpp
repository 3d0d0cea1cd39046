#include "app/state/standing_feeds.hpp"

#include "app/state/app.hpp"
#include "app/state/app_tasks.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace rq = layer_request;

std::vector<LayerRequest> standing_feed_requests(const App& app) {
  const auto& site = app.panes.at(app.active_pane).site;
  rq::ActiveAlerts alerts;
  if (site)
    if (const auto* known = dezova::find_radar_site(*site))
      alerts.points.emplace_back(static_cast<double>(known->lat), static_cast<double>(known->lon));
  for (const auto& m : app.settings.markers) alerts.points.emplace_back(m.lat, m.lon);

  std::vector<LayerRequest> out;
  out.emplace_back(std::move(alerts));
  out.emplace_back(rq::MesoscaleDiscussions{});
  if (app.wssi_day >= 1 && app.wssi_day <= 3) out.emplace_back(rq::WinterSeverity{app.wssi_day});
  if (app.ero_day >= 1 && app.ero_day <= 3) out.emplace_back(rq::ExcessiveRainfall{app.ero_day});
  if (app.spc_outlook_day >= 1 && app.spc_outlook_day <= 8)
    out.emplace_back(rq::SpcOutlook{app.spc_outlook_day == 1 ? app.spc_outlook_kind : std::uint8_t{0},
                                    app.spc_outlook_day});
  if (site && dezova::is_not_tdwr_or_dwd_site(*site)) out.emplace_back(rq::StormCells{*site});
  return out;
}

void refresh_standing_feeds(App& app, Instant now) {
  app.last_feed_refresh = now;
  for (auto& request : standing_feed_requests(app)) spawn_app_task({app, app, app}, std::move(request), now);
}

bool standing_feeds_due(const std::optional<Instant>& last, Instant now) {
  if (!last) return true;
  if (*last > now) return false;
  return std::chrono::floor<std::chrono::seconds>(now - *last) >= kStandingFeedInterval;
}

}  // namespace gustline
