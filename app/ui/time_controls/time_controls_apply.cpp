/*
 * Writes what the time controls reported into the map state and the settings. Each part of the
 * outcome is applied only if it is present, so controls that were not drawn change nothing.
 */
#include "app/ui/time_controls/time_controls_apply.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/tour_anchor.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void apply_time_controls_outcome(AppMapState& app, AppSettings& settings, AppUi& ui,
                                 const TimeControlsOutcome& out) {
  // The index is checked against the panes first; when it is out of range the pane parts are
  // skipped, yet the GOES click below still applies.
  if (out.scrubber && app.active_pane < app.panes.size()) {
    apply_scrubber_outcome_to_pane(app.panes[app.active_pane], *out.scrubber,
                                   settings.settings.live_loop_frames);
    if (const auto& r = out.scrubber->strip) {
      app.map_overlay_rects.push_back({r->x0, r->y0, r->x1, r->y1});
      add_tour_anchor(*ui.ui, 0, TourAnchor{r->x0, r->y0, r->x1, r->y1});
    }
  }
  if (out.loop_settings && app.active_pane < app.panes.size()) {
    apply_loop_settings_to_pane(app.panes[app.active_pane], *out.loop_settings);
    if (out.loop_settings->live_loop_frames)
      settings.settings.live_loop_frames = *out.loop_settings->live_loop_frames;
  }
  // The click travels with the view it was made on.
  if (out.goes_view) apply_goes_bar_click(app.satellite, *out.goes_view, out.goes);
}

}  // namespace gustline
