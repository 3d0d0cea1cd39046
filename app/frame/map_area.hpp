#pragma once
// The map area's rows with the record: the map pane's pieces
// (app/ui/map_pane) take the record's parts and, as calls, the frame's own
// pieces (the radar overlays with their alerts, the grids' freshness and
// hand-off, what floats over the panes, the windows a tool opens, the cards
// a click opens); the mini loop's pane is drawn and clicked here, under the
// loop's camera and frame.

#include <cstddef>
#include <optional>
#include <span>

#include "app/actions/action_host.hpp"
#include "app/ui/map_pane/map_pane_apply.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"

namespace gustline {

struct App;

// The frame's pieces of a pane frame, and the windows the map tools open.
MapPaneHooks map_pane_hooks(App& app);
MapClickStarts map_click_starts(App& app);

// The map frame of one pane as the map area assembles it (see the unit's).
MapFrame assemble_map_frame(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point);

// The "map area" row: the map area over the whole display, panes side by
// side, with their moment rows and outlines; returns the clicks and the
// moment picked, for the "map area outcome" row.
MapPaneOutcome draw_map_area(App& app, std::span<const PlacefileSymbol> symbols = {});

// The "map area outcome" row: the unit's own apply (the moment pick), then
// the clicks, through the frame's one action host.
void apply_map_area_outcome(App& app, const MapPaneOutcome& outcome, ActionHost& host);

// A click's search and tool with the record's windows (see the unit's).
MapClickResult handle_map_click(App& app, std::size_t index, const PaneRect& rect, ScreenPoint click,
                                const MapClickLayers& layers);
inline MapClick handle_map_click(App& app, std::size_t index, const PaneRect& rect, ScreenPoint click) {
  return handle_map_click(app, index, rect, click, MapClickLayers{}).kind;
}
void apply_interrogate_pick(App& app, InterrogatePick pick, ScreenPoint click);

// The mini loop's pane `index` in `r`: under the loop's own camera with the
// scan of its own frame, in a renderer view of its own (the pane's camera,
// scan and error in the main window stay as they were). The pane's input is
// the map's own, as in the map area.
// What the user clicked in it waits for `apply_mini_loop_pane_click`.
std::optional<MapPaneClick> draw_mini_loop_pane(App& app, std::size_t index, const PaneRect& r);
// A click in the mini loop's pane, handled under the loop's camera and frame
// as it was drawn, at the mini loop's Apply row.
void apply_mini_loop_pane_click(App& app, const MapPaneClick& click, ActionHost& host);

}  // namespace gustline
