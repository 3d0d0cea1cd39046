/*
 * Chooses the wording and colour of a source's last load, then draws and records that line.
 */
#include "app/ui/widgets/load_line.hpp"

#include "app/ui/ui_record.hpp"

namespace gustline {

std::optional<LoadStateText> load_state_text(const std::optional<LoadState>& state) {
  if (!state) return std::nullopt;
  // Failure is tested first, so a failed load that also carries a count still reads as failed.
  if (state->failed) return LoadStateText{"failed", IM_COL32(230, 130, 130, 255)};
  // This tests presence, so a load of zero reads "0 items".
  if (state->items) return LoadStateText{std::to_string(*state->items) + " items", std::nullopt};
  return LoadStateText{"loading\u2026", std::nullopt};
}

void show_load_state_line(const std::optional<LoadState>& state) {
  const auto line = load_state_text(state);
  if (!line) return;
  if (line->colour) ImGui::PushStyleColor(ImGuiCol_Text, *line->colour);
  ImGui::TextUnformatted(line->text.c_str());
  if (line->colour) ImGui::PopStyleColor();
  note_last_item(line->text);
}

}  // namespace gustline
