#pragma once
// The keyboard cheat sheet drawn from its view: a card in the middle of the
// window over a dimmed map, two columns of groups and the footer. It answers
// nothing; its close step reads the presses the key bindings left after it.

#include <imgui.h>

#include <span>

#include "app/actions/key_actions.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_view.hpp"
#include "app/ui/widgets/tool_window.hpp"

namespace gustline {

void show_cheat_sheet_row(const ShortcutRow& row);
void fill_cheat_sheet_columns(std::span<const ShortcutGroup> groups, std::size_t split, float column_width);
// The card's content: heading in the accent, two columns, footer.
void show_cheat_sheet(const UiRect& content, ImU32 accent, const CheatSheetViewModel& view);
// The backdrop at the view's fade and the card around show_cheat_sheet.
void show_cheat_sheet_overlay(const UiRect& content, ImU32 accent, bool dark, const CheatSheetViewModel& view);

// The overlay while open, fading in from the frame it opened; true when it
// was drawn. A shut sheet forgets when it opened.
bool draw_cheat_sheet(CheatSheetState& sheet, std::span<const ShortcutRow> rows, double ui_time, ImU32 accent,
                      bool dark);
// After the key bindings: a sheet drawn this frame closes on a click, Escape
// or a '?' the bindings left over (the '?' that opened it was theirs).
void close_cheat_sheet_on_input(CheatSheetState& sheet, bool drawn, std::span<const KeyPress> leftover,
                                const ImGuiIO& io);

}  // namespace gustline
