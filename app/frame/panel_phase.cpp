#include "app/frame/panel_phase.hpp"

#include <imgui.h>


#include "app/frame/basemap_popup.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/state/app.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

std::optional<MainPanelOutcome> panel_phase(App& app, const PanelFrame& frame) {
  PanelState& state = app.ui->panel;
  // A focus request lasts only while the panel is shown, until its field takes it.
  // A wait for the search ends with the panel too, or on its Alerts tab, which has no search.
  if (!state.open || app.ui->streamer_mode || overlay_on(app.overlays, OverlayKind::AlertPanel)) {
    state.awaiting_search = false;
    state.typed_ahead.clear();
    state.enter_typed_ahead = false;
    state.enter_pending = false;
  }
  if (!state.open) state.opened_for_search = false;
  if (!state.open || app.ui->streamer_mode) {
    state.focus_search = false;
    return std::nullopt;
  }
  // A drawer page takes the panel's column: the panel waits, still open,
  // until the page closes.
  if (app.ui->drawer.frame_nr == static_cast<std::uint64_t>(ImGui::GetFrameCount()) && !app.ui->drawer.stack.empty())
    return std::nullopt;
  const base::UtcTime utc_now = std::chrono::time_point_cast<std::chrono::nanoseconds>(app.frame_times.wall);
  const MainPanelView view = main_panel_view(app, chrome_accent(app.settings, frame.os_dark), frame.window_height,
                                             utc_now, basemap_thumbnail_lookup(app));
  return draw_main_panel(view, state);
}

WindowRequests apply_panel_row(App& app, const MainPanelOutcome& outcome, ActionHost& host, Instant now) {
  show_hint_once(app, "info_links", "Rows with an \u24d8 explain themselves \u2014 click it for what the abbreviation means");
  // The rows the tour describes, as the panel drew them.
  if (outcome.tour_rows) add_tour_anchor(app.ui->tour, 1, *outcome.tour_rows);
  if (outcome.tour_panel) {
    add_tour_anchor(app.ui->tour, 2, *outcome.tour_panel);
    app.ui->tour->panel_drawn = true;
  }
  apply_main_panel_outcome(app, outcome, now);
  PanelState& panel = app.ui->panel;
  if (outcome.layer_options && outcome.layer_options->requests.layers_changed) collect_visible_warning_features(app);
  apply_startup_pack_outcome(app, app, app, app, outcome.map.startup);
  if (outcome.command) {
    run_palette_action(app, *outcome.command, host);
    panel.search_text.clear();
    panel.opened_for_search = false;
  }
  WindowRequests window;
  apply_app_menu_outcome(app, outcome.menu, window, host);
  return window;
}

}  // namespace gustline
