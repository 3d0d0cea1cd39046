#pragma once
// The map area's toolkit side: each pane's widget and what the toolkit
// reported for it, the paint callback of its map, the drawing over the panes
// (the moment rows and the outlines), and what the user did on the map this
// frame: the clicks that passed a pane's gate and the moment picked in a row.
// The pane frames that read the record around them (their pan and zoom, map
// frame and overlays) are map_pane_draw's; the outcome waits for the "map
// area outcome" row.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_view.hpp"
#include "app/ui/map_pane/moment_row.hpp"

namespace gustline {

struct PanePaint;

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

// A pane's widget in the current window (an invisible button over `rect`,
// "pane"/`index`) and what the toolkit reported for it this frame: the
// pointer, its buttons, the wheel and Enter. Wheel lines count 50 points.
PaneInput read_pane_input(Instant now, std::size_t index, const PaneRect& rect);

// The paint callback carrying `paint`'s map frame, clipped to its pane: the
// toolkit's OpenGL backend paints the pane's layers there while it draws the
// window's lists. `paint` must outlive the frame's drawing.
void add_pane_paint(PanePaint& paint);

}  // namespace gustline
