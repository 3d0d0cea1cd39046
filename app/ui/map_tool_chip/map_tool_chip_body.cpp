/*
 * Draws the chip and reports what was clicked, leaving the map state untouched.
 * `draw_map_tool_chip` takes the frame's decision and, when there is a chip, has
 * `host_map_tool_chip` open the window at the corner; that in turn fills it through
 * `show_map_tool_chip`. The outcome travels back up the same way for the apply step.
 */
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"

#include <string>

#include <imgui_internal.h>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

ImU32 map_tool_chip_weak() {
  return ImGui::GetColorU32(ImGuiCol_TextDisabled);
}

// One pen: a dot in its colour, ringed in white when it is the pen in use.
bool map_tool_chip_swatch(std::size_t index, const MapToolPen& pen, bool current) {
  const std::string id = "pen " + std::to_string(index + 1);
  // Read before the button, which moves the cursor on. The dot's centre is 9 in from here, the
  // middle of the 18 wide button.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton(id.c_str(), {18, 18});
  note_last_item(id);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 c{at.x + 9, at.y + 9};
  list->AddCircleFilled(c, 7, IM_COL32(pen[0], pen[1], pen[2], pen[3]), 20);
  if (current) list->AddCircle(c, 8.5f, IM_COL32_WHITE, 24, 1.5f);
  return clicked;
}

}  // namespace

MapToolChipOutcome show_map_tool_chip(const MapToolChipView& view) {
  MapToolChipOutcome out;
  ui_sized_text(view.icon, 15, view.accent);
  ImGui::SameLine();
  ui_sized_text(view.name, 13, view.accent);
  ImGui::SameLine();
  ui_sized_text(view.hint, 11, map_tool_chip_weak());
  ImGui::SameLine();
  ui_sized_text("· Esc cancels", 11, map_tool_chip_weak());
  // Other tools end here with an empty outcome.
  if (!view.draw) return out;
  ImGui::SameLine();
  ImGui::TextDisabled("|");
  for (std::size_t i = 0; i < kMapToolPens.size(); ++i) {
    ImGui::SameLine();
    // The pen in use is found by its colour value, so a colour outside `kMapToolPens` leaves every
    // dot unringed.
    if (map_tool_chip_swatch(i, kMapToolPens[i], kMapToolPens[i] == view.pen)) out.pen = kMapToolPens[i];
  }
  ImGui::SameLine();
  ImGui::TextDisabled("|");
  ImGui::SameLine();
  ImGui::BeginDisabled(!view.has_strokes);
  if (ui_button("Undo")) out.undo = true;
  ImGui::SameLine();
  if (ui_button("Clear")) out.clear = true;
  ImGui::EndDisabled();
  return out;
}

MapToolChipOutcome host_map_tool_chip(const MapToolChipView& view, ImVec2 corner, bool dark) {
  MapToolChipOutcome out;
  // The pivot {1, 1} pins the window's bottom-right corner, so a longer hint grows to the left.
  ImGui::SetNextWindowPos(corner, ImGuiCond_Always, {1, 1});
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav;
  if (!view.draw) flags |= ImGuiWindowFlags_NoInputs;
  push_card_frame(card_frame(dark, 238));
  if (ImGui::Begin(kMapToolChipId, nullptr, flags)) {
    note_window(kMapToolChipId);
    out = show_map_tool_chip(view);
  }
  // `End` is due even when `Begin` returned false, and the card frame pushed before the window is
  // popped after it.
  ImGui::End();
  pop_card_frame();
  return out;
}


MapToolStep draw_map_tool_chip(const MapToolChipFrame& frame, bool dark) {
  MapToolStep step;
  step.crosshair = frame.crosshair;
  // A drawn chip replaces the whole outcome, this flag included. That loses nothing, as
  // `map_tool_chip_frame` never sets both `end_tool` and a chip.
  step.chip.end_tool = frame.end_tool;
  if (frame.chip)
    step.chip = host_map_tool_chip(*frame.chip, map_tool_chip_corner(ImGui::GetIO().DisplaySize, frame.floating), dark);
  return step;
}

}  // namespace gustline
