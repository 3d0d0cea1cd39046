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

}  // namespace gustline
