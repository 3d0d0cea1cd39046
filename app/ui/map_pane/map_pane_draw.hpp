#pragma once
// The map area: the basemap tile upkeep, one pane frame per pane (input,
// basemap tiles, radar layer, the hand-off of its map frame to the renderer),
// and the mini loop's own view of the active pane.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <imgui.h>

#include "app/actions/action_host.hpp"
#include "app/frame/placefile_items.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/map_pane/map_pane_body.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"

namespace gustline {

struct App;

struct PaneFrameFlags {
  bool raster_reset = false;
  bool vector_reset = false;
  bool first_pane = false;
  bool last_pane = false;
  // The renderer's view and the radar layer's build slot when they are not
  // the pane's own (the mini loop's, which shows a scan of its own).
  std::optional<std::int32_t> view{};
};


// The tile sets built for other keys, another custom template or another
// pixel density are emptied; returns the raster-reset flag of this frame
// (set only when the density changed).
bool update_basemap_tile_state(App& app, float pixels_per_point);

// The GOES image time for the active pane's basemap and scan; returns whether
// it changed (the raster tiles were emptied and the renderer must drop its own).
bool update_satellite_tile_time(App& app, bool dark_ui);

// The vector basemap's upkeep for this frame, with the style and zoom of the
// active pane's vector basemap (else the first pane's that has one); returns
// the vector-reset flag.
bool update_vector_tile_state(App& app, bool dark_ui, std::chrono::steady_clock::time_point now);

// Pictures of its layers a pane keeps: one per frame of its loop while it
// plays (at most the renderer's limit), one otherwise.
std::uint8_t loop_pictures(const Pane& pane);

// The map frame of one pane and one UI frame, without the UI: the camera, the
// raster tiles and the radar layer. `pixels_per_point` picks the tile zoom.
MapFrame assemble_map_frame(App& app, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point);

// What the pane's warning emphasis draws from: the warnings and saved places,
// the ProbSevere objects while their overlay is on, and the HRRR banner's
// forecast hour, valid time and the zone `time_display` picks for the pane.
WarningEmphasisInput pane_warning_emphasis_input(const App& app, std::size_t index, const PaneRect& rect);

// The wind layer's frame time: seconds since the previous frame with the Wind
// overlay on, at most kMaxWindFrameSeconds (0 on the first such frame).
inline constexpr double kMaxWindFrameSeconds = 0.15;
void update_wind_clock(App& app, Instant now);

// One pane into the current ImGui window: its widget, its pan, zoom and
// strokes, and the paint callback carrying its map frame; returns the click
// that passed the pane's gate, for apply_map_pane_clicks.
// `symbols`: the placefiles' icons and labels, drawn over the map.
std::optional<MapPaneClick> draw_pane_frame(App& app, std::size_t index, const PaneRect& rect,
                                            const PaneFrameFlags& flags,
                                            std::span<const PlacefileSymbol> symbols = {});

// What the map's clicks do: the click search of each pane, then the cards,
// links and tools it reached.
void apply_map_pane_clicks(App& app, std::span<const MapPaneClick> clicks, ActionHost& host);

// The "map area outcome" row: the unit's own apply (the moment pick), then
// the clicks.
void apply_map_area_outcome(App& app, const MapPaneOutcome& outcome, ActionHost& host);

// The "map area" row: the map area over the whole display, panes side by
// side, with their moment rows and outlines; returns the clicks and the
// moment picked, for the "map area outcome" row.
MapPaneOutcome draw_map_area(App& app, std::span<const PlacefileSymbol> symbols = {});

// The symbols into `list` over a pane, clipped to it.
void paint_placefile_symbols(ImDrawList& list, const Pane& pane, const PaneRect& rect,
                             std::span<const PlacefileSymbol> symbols);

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
