/*
 * Keeps a stack of popovers by key and gives each caller its window back, placed and confined. A
 * call first drops entries that went unrequested, then finds or adds its own, and takes the
 * position and opening time from it. The escape check compares against the newest entry, so it has
 * to follow the placing call of the same frame.
 */
#include "app/ui/widgets/popover.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

bool popover_key_requested(const PopoverState& state, std::string_view key) {
  return std::find(state.requested.begin(), state.requested.end(), key) != state.requested.end();
}

// The larger of a and b, `a` when the comparison cannot be decided.
float popover_larger(float a, float b) {
  // A comparison with NaN is false, so a broken window edge falls back to the minimum size in the
  // callers below.
  return b > a ? b : a;
}

}  // namespace

UiRect popover_work_area(const UiRect& r) {
  UiRect a;
  a.min_x = r.min_x + 10;
  a.min_y = r.min_y + 58;
  // With a content area from 0 to 250, the right edge would be 176; the minimum raises it to 10 +
  // 200 = 210.
  a.max_x = popover_larger(r.max_x - 74, a.min_x + 200);
  a.max_y = popover_larger(r.max_y - 96, a.min_y + 200);
  return a;
}

PopoverRise popover_rise(double now, double opened_at, bool animations_off) {
  if (animations_off) return {};
  const double t = (now - opened_at) / 0.15;
  // Written as a negation so that a NaN time also counts as settled.
  if (!(t < 1)) return {};
  // The clamp holds a clock earlier than the opening time at the full 12 points. Halfway through,
  // u is 0.5 and the drop is 12 * 0.125 = 1.5.
  const double u = 1 - std::clamp(t, 0.0, 1.0);
  return {static_cast<float>(12 * u * u * u), true};
}

const PopoverEntry& popover_request(PopoverState& s, std::uint64_t frame_nr, double now, std::string_view key,
                                    std::optional<ImVec2> pointer, const UiRect& area,
                                    std::optional<ImVec2> open_at) {
  if (frame_nr != s.frame_nr) {
    // A popover not called in the frame just before is forgotten, also after
    // frames in which no popover was called at all.
    if (frame_nr != s.frame_nr + 1) s.requested.clear();
    // The erase needs the previous frame's requests, so they are cleared only after it. An entry
    // last requested in frame 10 survives the first call of frame 11 and goes at the first call of
    // frame 12.
    std::erase_if(s.entries, [&](const PopoverEntry& e) { return !popover_key_requested(s, e.key); });
    s.requested.clear();
    s.frame_nr = frame_nr;
  }
  s.requested.emplace_back(key);
  auto it = std::find_if(s.entries.begin(), s.entries.end(), [&](const PopoverEntry& e) { return e.key == key; });
  // A known key returns before any placing, so later pointer moves or another `open_at` do not
  // shift an open popover.
  if (it != s.entries.end()) return *it;
  PopoverEntry e;
  e.key = std::string(key);
  if (open_at) {
    e.pos_x = open_at->x;
    e.pos_y = open_at->y;
  } else if (pointer) {
    e.pos_x = pointer->x + 14;
    e.pos_y = pointer->y + 14;
  } else {
    e.pos_x = (area.min_x + area.max_x) / 2;
    e.pos_y = (area.min_y + area.max_y) / 2;
  }
  e.opened_at = now;
  s.entries.push_back(std::move(e));
  // The reference points into `entries`; use it before another call adds or removes one.
  return s.entries.back();
}

ToolWindow show_popover(PopoverState& state, std::string_view key, ToolWindow window,
                        std::optional<ImVec2> open_at) {
  const UiRect area = popover_work_area(ui_content_rect());
  std::optional<ImVec2> pointer;
  if (ImGui::IsMousePosValid()) pointer = ImGui::GetIO().MousePos;
  const double now = ImGui::GetTime();
  const PopoverEntry& entry = popover_request(state, static_cast<std::uint64_t>(ImGui::GetFrameCount()), now,
                                              key, pointer, area, open_at);
  const PopoverRise rise = popover_rise(now, entry.opened_at, ui_animations_off());
  // Asks for the next frame at once while rising, so the motion does not wait for input.
  if (rise.moving) request_ui_frame_within(0);
  window.fixed_pos = ImVec2(entry.pos_x, entry.pos_y + rise.drop);
  window.confine = area;
  return window;
}

bool popover_escaped(PopoverState& state, std::string_view key) {
  if (!state.close_front || state.entries.empty() || state.entries.back().key != key) return false;
  // Clearing the flag lets one request close one popover, not the next one down as well.
  state.close_front = false;
  return true;
}

std::string storm_cell_popover_title(std::string_view cell_id) {
  return "Storm " + std::string(cell_id) + " Attributes";
}

StormCellPopoverResult show_storm_cell_popover(std::string_view cell_id, const StormCellContent& content,
                                               bool following, PopoverState& state,
                                               std::optional<ImVec2> open_at) {
  ToolWindow window =
      show_popover(state, "cell", new_tool_window(storm_cell_popover_title(cell_id)), open_at);
  window.default_size = ImVec2(kStormCellPopoverWidth, kStormCellPopoverHeight);
  StormCellPopoverResult out;
  // Returns before the window is begun, so there is no End to match on this path.
  if (popover_escaped(state, "cell")) {
    out.open = false;
    return out;
  }
  if (begin_tool_window(window, &out.open)) {
    note_window(window.title);
    if (content) content(following, out.follow_clicked, out.volume_clicked);
  }
  ImGui::End();
  return out;
}

}  // namespace gustline
