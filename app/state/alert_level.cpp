/*
 * Reduces the alerts in the active pane's view to one pair, count first and level second.
 */
#include "app/state/alert_level.hpp"

#include "app/pane/alerts_in_view.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_map.hpp"
#include "app/state/view_bounds.hpp"

namespace gustline {

std::pair<std::uint64_t, std::uint8_t> highest_alert_level_in_view(const AppAlerts& alerts,
                                                                   const AppMapState& map) {
  // With no panes there is no active pane to take view bounds from.
  if (map.panes.empty()) return {0, 0};
  return alerts_in_view_summary(alerts.alert_features, active_pane_view_bounds(map));
}

}  // namespace gustline
