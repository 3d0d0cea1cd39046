#pragma once
// Where the column of icon buttons at the top right of the map stands, which
// the drawer, the basemap popup and the notices keep clear of.

#include "app/pane/overlays/legend.hpp"

namespace gustline {

// The column's buttons (44 points square) stand left of the colour bar and
// its tick labels along the pane's right edge, never over them.
inline constexpr float kDrawerStripButton = 44;
inline constexpr float kDrawerStripRightInset = kLegendClearance + 2;

}  // namespace gustline
