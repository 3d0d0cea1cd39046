#pragma once
// What the keyboard cheat sheet shows: every binding grouped by category,
// the groups split into two columns, and the fade of its opening. When it
// closes is a plain rule too.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/ui/widgets/shortcut_rows.hpp"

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
// The fade t (0..1) over 0.12 s since `opened_at`.
float cheat_sheet_fade(double now, double opened_at);

struct CheatSheetViewModel {
  std::vector<ShortcutGroup> groups;
  std::size_t split = 0;  // groups in the first column
  float fade = 1;         // 1 with animations off
};
CheatSheetViewModel cheat_sheet_view_model(std::span<const ShortcutRow> rows, double ui_time, double opened_at,
                                           bool animations_off);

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
