#include "app/ui/map_pane/moment_row.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/pane/overlays/legend.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app_map.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
MomentRowView moment_row_view(const Pane& pane) {
  MomentRowView view;
  for (std::size_t m = 0; m < kMomentCount; ++m)
    if (pane.available_moments[m])
      view.buttons.push_back({dezova::kMomentLabels[m], static_cast<std::uint8_t>(m), m == dezova::moment_index(pane.product)});
  if (pane.scan && pane.tilt < pane.scan->tilt_angles.size())
    view.tilt = fmt::format("{:.1f}\u00b0", pane.scan->tilt_angles[pane.tilt]);
  return view;
}

std::optional<std::uint8_t> draw_moment_row(const MomentRowView& view, std::size_t index,
                                            const PaneRect& rect) {
  if (view.buttons.empty()) return std::nullopt;
  std::optional<std::uint8_t> clicked;
  const std::string name = fmt::format("pane moments {}", index);
  // The pill and the side panel stand at the window's top-left corner: a row
  // whose place would meet one of them (as the toolkit drew them the frame
  // before) starts right of it, so neither hides the other's first controls.
  ImVec2 at{rect.min_x + 8, rect.min_y + 8};
  ImVec2 size{300, 34};
  if (const ImGuiWindow* own = ImGui::FindWindowByName(name.c_str())) size = own->Size;
  for (const char* other : {"##pill", "panel"}) {
    const ImGuiWindow* w = ImGui::FindWindowByName(other);
    if (!w || !w->WasActive) continue;
    const ImRect r = w->Rect();
    if (at.x < r.Max.x && at.x + size.x > r.Min.x && at.y < r.Max.y && at.y + size.y > r.Min.y)
      at.x = r.Max.x + 8;
  }
  ImGui::SetNextWindowPos(at);
  constexpr ImGuiWindowFlags kMomentRowFlags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin(name.c_str(), nullptr, kMomentRowFlags)) {
    note_window(name);
    // The row wraps short of the colour bar's labels along the pane's right
    // edge (a narrow pane, or a row pushed right of the pill), and short of
    // the window's own buttons where they stand beside it (a narrow window).
    float limit = rect.max_x - kLegendClearance;
    if (const ImGuiWindow* w = ImGui::FindWindowByName("##window buttons"); w && w->WasActive) {
      const ImRect r = w->Rect();
      if (r.Min.x > at.x && at.y < r.Max.y && at.y + ImGui::GetFrameHeight() > r.Min.y)
        limit = std::min(limit, r.Min.x - 8);
    }
    for (std::size_t i = 0; i < view.buttons.size(); ++i) {
      const auto& b = view.buttons[i];
      const float width = ImGui::CalcTextSize(b.label.data(), b.label.data() + b.label.size()).x +
                          ImGui::GetStyle().FramePadding.x * 2;
      if (i > 0 && ImGui::GetItemRectMax().x + 2 + width <= limit) ImGui::SameLine(0, 2);
      if (b.selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
      const std::string label(b.label);
      if (ui_button(label.c_str())) clicked = b.moment;
      if (b.selected) ImGui::PopStyleColor();
    }
    if (!view.tilt.empty()) {
      // Beside the buttons where that stays clear of the colour bar's labels, else under them.
      const float tilt_right = ImGui::GetItemRectMax().x + 8 + ImGui::CalcTextSize(view.tilt.c_str()).x;
      if (tilt_right <= limit) ImGui::SameLine(0, 8);
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(view.tilt.c_str());
      note_last_item(view.tilt);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Elevation angle of this tilt (PageUp / PageDown)");
    }
  }
  ImGui::End();
  return clicked;
}

void apply_moment_row_outcome(AppMapState& map, const MomentRowOutcome& outcome) {
  const auto moment = dezova::moment_of_index(outcome.moment);
  if (outcome.pane >= map.panes.size() || !moment) return;
  map.panes[outcome.pane].product = *moment;
  map.radar_build_keys.erase(outcome.pane);
}

}  // namespace gustline
