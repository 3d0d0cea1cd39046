#include "app/frame/windows.hpp"

#include <imgui.h>

#include "app/ui/drawer/drawer.hpp"
#include "app/ui/ui_record.hpp"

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

void apply_window_outcomes(App& app, const WindowOutcomes& outcomes) {
  if (outcomes.placefile_manager) apply_placefile_manager_outcome(app, *outcomes.placefile_manager);
}

}  // namespace gustline
