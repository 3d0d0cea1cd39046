#pragma once
// Which storm cells a window may pick from, shared by the storm table and
// the follow badge: the active pane's, while it shows the live radar, and
// only cells with a position.

#include "app/state/app_parts.hpp"
#include "app/alerts/cell_tracking.hpp"

namespace gustline {

struct Pane;

// The cells of the list are the active pane's while it shows the live
// radar (or no scan): an archived scan has none.
bool storm_cells_live_on(const Pane& pane);
// A position that is not a number would take the camera nowhere.
bool storm_cell_finite(const StormCell& cell);
// The active pane, none when the record has no pane there.
const Pane* storm_cells_active_pane(const AppMapState& map);

}  // namespace gustline
