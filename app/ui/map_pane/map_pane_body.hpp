#pragma once
// The map area's own drawing over its panes (the moment rows and the
// outlines) and what the user did on the map this frame: the clicks that
// passed a pane's gate and the moment picked in a row. The panes' maps and
// their pan and zoom are the frame's (app/ui/map_pane/map_pane_draw); the outcome waits
// for the "map area outcome" row.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/ui/map_pane/map_pane_view.hpp"
#include "app/ui/map_pane/moment_row.hpp"

namespace gustline {

// A click on pane `pane` (laid out at `rect`) at `at`, in screen points.
struct MapPaneClick {
  std::size_t pane = 0;
  PaneRect rect;
  ScreenPoint at;
};

struct MapPaneOutcome {
  std::vector<MapPaneClick> clicks;  // in pane order
  std::optional<MomentRowOutcome> moment;
};

// The rows and outlines of `view` into the current window; returns the
// moment picked (the last pane's row when two were clicked).
std::optional<MomentRowOutcome> draw_map_pane_rows(const MapPaneView& view);

}  // namespace gustline
