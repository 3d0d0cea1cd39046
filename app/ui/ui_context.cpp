/*
 * Keeps the state as a bare pointer in the current ImGui context's UserData, so lookups follow the
 * current context; attaching needs a context, reading does not.
 */
#include "app/ui/ui_context.hpp"

#include <imgui.h>

namespace gustline {

UiContextState* ui_context_state() {
  if (!ImGui::GetCurrentContext()) return nullptr;
  return static_cast<UiContextState*>(ImGui::GetIO().UserData);
}

void attach_ui_context_state(UiContextState& state) {
  ImGui::GetIO().UserData = &state;
}

float ui_zoom() {
  const UiContextState* ui = ui_context_state();
  return ui ? ui->zoom : 1.0f;
}

}  // namespace gustline
