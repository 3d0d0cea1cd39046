/*
 * Draws the popup as an undecorated, self-sizing window hung by its top-right corner, and returns
 * the picker's outcome without acting on it.
 */
#include "app/ui/basemap_popup/basemap_popup_body.hpp"

#include <cfloat>

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

BasemapPickerOutcome draw_basemap_popup(const BasemapPopupView& view) {
  ImGui::SetNextWindowPos({view.right, view.top}, ImGuiCond_Always, {1, 0});
  ImGui::SetNextWindowSizeConstraints({460, 0}, {FLT_MAX, FLT_MAX});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing;
  BasemapPickerOutcome picked;
  if (ImGui::Begin(kBasemapPopupId, nullptr, kFlags)) {
    note_window(kBasemapPopupId);
    ImGui::BeginChild("basemap cards", {460, view.cards_height}, false);
    picked = show_basemap_picker(view.picker);
    ImGui::EndChild();
  }
  // ImGui wants End even when Begin returned false; in that case the outcome goes back as it was
  // first made.
  ImGui::End();
  return picked;
}

}  // namespace gustline
