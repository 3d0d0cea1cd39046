/*
 * Draws the shortcut sheet as two windows, a backdrop over the whole content area and a centred
 * card on top, and shuts it on input. The draw step notes when the sheet opened, builds the view
 * from the rows and passes it down through overlay, card and columns to the single rows. The close
 * step comes later in the frame and acts only when told that the sheet was drawn.
 */
#include "app/ui/cheat_sheet/cheat_sheet_body.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

ImU32 cheat_sheet_faint() {
  return ImGui::GetColorU32(ImGuiCol_TextDisabled);
}

}  // namespace

void show_cheat_sheet_row(const ShortcutRow& row) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(11, FLT_MAX, 0, row.key_label.c_str());
  const ImVec2 pad(4, 1);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, ImVec2(at.x + size.x + 2 * pad.x, at.y + size.y + 2 * pad.y), IM_COL32(255, 255, 255, 18), 4);
  dl->AddText(font, 11, ImVec2(at.x + pad.x, at.y + pad.y), ImGui::GetColorU32(ImGuiCol_Text), row.key_label.c_str());
  // Draw list calls take no layout space, so this reserves the key's box; a label 30 wide holds
  // 38, and the title lands beside it.
  ImGui::Dummy(ImVec2(size.x + 2 * pad.x, size.y + 2 * pad.y));
  note_last_item(row.key_label);
  ImGui::SameLine();
  ui_sized_text(row.title, 13, ImGui::GetColorU32(ImGuiCol_Text));
}

void fill_cheat_sheet_columns(std::span<const ShortcutGroup> groups, std::size_t split, float column_width) {
  for (int column = 0; column < 2; ++column) {
    if (column == 1) ImGui::SameLine();
    ImGui::BeginGroup();
    // An empty item of full column width keeps the second column in place even when the first has
    // only short titles or no groups.
    ImGui::Dummy(ImVec2(column_width, 0));
    const std::size_t from = column == 0 ? 0 : split, to = column == 0 ? split : groups.size();
    // The second test keeps a split larger than the list from reading past its end.
    for (std::size_t i = from; i < to && i < groups.size(); ++i) {
      ui_sized_text(groups[i].category, 11, cheat_sheet_faint());
      for (std::size_t r = 0; r < groups[i].rows.size(); ++r) {
        // Row 3 of group 2 gets ID 2003; the IDs stay distinct as long as no group has more than
        // 1000 rows.
        ImGui::PushID(static_cast<int>(i * 1000 + r));
        show_cheat_sheet_row(groups[i].rows[r]);
        ImGui::PopID();
      }
      ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::EndGroup();
  }
}

void show_cheat_sheet(const UiRect& content, ImU32 accent, const CheatSheetViewModel& view) {
  const float width = cheat_sheet_width(content.width());
  // Setting the alpha bits makes the heading opaque whatever alpha the accent carries.
  ui_sized_text("Keyboard shortcuts", 16, accent | IM_COL32_A_MASK);
  ImGui::Dummy(ImVec2(0, 6));
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The gap between the columns comes off first: a width of 720 with a spacing of 8 leaves 356 for
  // each.
  fill_cheat_sheet_columns(view.groups, view.split, (width - spacing) / 2);
  ImGui::Dummy(ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
  ui_sized_text(kCheatSheetFooter, 11, cheat_sheet_faint(), width);
}

void show_cheat_sheet_overlay(const UiRect& r, ImU32 accent, bool dark, const CheatSheetViewModel& view) {
  const float t = view.fade;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  ImGui::SetNextWindowPos(ImVec2(r.min_x, r.min_y), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()), ImGuiCond_Always);
  // The black reaches an alpha of 150 at full fade and 75 halfway, so the map stays visible
  // beneath.
  ImGui::PushStyleColor(ImGuiCol_WindowBg,
                        IM_COL32(0, 0, 0, static_cast<int>(std::lround(std::min(255.0f, 150 * t)))));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  // Above every other window, under the card (which takes the focus after it).
  ImGui::SetNextWindowFocus();
  ImGui::Begin("##cheat_sheet_backdrop", nullptr, flags);
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();

  // The pivot places the card's own centre at the middle, so it stays centred while auto-resize
  // fits it to its content.
  ImGui::SetNextWindowPos(ImVec2((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowFocus();
  push_card_frame(card_frame(dark, static_cast<std::uint8_t>(std::lround(std::min(255.0f, 235 * t)))));
  const bool shown = ImGui::Begin("##cheat_sheet", nullptr, flags | ImGuiWindowFlags_AlwaysAutoResize);
  // Popped right after Begin, so that the frame's style does not carry over to the card's content.
  pop_card_frame();
  if (shown) {
    note_window("##cheat_sheet");
    show_cheat_sheet(r, accent, view);
  }
  ImGui::End();
}

bool draw_cheat_sheet(CheatSheetState& sheet, std::span<const ShortcutRow> rows, double ui_time, ImU32 accent,
                      bool dark) {
  if (!sheet.open) {
    sheet.opened_at.reset();
    return false;
  }
  // Set only on the first open frame; stamping it on each one would hold the fade at 0.
  if (!sheet.opened_at) sheet.opened_at = ui_time;
  const auto view = cheat_sheet_view_model(rows, ui_time, *sheet.opened_at, ui_animations_off());
  // Asks for the next frame at once until the fade is complete, so that it does not wait for
  // input.
  if (view.fade < 1) request_ui_frame_within(0);
  show_cheat_sheet_overlay(ui_content_rect(), accent, dark, view);
  return true;
}

void close_cheat_sheet_on_input(CheatSheetState& sheet, bool drawn, std::span<const KeyPress> leftover,
                                const ImGuiIO& io) {
  // A sheet opened after this frame's draw step is not shut by the same frame's input.
  if (!drawn || !sheet.open) return;
  CheatSheetCloseInput in;
  // Left, right and middle button count, on release and not on press.
  for (int b = 0; b < 3; ++b) in.clicked = in.clicked || io.MouseReleased[b];
  for (const auto& p : leftover) {
    in.escape = in.escape || p.key == LogicalKey::Escape;
    in.question_mark = in.question_mark || p.key == LogicalKey::Questionmark;
  }
  if (cheat_sheet_closes(in)) sheet.open = false;
}

}  // namespace gustline
