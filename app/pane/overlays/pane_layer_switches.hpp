#pragma once
// The overlay switches in the order of the map pane's layer list
// (pane_layer_list.inc): each line's switches as the list draws them, and the
// switches that have a panel row but no layer where the list names them.
// The panel lays its overlay rows out in this order; what draws them is the
// map pane's and is not needed to read it.

#include <span>

#include "app/settings/enums.hpp"

namespace gustline {

// Each switch once, at its first line.
std::span<const OverlayKind> pane_row_switches();

}  // namespace gustline
