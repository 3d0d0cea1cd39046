#include "app/ui/ui_record.hpp"

#include <imgui.h>

namespace gustline {
namespace {

// The UI runs on one thread; the recorder belongs to it.
UiRecorder* g_recorder = nullptr;

}  // namespace

UiRecorder::UiRecorder() {
  g_recorder = this;
}

UiRecorder::~UiRecorder() {
  if (g_recorder == this) g_recorder = nullptr;
}

void note_last_item(std::string_view label) {
  if (!g_recorder) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  g_recorder->add({std::string(label), a.x, a.y, b.x, b.y});
}

void note_window(std::string_view title) {
  if (!g_recorder) return;
  const ImVec2 a = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  g_recorder->add({std::string(title), a.x, a.y, a.x + size.x, a.y + size.y});
}

bool ui_button(const char* label) {
  const bool pressed = ImGui::Button(label);
  note_last_item(label);
  return pressed;
}

}  // namespace gustline
