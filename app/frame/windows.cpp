#include "app/frame/windows.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/camera.hpp"
#include "app/pane/site_pick.hpp"
#include "app/pane/spotter_details.hpp"
#include "app/pane/time_labels.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/ui_record.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app) {
  auto& state = app.placefile_manager;
  if (!state.open) return std::nullopt;
  std::optional<PlacefileManagerOutcome> out;
  auto window = show_side_drawer(app.drawer, kPlacefileManagerTitle, state.open, 0, 520,
                                 new_tool_window(kPlacefileManagerTitle));
  if (!window) return out;
  if (begin_tool_window(*window)) {
    note_window(kPlacefileManagerTitle);
    out = draw_placefile_manager(placefile_manager_view(app), state.buffers);
  }
  ImGui::End();
  return out;
}

void take_picked_spotter(App& app) {
  if (!app.picked_spotter) return;
  const dezova::Spotter spotter = std::move(*app.picked_spotter);
  app.picked_spotter.reset();
  const std::optional<std::string> site =
      app.active_pane < app.panes.size() ? app.panes[app.active_pane].site : std::nullopt;
  app.feature_details = spotter_detail(spotter, site_time_zone(site, app.settings.time_display));
}

std::optional<FeatureDetailsOutcome> feature_details_phase(App& app) {
  if (!app.feature_details) return std::nullopt;
  // The picture cache of the cards has not landed: a detail with a picture
  // shows its loading line until it does.
  return show_feature_details(*app.feature_details, std::nullopt, app.popover_anchor.value_or(std::array{0.0f, 0.0f}));
}

void apply_feature_details_outcome(App& app, const FeatureDetailsOutcome& outcome, ActionHost& host) {
  if (outcome.open_address) {
    if (base::is_http_url(*outcome.open_address))
      host.open_address(*outcome.open_address);
    else
      base::log_warn("gustline::ui::detail_window", "could not open {}: not a web address", *outcome.open_address);
  }
  if (outcome.closed) {
    app.feature_details.reset();
    app.popover_anchor.reset();
  }
}

std::vector<SiteRow> site_dialog_rows_of(const App& app) {
  // The view's centre: the middle of an empty rectangle at the origin.
  const LonLatPoint centre = screen_to_lonlat(app.panes.at(app.active_pane), PaneRect{}, 0, 0);
  const SiteDialogState& d = *app.site_dialog;
  return site_dialog_rows(d.filter, d.sort_key, d.reverse, centre.lon, centre.lat, app.settings.presets);
}

std::optional<SiteDialogOutcome> site_dialog_phase(App& app) {
  if (!app.site_dialog) return std::nullopt;
  const auto rows = site_dialog_rows_of(app);
  std::optional<SiteDialogOutcome> out;
  bool open = true;
  // Until the side drawer hosts it, the dialog is a window of its own.
  ImGui::SetNextWindowSize(ImVec2(460, 600), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kSiteDialogTitle, &open)) {
    note_window(kSiteDialogTitle);
    out = site_dialog_body(*app.site_dialog, rows);
  }
  ImGui::End();
  if (!open) app.site_dialog.reset();
  return out;
}

void apply_site_dialog_outcome(App& app, const SiteDialogOutcome& outcome, Instant now) {
  auto& presets = app.settings.presets;
  if (outcome.toggle_preset) {
    const auto it = std::ranges::find(presets, *outcome.toggle_preset);
    if (it != presets.end())
      presets.erase(it);
    else
      presets.push_back(*outcome.toggle_preset);
  }
  Pane& pane = app.panes.at(app.active_pane);
  if (outcome.clear_site) {
    point_pane_at_site(pane, std::nullopt);
  } else if (outcome.home_site) {
    // A home site the tables do not know would reach the pane's requests and
    // cache keys as it stands: only a known radar, in its table spelling.
    const dezova::RadarSite* home = dezova::find_radar_site(app.settings.default_site);
    if (!home) {
      push_toast(app.toasts, fmt::format("Home site \"{}\" is not a known radar", app.settings.default_site),
                 ToastKind::Error, now);
      return;
    }
    point_pane_at_site(pane, std::string(home->id));
  } else if (outcome.pick) {
    point_pane_at_site(pane, *outcome.pick);
  } else {
    return;
  }
  app.site_dialog.reset();
}

void apply_window_outcomes(App& app, const WindowOutcomes& outcomes, ActionHost& host, Instant now) {
  if (outcomes.site_dialog) apply_site_dialog_outcome(app, *outcomes.site_dialog, now);
  if (outcomes.placefile_manager) apply_placefile_manager_outcome(app, *outcomes.placefile_manager);
  if (outcomes.feature_details) apply_feature_details_outcome(app, *outcomes.feature_details, host);
}

}  // namespace gustline
