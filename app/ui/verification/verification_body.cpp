/*
 * Draws the form, tiles and lists from a finished view model and hands back what the user did as
 * an outcome, leaving the form's texts and switch for the apply step to store. The body draws top
 * to bottom and stops after the form and a short note while there is no result. The window wrapper
 * runs it inside the side drawer.
 */
#include "app/ui/verification/verification_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

ImVec4 verification_colour(const std::array<std::uint8_t, 3>& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

// A clickable row in its colour; true when clicked.
bool verification_row(const VerificationRow& row, int id, const char* tooltip) {
  // The index keeps two rows with the same text apart, as ImGui derives a Selectable's identity
  // from its label.
  ImGui::PushID(id);
  ImGui::PushStyleColor(ImGuiCol_Text, verification_colour(row.good ? kVerifiedRowColour : kMissedRowColour));
  const bool clicked = ImGui::Selectable(row.text.c_str());
  // Popped before the tooltip, so the tooltip keeps the normal text colour.
  ImGui::PopStyleColor();
  note_last_item(row.text);
  if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  ImGui::PopID();
  return clicked;
}

}  // namespace

void show_stat_tile(const VerificationTile& tile) {
  // The group makes value and label one item, so the hover test after EndGroup covers both.
  ImGui::BeginGroup();
  ui_sized_text(tile.value, 20, ImGui::GetColorU32(ImGuiCol_Text));
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(tile.label.c_str());
  ImGui::PopStyleColor();
  ImGui::EndGroup();
  note_last_item(tile.label);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tile.tooltip.c_str());
  // Leaves the cursor on the tiles' line for the next tile; after the last one the body must end
  // the line itself, with the CSV buttons or a NewLine.
  ImGui::SameLine(0, 12);
}

VerificationOutcome draw_verification_body(const VerificationViewModel& view, const VerificationState& form,
                                           const dezova::VerificationStats* report) {
  VerificationOutcome out;
  // The query row: office, day, "Verify", and the spinner line while a fetch runs.
  ImGui::TextUnformatted("Office:");
  ImGui::SameLine();
  // Edits go into a copy, since the form is const here; the copy reaches the outcome in a frame
  // where the input reports a change.
  std::string office = form.office;
  ImGui::SetNextItemWidth(56);
  if (ui_input_text_with_hint("##verify_office", "", &office)) out.office = office;
  ImGui::SameLine();
  ImGui::TextUnformatted("Day (UTC):");
  ImGui::SameLine();
  std::string day = form.day;
  ImGui::SetNextItemWidth(96);
  if (ui_input_text_with_hint("##verify_day", "", &day)) out.day = day;
  ImGui::SameLine();
  out.refresh = ui_button("Verify");
  if (view.loading) {
    ImGui::SameLine();
    show_spinner_line("Scoring warnings\xE2\x80\xA6");
  }
  if (view.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(240 / 255.0f, 120 / 255.0f, 120 / 255.0f, 1.0f));
    ui_wrapped_label(*view.error);
    ImGui::PopStyleColor();
  }
  if (!view.has_result) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        "Scored against storm reports by the Iowa Environmental Mesonet's Cow service \xE2\x80\x94 the same "
        "arbitration the published numbers use.");
    ImGui::PopTextWrapPos();
    return out;
  }
  ImGui::Separator();
  for (const auto& t : view.tiles) show_stat_tile(t);
  if (report)
    out.csv = show_csv_export_buttons_at_row_end(kVerificationCsv,
                                                 [&] { return dezova::write_verification_csv(*report); });
  else
    ImGui::NewLine();
  ImGui::TextUnformatted(view.summary.c_str());
  ImGui::Separator();
  bool unwarned = view.unwarned_only;
  if (ui_checkbox("Unwarned reports only", &unwarned)) out.unwarned_only = unwarned;
  // A zero size takes the space that remains, so the lists scroll while the form and tiles stay in
  // place.
  ImGui::BeginChild("verification lists", ImVec2(0, 0), false);
  // One counter runs through both lists: restarting it for the reports could give a report the
  // same identity as a warning with equal text.
  int id = 0;
  if (view.show_warnings) {
    ImGui::TextUnformatted("Warnings");
    for (const auto& row : view.warnings)
      if (verification_row(row, id++, "Click to fly there at the moment it was issued")) out.fly_to = row;
    ImGui::Dummy(ImVec2(0, 6));
  }
  ImGui::TextUnformatted("Storm reports");
  for (const auto& row : view.reports)
    if (verification_row(row, id++, nullptr)) out.fly_to = row;
  ImGui::EndChild();
  return out;
}

std::optional<VerificationOutcome> draw_verification_window(const VerificationViewModel& view,
                                                            VerificationState& state, DrawerState& drawer) {
  if (!state.open) return std::nullopt;
  return show_drawer_page(drawer, kVerificationTitle, state.open, 0, kVerificationWidth, [&] {
    // The pointer refers into the state and is null before a result, which the body checks before
    // offering the CSV.
    return draw_verification_body(view, state, state.report ? &*state.report : nullptr);
  });
}

}  // namespace gustline
