/*
 * Puts texts into ImGui's tooltip, with one call for each hover text found under the pointer.
 */
#include "app/frame/pane_tooltip.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

void show_pane_tooltip(std::string_view text) {
  ImGui::BeginTooltip();
  // The end is passed because a string_view need not be null-terminated.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  // Must precede EndTooltip, while the text is still ImGui's last item.
  note_last_item(text);
  ImGui::EndTooltip();
}

void show_pane_hover_tooltips(const std::vector<HoverText>& boxes, bool pane_hovered, float pointer_x,
                              float pointer_y) {
  if (!pane_hovered) return;
  for (const std::string& text : hover_texts_at(boxes, pointer_x, pointer_y)) show_pane_tooltip(text);
}

}  // namespace gustline
