#pragma once
// The keyboard cheat sheet: every binding, grouped by category in two
// columns on a card in the middle of the window over a dimmed map. The
// groups and the column split are plain functions; the frame owns the open
// flag, the fade and the two overlay areas.

#include <imgui.h>

#include <span>
#include <string>
#include <vector>

#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/help/shortcut_rows.hpp"

namespace gustline {

struct ShortcutGroup {
  std::string category;
  std::vector<ShortcutRow> rows;
  bool operator==(const ShortcutGroup&) const = default;
};

// Rows into groups by category, groups in order of first appearance.
std::vector<ShortcutGroup> cheat_sheet_groups(std::span<const ShortcutRow> rows);
// How many groups go into the first column: up to and including the first
// after which twice the running line count (rows plus a heading each) is at
// least the total.
std::size_t cheat_sheet_split(std::span<const ShortcutGroup> groups);
// The card's content width on a content area of width `w`.
float cheat_sheet_width(float w);

void show_cheat_sheet_row(const ShortcutRow& row);
void fill_cheat_sheet_columns(std::span<const ShortcutGroup> groups, std::size_t split, float column_width);
// The card's content: heading in the accent, two columns, footer.
void show_cheat_sheet(const UiRect& content, ImU32 accent, std::span<const ShortcutGroup> groups);

// The overlay: the fade t (0..1) over 0.12 s since `opened_at`, the backdrop
// and the card around show_cheat_sheet.
float cheat_sheet_fade(double now, double opened_at);
void show_cheat_sheet_overlay(const UiRect& content, ImU32 accent, bool dark, float fade,
                              std::span<const ShortcutGroup> groups);

// Whether the sheet closes after this frame: a click anywhere, Escape, or a
// '?' the shortcut step left over.
struct CheatSheetCloseInput {
  bool clicked = false;
  bool escape = false;
  bool question_mark = false;
};
bool cheat_sheet_closes(const CheatSheetCloseInput& in);

inline constexpr const char* kCheatSheetFooter =
    "Ctrl + = / \u2212 / 0 resize the interface \u00b7 Escape closes whatever is in front \u00b7 rebind anything in "
    "Settings \u2192 Hotkeys \u00b7 F1 opens Help, which searches these and the glossary together";

}  // namespace gustline
