#include "app/tests/ui_harness.hpp"

#include <imgui.h>

#include "app/frame/fonts.hpp"

namespace test_support {

UiHarness::UiHarness(float width, float height) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DeltaTime = 1.0f / 60.0f;
  gustline::install_ui_fonts(*io.Fonts, gustline::kUiFontPixels);
  // Building the atlas is all a renderer would do before the first frame.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
}

UiHarness::~UiHarness() {
  ImGui::DestroyContext(context_);
}

void UiHarness::frame(const std::function<void()>& draw) {
  ImGui::SetCurrentContext(context_);
  recorder_.clear();
  ImGui::NewFrame();
  if (draw) draw();
  ImGui::Render();
}

std::optional<gustline::UiItem> UiHarness::find(std::string_view label) const {
  for (const auto& item : recorder_.items())
    if (item.label == label) return item;
  return std::nullopt;
}

void UiHarness::mouse_to(float x, float y) {
  ImGui::GetIO().MousePos = ImVec2(x, y);
}

void UiHarness::key(int imgui_key_index, bool down) {
  ImGui::GetIO().KeysDown[imgui_key_index] = down;
}

bool UiHarness::click(std::string_view label, const std::function<void()>& draw) {
  const auto item = find(label);
  if (!item) return false;
  ImGuiIO& io = ImGui::GetIO();
  mouse_to((item->min_x + item->max_x) / 2, (item->min_y + item->max_y) / 2);
  frame(draw);  // hover
  io.MouseDown[0] = true;
  frame(draw);
  io.MouseDown[0] = false;
  frame(draw);
  return true;
}

}  // namespace test_support
