/*
 * Works in two steps: drawer_strip_inputs reads the record and the clock into plain values, and
 * build_drawer_strip_view turns those into what is drawn. The second step depends on its arguments
 * alone, so the same inputs give the same view.
 */
#include "app/ui/drawer_strip/drawer_strip_view.hpp"

#include <algorithm>
#include <tuple>

#include "app/state/alert_level.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

std::string drawer_badge_text(std::uint64_t count) {
  // The cap leaves no mark: 250 alerts read "99", the same as 99 do.
  return std::to_string(std::min<std::uint64_t>(count, 99));
}

// Levels from 2 up share the last colour.
ImU32 drawer_badge_colour(std::uint8_t level) {
  if (level == 0) return IM_COL32(242, 160, 51, 255);
  if (level == 1) return IM_COL32(230, 120, 60, 255);
  return IM_COL32(200, 20, 20, 255);
}

DrawerStripView build_drawer_strip_view(const DrawerStripInputs& in, ImU32 accent) {
  DrawerStripView v;
  v.layers_selected = in.panel_open && !in.alerts_tab;
  v.alerts_selected = in.panel_open && in.alerts_tab;
  v.basemap_selected = in.basemap_open;
  v.accent = accent;
  // Staleness is tested first, so an old count never takes a level colour. The failing flag
  // matters only for a feed that has never answered; one that has keeps the "not current" wording
  // even when its last try failed.
  if (in.warnings_stale) {
    // An error back is an answer: "not answered yet" would hide that the
    // feed is down rather than slow.
    const std::string_view hover =
        !in.warnings_never_answered ? "The warnings feed is not current: the count is what it last gave"
        : in.warnings_failing       ? "The warnings feed is failing: no warnings are known"
                                    : "The warnings feed has not answered yet: no warnings are known";
    // Three alerts in view give "3?", none gives "?".
    v.badge = DrawerStripBadge{in.alerts_in_view > 0 ? drawer_badge_text(in.alerts_in_view) + "?" : "?",
                               IM_COL32(128, 128, 128, 255), hover};
  } else if (in.alerts_in_view > 0) {
    v.badge = DrawerStripBadge{drawer_badge_text(in.alerts_in_view), drawer_badge_colour(in.highest_level), {}};
  }
  v.mute = in.mute;
  v.mute_text = in.mute ? "Alert sounds are muted — click to unmute" : "Mute all alert sounds";
  return v;
}

DrawerStripInputs drawer_strip_inputs(const AppUi& ui, const AppMapState& map, const AppAlerts& alerts,
                                      const AppFeeds& feeds, const AppSettings& settings,
                                      const AppServices& services) {
  DrawerStripInputs in;
  in.panel_open = panel_in_front(*ui.ui);
  in.alerts_tab = overlay_on(map.overlays, OverlayKind::AlertPanel);
  in.basemap_open = basemap_popup_open(*ui.ui);
  std::tie(in.alerts_in_view, in.highest_level) = highest_alert_level_in_view(alerts, map);
  in.mute = settings.settings.mute_alerts;
  // With no freshness entry for the warnings all three flags stay false, and the badge is drawn as
  // for a current feed.
  if (const FeedFreshness* warnings = feeds.freshness.find(layer_slot_of(layer_request::ActiveAlerts{}))) {
    const auto stale = feed_staleness("", *warnings, services.clock->now());
    in.warnings_stale = stale.has_value();
    // A feed that is stale for another reason leaves this false, which selects the "not answered
    // yet" wording if it never answered.
    in.warnings_failing = stale && stale->reason == StaleReason::Failed;
    in.warnings_never_answered = !warnings->last_good.has_value();
  }
  return in;
}

}  // namespace gustline
