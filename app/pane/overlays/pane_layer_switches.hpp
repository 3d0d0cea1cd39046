#pragma once
// The overlay switches in the order of the map pane's layer list
// (pane_layer_list.inc): each line's switches as the list draws them, and the
// switches that have a panel row but no layer where the list names them.
// The panel lays its overlay rows out in this order and a click on the map
// asks the marks of the later lines (drawn on top) first; what draws them
// is the map pane's and is not needed to read it.

#include <span>
#include <vector>

#include "app/settings/enums.hpp"

namespace gustline {

// The list's lines in its order, each with the switches it names (none for
// a layer drawn whatever the switches).
std::span<const std::vector<OverlayKind>> pane_list_lines();

// Each switch once, at its first line.
std::span<const OverlayKind> pane_row_switches();

}  // namespace gustline
