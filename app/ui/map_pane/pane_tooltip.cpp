#include "app/ui/map_pane/pane_tooltip.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>
#include <vector>

#include "app/pane/pane_layout.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// The map's window lays the panes out edge to edge, without padding, and a
// box opened inside it would take that over: its text would touch its edge.
ImVec2 pane_box_padding() {
  const float zoom = ui_zoom();
  return {8 * zoom, 6 * zoom};
}

}  // namespace

void show_pane_tooltip(std::string_view text) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pane_box_padding());
  ImGui::BeginTooltip();
  ImGui::PopStyleVar();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  note_last_item(text);
  ImGui::EndTooltip();
}

void show_pane_readout(std::string_view text, const PaneRect& pane, ScreenPoint pointer,
                       std::span<const PaneRect> controls) {
  const ImVec2 padding = pane_box_padding();
  const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const ImVec2 size{text_size.x + 2 * padding.x, text_size.y + 2 * padding.y};
  // Besides the given controls, every window the last frame drew over the
  // map (the pill, the panel, the drawer and its strip, tool windows).
  std::vector<PaneRect> avoid(controls.begin(), controls.end());
  const ImGuiWindow* own = ImGui::GetCurrentWindow();
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (w == own || !w->WasActive || w->Hidden) continue;
    if (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) continue;
    if (std::string_view(w->Name).starts_with("Debug##")) continue;
    avoid.push_back({w->Pos.x, w->Pos.y, w->Pos.x + w->Size.x, w->Pos.y + w->Size.y});
  }
  const ScreenPoint at = place_pane_readout(pointer, size.x, size.y, pane, avoid);
  ImGui::SetNextWindowPos({at.x, at.y}, ImGuiCond_Always);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoDecoration |
                                      ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  const bool shown = ImGui::Begin("##pane_readout", nullptr, kFlags);
  ImGui::PopStyleVar();
  if (shown) {
    note_window("##pane_readout");
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    note_last_item(text);
  }
  ImGui::End();
}

void show_pane_hover_tooltips(const std::vector<HoverText>& boxes, bool pane_hovered, float pointer_x,
                              float pointer_y) {
  if (!pane_hovered) return;
  for (const std::string& text : hover_texts_at(boxes, pointer_x, pointer_y)) show_pane_tooltip(text);
}

}  // namespace gustline
