#include "app/ui/place_windows/zone_name_card.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

ZoneNameCardOutcome show_zone_name_card(std::size_t corners, const std::string& name) {
  ZoneNameCardOutcome out;
  ImGui::Text("%zu corners", corners);
  std::string text = name;
  ImGui::SetNextItemWidth(220);
  // Typing goes straight into the name; a button being pressed keeps its press.
  if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  // Enter in the field is the commonest Save: the field reports it itself.
  const bool entered =
      ui_input_text_with_hint("##zone_name", "Home area", &text, ImGuiInputTextFlags_EnterReturnsTrue);
  if (text != name) out.name = text;
  ImGui::TextUnformatted("Alerts fire when a warning polygon touches this area.");
  out.save = ui_button("Save");
  ImGui::SameLine();
  out.cancel = ui_button("Cancel");
  if (entered || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) out.save = true;
  return out;
}

}  // namespace gustline
