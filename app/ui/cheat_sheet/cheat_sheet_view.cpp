/*
 * Turns the flat list of shortcuts into the grouped, two-column view the sheet draws, and holds
 * its size, fade and closing rules. The split is counted on the groups just built, so it fits that
 * list only.
 */
#include "app/ui/cheat_sheet/cheat_sheet_view.hpp"

#include <algorithm>

namespace gustline {

std::vector<ShortcutGroup> cheat_sheet_groups(std::span<const ShortcutRow> rows) {
  std::vector<ShortcutGroup> groups;
  for (const auto& r : rows) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const ShortcutGroup& g) { return g.category == r.category; });
    if (it == groups.end()) {
      groups.push_back({r.category, {}});
      // push_back may move the list, so the iterator is taken anew.
      it = groups.end() - 1;
    }
    it->rows.push_back(r);
  }
  return groups;
}

// Groups of 3, 5 and 2 rows count 4, 6 and 3 lines, 13 in all; the first gives 8 when doubled, the
// second 20, so two groups go left. No groups give 0.
std::size_t cheat_sheet_split(std::span<const ShortcutGroup> groups) {
  std::size_t total = 0;
  for (const auto& g : groups) total += g.rows.size() + 1;
  std::size_t sum = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    sum += groups[i].rows.size() + 1;
    if (2 * sum >= total) return i + 1;
  }
  return groups.size();
}

float cheat_sheet_width(float w) {
  return std::min(w - 80, 720.0f);
}

// 0.03 s after opening gives 0.25.
float cheat_sheet_fade(double now, double opened_at) {
  return static_cast<float>(std::clamp((now - opened_at) / 0.12, 0.0, 1.0));
}

bool cheat_sheet_closes(const CheatSheetCloseInput& in) {
  return in.clicked || in.escape || in.question_mark;
}

CheatSheetViewModel cheat_sheet_view_model(std::span<const ShortcutRow> rows, double ui_time, double opened_at,
                                           bool animations_off) {
  CheatSheetViewModel view;
  view.groups = cheat_sheet_groups(rows);
  view.split = cheat_sheet_split(view.groups);
  view.fade = animations_off ? 1.0f : cheat_sheet_fade(ui_time, opened_at);
  return view;
}

}  // namespace gustline
