/*
 * Switches on ImGui's keyboard navigation and passes a held Enter to its activate input each
 * frame.
 */
#include "app/actions/keyboard_nav.hpp"

#include <imgui.h>

namespace gustline {

void enable_keyboard_navigation(ImGuiIO& io) {
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
}

void feed_navigation_keys(ImGuiIO& io) {
  if (!(io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard)) return;
  // An unmapped key is -1 here, hence the range check before KeysDown is indexed.
  const int enter = io.KeyMap[ImGuiKey_Enter];
  if (enter >= 0 && enter < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)) && io.KeysDown[enter])
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
}

bool keyboard_navigating(const ImGuiIO& io) {
  return (io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) && io.NavActive && io.NavVisible;
}

}  // namespace gustline
