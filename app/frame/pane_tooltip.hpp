#pragma once
// The pane's tooltip. The pane is one toolkit item and its symbols are
// painted, so each layer decides the hover itself and asks for the tooltip
// only while the pointer is on one of its items; the tooltip then shows in
// that frame without the toolkit's own hover delay.

#include <string_view>
#include <vector>

#include "app/pane/shape_list.hpp"

namespace gustline {

// One tooltip line block holding `text` as it stands (feed texts are never
// read as a format); "\n" breaks lines. Two calls in a frame stack in order.
void show_pane_tooltip(std::string_view text);

// The tooltip of every hover box under the pointer, in list order; nothing
// when the pane is not hovered.
void show_pane_hover_tooltips(const std::vector<HoverText>& boxes, bool pane_hovered, float pointer_x,
                              float pointer_y);

}  // namespace gustline
