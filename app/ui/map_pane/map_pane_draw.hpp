#pragma once
// The map area: the basemap tile upkeep, one pane frame per pane (input,
// basemap tiles, radar layer, the hand-off of its map frame to the renderer,
// the overlays and status lines) and the walk of the panes with their rows.
// Each piece takes the record's parts it reads and writes
// (map_pane_parts.hpp) and the frame's pieces as calls; the frame's rows
// hand them in (app/frame/map_area).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <imgui.h>

#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/platform/instant.hpp"
#include "app/pane/pane_paint.hpp"
#include "app/render/map_frame.hpp"
#include "app/ui/map_pane/map_pane_body.hpp"
#include "app/ui/map_pane/map_pane_parts.hpp"
#include "app/ui/map_pane/placefile_symbol.hpp"

namespace gustline {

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
bool update_basemap_tile_state(const MapPaneParts& parts, float pixels_per_point);

// The GOES image time for the active pane's basemap and scan; returns whether
// it changed (the raster tiles were emptied and the renderer must drop its own).
bool update_satellite_tile_time(const MapPaneParts& parts, bool dark_ui);

// The vector basemap's upkeep for this frame, with the style and zoom of the
// active pane's vector basemap (else the first pane's that has one); returns
// the vector-reset flag.
bool update_vector_tile_state(AppMapState& map, bool dark_ui, std::chrono::steady_clock::time_point now);

// Pictures of its layers a pane keeps: one per frame of its loop while it
// plays (at most the renderer's limit), one otherwise.
std::uint8_t loop_pictures(const Pane& pane);

// The map frame of one pane and one UI frame, without the UI: the camera, the
// raster tiles and the radar layer. `pixels_per_point` picks the tile zoom;
// the field layers come from `hooks.grid_layers`.
MapFrame assemble_map_frame(const MapPaneParts& parts, std::size_t index, const PaneRect& rect, BasemapKind basemap,
                            const PaneFrameFlags& flags, float pixels_per_point, const MapPaneHooks& hooks);

// What the pane's warning emphasis draws from: the warnings and saved places,
// the ProbSevere objects while their overlay is on, and the HRRR banner's
// forecast hour, valid time and the zone `time_display` picks for the pane.
WarningEmphasisInput pane_warning_emphasis_input(const MapPaneParts& parts, std::size_t index, const PaneRect& rect);

// The wind layer's frame time: seconds since the previous frame with the Wind
// overlay on, at most kMaxWindFrameSeconds (0 on the first such frame).
inline constexpr double kMaxWindFrameSeconds = 0.15;
void update_wind_clock(AppMapState& map, Instant now);

// One pane into the current ImGui window: its widget, its pan, zoom and
// strokes, and the paint callback carrying its map frame; returns the click
// that passed the pane's gate, for the "map area outcome" row.
// `symbols`: the placefiles' icons and labels, drawn over the map.
std::optional<MapPaneClick> draw_pane_frame(const MapPaneParts& parts, std::size_t index, const PaneRect& rect,
                                            const PaneFrameFlags& flags, std::span<const PlacefileSymbol> symbols,
                                            const MapPaneHooks& hooks);

// The map area over the whole display, panes side by side, with their
// moment rows and outlines; returns the clicks and the moment picked, for
// the "map area outcome" row.
MapPaneOutcome draw_map_area(const MapPaneParts& parts, std::span<const PlacefileSymbol> symbols,
                             const MapPaneHooks& hooks);

// Where the panes' paints change what the window shows when each that
// redraws its layers tells where (a loop's step onto kept pictures): the
// union of those areas, empty when they change no pixel. None when one
// changes everywhere it covers, or none redraws.
std::optional<PaneRect> pane_paints_redraw_area(std::span<const std::unique_ptr<PanePaint>> paints);

// What the panes show while their loops play, when a kept picture shows
// each (a loop's later rounds): the same key for the same pictures; 0 when
// a pane draws its layers or plays no loop.
std::uint64_t pane_paints_picture_key(std::span<const std::unique_ptr<PanePaint>> paints);

// After the window painted (or kept) the frame: each pane whose picture
// changed but whose callback the painter skipped (its area was not painted
// again, its pixels on screen already) is prepared and its picture made the
// one shown, so the renderer knows what the screen shows and holds the
// frame's layers. `display_height` in points, the scales pixels a point.
void settle_unpainted_panes(std::span<const std::unique_ptr<PanePaint>> paints, float display_height,
                            float scale_x, float scale_y);

// The symbols into `list` over a pane, clipped to it.
void paint_placefile_symbols(ImDrawList& list, const Pane& pane, const PaneRect& rect,
                             std::span<const PlacefileSymbol> symbols);

}  // namespace gustline
