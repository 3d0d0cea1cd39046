#include "app/frame/windows.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"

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

void apply_window_outcomes(App& app, const WindowOutcomes& outcomes) {
  if (outcomes.placefile_manager) apply_placefile_manager_outcome(app, *outcomes.placefile_manager);
}

void toasts_phase(App& app, Instant now) {
  expire_toasts(app.toasts, now);
}

}  // namespace gustline
