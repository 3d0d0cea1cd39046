#pragma once
// The pane's tooltip. The pane is one toolkit item and its symbols are
// painted, so each layer decides the hover itself and asks for the tooltip
// only while the pointer is on one of its items; the tooltip then shows in
// that frame without the toolkit's own hover delay.

#include <span>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"

namespace gustline {

// One tooltip line block holding `text` as it stands (feed texts are never
// read as a format); "\n" breaks lines. Two calls in a frame stack in order.
void show_pane_tooltip(std::string_view text);

// The pane's readout under the pointer: a box sized to this frame's text (a
// toolkit tooltip keeps the last frame's size for a frame), standing where
// `place_pane_readout` puts it, clear of the colour bar and the controls.
void show_pane_readout(std::string_view text, const PaneRect& pane, ScreenPoint pointer,
                       std::span<const PaneRect> controls);

// The tooltip of every hover box under the pointer, in list order; nothing
// when the pane is not hovered.
void show_pane_hover_tooltips(const std::vector<HoverText>& boxes, bool pane_hovered, float pointer_x,
                              float pointer_y);

}  // namespace gustline
