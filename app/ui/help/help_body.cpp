/*
 * Draws the help content in immediate mode from a view model rebuilt on every call, so no search
 * result outlives the frame. The search field edits `state.query` first, and the sections below
 * are laid out from what help_view finds for it. Clicks are returned as an outcome instead of
 * acted on here; apply_help_outcome carries them out.
 */
#include "app/ui/help/help_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/help_widgets.hpp"
#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// A private-use code point: it shows as an icon only where the loaded font has a glyph for it.
constexpr const char* kHelpPlayGlyph = "\xee\x8f\x92";  // U+E3D2

// A section heading in the theme's accent (the check mark's colour).
bool help_section(const char* heading) {
  // The colour is popped right after the header, so the rows inside the section keep the normal
  // text colour.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_CheckMark));
  const bool open = ImGui::CollapsingHeader(heading, ImGuiTreeNodeFlags_DefaultOpen);
  ImGui::PopStyleColor();
  note_last_item(heading);
  return open;
}

// The chip is measured first and its rectangle added before the text, because a draw list paints
// in order and the text has to end up on top. A label of 30 by 13 pixels gets a 38 by 15 chip. The
// rectangle takes no part in the layout, which sees just the text item.
void help_key_chip(const std::string& label) {
  const ImVec2 size = ImGui::CalcTextSize(label.c_str());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 pad(4, 1);
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x + 2 * pad.x, at.y + size.y + 2 * pad.y),
                                            IM_COL32(255, 255, 255, 18), 4);
  ImGui::SetCursorScreenPos(ImVec2(at.x + pad.x, at.y + pad.y));
  ImGui::TextUnformatted(label.c_str());
  note_last_item(label);
}

}  // namespace

HelpHubOutcome show_help_hub(HelpState& state, double ui_time, std::span<const ShortcutRow> rows) {
  HelpHubOutcome out;
  (void)show_help_search_field(state.query);
  // The view of the query as it stands after this frame's typing.
  const HelpViewModel view = help_view_model(state.query, ui_time, rows);
  // Set only while the trimmed query is empty, so the first word typed makes the tip give way to
  // results.
  if (view.tip) {
    ImGui::Dummy(ImVec2(0, 6));
    // No italic face: the tip is drawn in the faint text colour.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(view.tip->c_str());
    note_last_item(*view.tip);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    // The tip changes with time and not with input, so a further frame has to be asked for or an
    // idle window would keep the old one.
    request_ui_frame_within(1.0);
  }
  ImGui::Dummy(ImVec2(0, 4));
  const std::string tour = std::string(kHelpPlayGlyph) + " Take the 60-second tour";
  if (ui_button(tour.c_str())) out.start_tour = true;
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Four stops on the live map: the timeline, the products, where everything lives, and how to "
                      "read a storm");
  ImGui::Separator();

  const auto& passing = view.shortcuts;
  // The emptiness test comes first: a section without matches draws no heading at all.
  if (!passing.empty() && help_section("Keyboard shortcuts")) {
    ImGui::Dummy(ImVec2(0, 2));
    for (std::size_t i = 0; i < passing.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      help_key_chip(passing[i].key_label);
      ImGui::SameLine();
      ImGui::TextUnformatted(passing[i].title.c_str());
      note_last_item(passing[i].title);
      ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (!view.glossary.empty() && help_section("What the map is saying")) {
    ImGui::Dummy(ImVec2(0, 2));
    for (const auto i : view.glossary) {
      // ImGui is given a C string here and a string_view promises no terminating zero, hence the
      // copies.
      const std::string term(kGlossary[i].term), definition(kGlossary[i].definition);
      ImGui::TextUnformatted(term.c_str());
      note_last_item(term);
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(definition.c_str());
      ImGui::PopTextWrapPos();
      ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (view.release_notes_match && help_section("What's new")) {
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(view.release_notes.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (view.nothing_matches) {
    ImGui::TextDisabled("Nothing matches that.");
    note_last_item("Nothing matches that.");
  }
  return out;
}

// Nullopt means the page was not drawn, which differs from an outcome with `start_tour` false:
// drawn, nothing clicked.
std::optional<HelpHubOutcome> draw_help_page(HelpState& state, DrawerState& drawer, double ui_time,
                                             std::span<const ShortcutRow> rows) {
  if (!state.open) return std::nullopt;
  return show_drawer_page(drawer, kHelpTitle, state.open, 0, kHelpWidth,
                          [&] { return show_help_hub(state, ui_time, rows); });
}

}  // namespace gustline
