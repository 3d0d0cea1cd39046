/*
 * Draws the wind profile's header as a single row and writes the chosen presentation back to the
 * caller's variable.
 */
#include "app/ui/widgets/tool_headers.hpp"

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/ui_text.hpp"

namespace gustline {

void show_wind_profile_header(const std::optional<std::string>& caption, std::size_t levels,
                              std::uint8_t& presentation) {
  ui_label(caption ? std::string_view(*caption) : std::string_view("—"));
  ImGui::SameLine();
  ui_weak_label(fmt::format("{} levels", levels));
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  const struct {
    const char* label;
    std::uint8_t value;
  } choices[] = {{"Hodograph", kWindProfileHodograph}, {"Time-height", kWindProfileTimeHeight}};
  for (const auto& c : choices) {
    ImGui::SameLine();
    // An explicit size is needed because a selectable otherwise fills the remaining width, leaving
    // no room for the second choice.
    const ImVec2 size = ImGui::CalcTextSize(c.label);
    // The value changes only on a click; one matching neither choice highlights none.
    if (ImGui::Selectable(c.label, presentation == c.value, 0, size)) presentation = c.value;
    note_last_item(c.label);
  }
}

}  // namespace gustline
