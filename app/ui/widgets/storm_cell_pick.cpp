/*
 * Small tests that decide whether a pane's storm cells may be picked and whether a cell has a
 * usable position.
 */
#include "app/ui/widgets/storm_cell_pick.hpp"

#include <cmath>

#include "app/state/app_map.hpp"

namespace gustline {

bool storm_cells_live_on(const Pane& pane) { return pane.live || !pane.scan; }

bool storm_cell_finite(const StormCell& c) { return std::isfinite(c.lon) && std::isfinite(c.lat); }

const Pane* storm_cells_active_pane(const AppMapState& app) {
  // With no panes, index 0 already fails this test and gives null.
  return app.active_pane < app.panes.size() ? &app.panes[app.active_pane] : nullptr;
}

}  // namespace gustline
