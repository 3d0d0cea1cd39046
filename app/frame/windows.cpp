#include "app/frame/windows.hpp"

#include <imgui.h>

#include "app/pane/spotter_details.hpp"
#include "app/pane/time_labels.hpp"
#include "app/ui/ui_record.hpp"
#include "base/http.hpp"
#include "base/log.hpp"

namespace gustline {

std::optional<PlacefileManagerOutcome> placefile_manager_phase(App& app) {
  auto& state = app.placefile_manager;
  if (!state.open) return std::nullopt;
  std::optional<PlacefileManagerOutcome> out;
  // The drawer that will host this page has not landed; until then it is a
  // window of its own, which nothing opens yet.
  ImGui::SetNextWindowSize(ImVec2(520, 600), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kPlacefileManagerTitle, &state.open)) {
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

void apply_window_outcomes(App& app, const WindowOutcomes& outcomes, ActionHost& host) {
  if (outcomes.placefile_manager) apply_placefile_manager_outcome(app, *outcomes.placefile_manager);
  if (outcomes.feature_details) apply_feature_details_outcome(app, *outcomes.feature_details, host);
}

void toasts_phase(App& app, Instant now) {
  expire_toasts(app.toasts, now);
}

}  // namespace gustline
