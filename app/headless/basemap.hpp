#pragma once
// The basemap under a command image: raster tiles of the kind GUSTLINE_BASEMAP
// names, or the vector basemap otherwise. Best effort: tiles that cannot be
// had are left out and nothing here fails the job.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/headless/view.hpp"
#include "app/render/map_frame.hpp"
#include "app/tiles/basemap.hpp"
#include "base/http.hpp"

namespace gustline {

// The basemap in the field names of the frame; move it in with move_basemap_into.
struct HeadlessBasemap {
  std::uint8_t tile_source = 0;          // source number of the raster kind; 0 on the vector branch
  std::vector<TileUpload> tile_uploads;  // decoded raster tiles, in visible order, failures left out
  std::vector<TileQuad> visible_tiles;   // every raster tile covering the image
  std::vector<VectorTileUpload> vector_uploads;
  std::vector<VectorTileKey> vector_draw_list;  // every vector tile covering the image
  // The picture's corner note when tiles are missing; empty when all arrived.
  std::string_view note;
};

// The corner note for a basemap of which `arrived` of `wanted` parts came
// (empty when all did), with a line on standard error saying `why`.
std::string_view basemap_shortfall(std::size_t arrived, std::size_t wanted, std::string_view why);

void move_basemap_into(HeadlessBasemap&& basemap, MapFrame& frame);

// Kinds drawn from raster tiles: all but dark, light, none, liberty, bright,
// positron, midnight and auto.
bool is_raster_basemap(BasemapKind kind);

// The raster tiles of `kind` covering a square image of `edge` pixels of the
// view, fetched one after another with the settings' Mapbox and MapTiler keys.
// With a deadline, no fetch runs past it (what has not come by then is left out).
HeadlessBasemap fetch_raster_basemap(BasemapKind kind, const HeadlessView& view, std::uint32_t edge,
                                     std::string_view mapbox_key, std::string_view maptiler_key,
                                     std::optional<base::HttpDeadline> deadline = std::nullopt);

// The command basemap for the view at headless_image_size(): prints
// "basemap {label}: {n} raster tiles" on the raster branch, and
// "basemap: {n} vector tiles" on the vector branch once the tile set's
// template resolves (without one the basemap is empty and nothing is printed).
HeadlessBasemap render_headless_basemap(const HeadlessView& view);
// The same with the basemap key given (none: the vector branch).
HeadlessBasemap render_headless_basemap(const HeadlessView& view, std::optional<std::string_view> key);

}  // namespace gustline
