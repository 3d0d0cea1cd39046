#pragma once
// Popovers: windows that answer a click on the map open next to the pointer,
// rise 12 points into place over 0.15 s, stay where they opened while their
// owner keeps calling every frame, and never leave the work area between the
// top bar and the time scrubber. Placement and rise are plain functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/widgets/tool_window.hpp"

namespace gustline {

// The area a popover stays inside, from the content rectangle: at least
// 200 x 200 points however small the window.
UiRect popover_work_area(const UiRect& content);

// Rise-in offset (points below `pos`) at `now`, and whether it still moves.
struct PopoverRise {
  float drop = 0;
  bool moving = false;
};
PopoverRise popover_rise(double now, double opened_at, bool animations_off);

// The stack steps of one call: forget what was not asked for last frame,
// place a newcomer at `open_at` when given, else at the pointer plus
// (14, 14) (the area's centre without a pointer). The entry for `key`
// afterwards.
const PopoverEntry& popover_request(PopoverState& state, std::uint64_t frame_nr, double now,
                                    std::string_view key, std::optional<ImVec2> pointer, const UiRect& area,
                                    std::optional<ImVec2> open_at = std::nullopt);

// One popover's call: `window` fixed at its place and confined to the work area.
ToolWindow show_popover(PopoverState& state, std::string_view key, ToolWindow window,
                        std::optional<ImVec2> open_at = std::nullopt);
// After show_popover: whether Escape closed the popover under `key`, the
// newest one (the request is taken).
bool popover_escaped(PopoverState& state, std::string_view key);

// What the storm-cell popover answered: open in bit 0, follow clicked in
// bit 8, 3D clicked in bit 16.
struct StormCellPopoverResult {
  bool open = true;
  bool follow_clicked = false;
  bool volume_clicked = false;
  std::uint32_t word() const {
    return (open ? 1u : 0u) | (follow_clicked ? 1u << 8 : 0u) | (volume_clicked ? 1u << 16 : 0u);
  }
};
// The title of the storm-cell popover for `cell_id`.
std::string storm_cell_popover_title(std::string_view cell_id);

// The storm cell's content: given whether the map follows the cell, it sets
// the two click flags.
using StormCellContent = std::function<void(bool following, bool& follow_clicked, bool& volume_clicked)>;
inline constexpr float kStormCellPopoverWidth = 380, kStormCellPopoverHeight = 460;
// The storm-cell popover (key "cell", 380 x 460, a close button), opening at
// `open_at` when given; the caller stops calling once `open` comes back
// false and acts on the clicks.
StormCellPopoverResult show_storm_cell_popover(std::string_view cell_id, const StormCellContent& content,
                                               bool following, PopoverState& state,
                                               std::optional<ImVec2> open_at = std::nullopt);

}  // namespace gustline
