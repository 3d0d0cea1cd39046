/*
 * Builds the basemap under a headless image, as raster tiles or vector tiles, and hands it to the
 * map frame. The environment variable or a given key is turned into a kind, and the kind picks the
 * branch. Each branch fills its own pair of lists, the tiles that cover the view and the data that
 * arrived. Comparing the two sizes gives the corner note, so a failed download ends in a note
 * instead of an error. The caller then moves the lists into the frame.
 */
#include "app/headless/basemap.hpp"

#include <algorithm>
#include <cstdlib>

#include "app/headless/corner_note.hpp"
#include "app/headless/frame.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/vector_basemap.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tiles/tile_range.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_style.hpp"
#include "base/utf8.hpp"

namespace gustline {

// Replaces the frame's five basemap fields. The corner note is not among them, so the caller has
// to take it from `basemap` itself.
void move_basemap_into(HeadlessBasemap&& basemap, MapFrame& frame) {
  frame.tile_source = basemap.tile_source;
  frame.tile_uploads = std::move(basemap.tile_uploads);
  frame.visible_tiles = std::move(basemap.visible_tiles);
  frame.vector_uploads = std::move(basemap.vector_uploads);
  frame.vector_draw_list = std::move(basemap.vector_draw_list);
}

// The list names the exceptions: a kind added to the enum counts as raster until it is listed
// here, and would then be fetched as raster tiles.
bool is_raster_basemap(BasemapKind kind) {
  switch (kind) {
    case BasemapKind::dark:
    case BasemapKind::light:
    case BasemapKind::none:
    case BasemapKind::liberty:
    case BasemapKind::bright:
    case BasemapKind::positron:
    case BasemapKind::midnight:
    case BasemapKind::automatic:
      return false;
    default:
      return true;
  }
}

// With 5 wanted, 0 arrived gives the unavailable note, 3 the incomplete one and 5 an empty view.
// Nothing wanted counts as complete. The result refers to one of the note constants and not to
// `why`, so callers may pass a temporary string.
std::string_view basemap_shortfall(std::size_t arrived, std::size_t wanted, std::string_view why) {
  if (arrived >= wanted) return {};
  const std::string_view note = arrived == 0 ? kBasemapUnavailableNote : kBasemapIncompleteNote;
  progress("{}: {}", note, why);
  return note;
}

HeadlessBasemap fetch_raster_basemap(BasemapKind kind, const HeadlessView& view, std::uint32_t edge,
                                     std::string_view mapbox_key, std::string_view maptiler_key,
                                     std::optional<base::HttpDeadline> deadline) {
  HeadlessBasemap out;
  out.tile_source = basemap_source_index(kind);
  // No custom template is passed on this path, so its maximum is the default 19.
  const auto px = static_cast<float>(edge);
  // The covering is recorded in full before any fetch, because its size is the wanted count that
  // the arrivals are later measured against.
  const auto covering = visible_basemap_tiles(kind, 19, view.x, view.y, view.zoom, px, px, 0.0);
  for (const VisibleTile& t : covering)
    out.visible_tiles.push_back(TileQuad{t.min_x, t.min_y, t.max_x, t.max_y, t.z, t.x, t.y});
  // A deadline can lengthen the client's time-out but not shorten it; when its limit is the
  // smaller of the two, the deadline itself ends the fetches.
  base::HttpClientOptions options = tile_http_client_options();
  // The deadline bounds the whole basemap; no single tile's time-out cuts it shorter.
  if (deadline) options.timeout = std::max(options.timeout, deadline->limit);
  options.deadline = deadline;
  const base::HttpClient client(std::move(options));
  // The key takes its numbers as source, x, z, y, while the quad above ends in z, x, y. Keep the
  // two orders apart when editing.
  for (DecodedTile& t : fetch_raster_tiles(kind, covering, mapbox_key, maptiler_key, client))
    out.tile_uploads.push_back(
        TileUpload{TileKey{t.source, t.x, t.z, t.y}, RgbaImage{std::move(t.pixels), t.width, t.height}});
  return out;
}

namespace {

// Kinds without a vector style of their own (none, auto) draw the dark one,
// the theme a command image has when nothing asks otherwise.
HeadlessBasemap fetch_command_vector_basemap(BasemapKind kind, const HeadlessView& view) {
  const base::HttpClient client(tile_http_client_options());
  auto vector = fetch_headless_vector_basemap(client, vector_style_for(kind).value_or(VectorStyle::Dark), view,
                                              headless_image_size());
  HeadlessBasemap out;
  if (!vector) {
    // How many tiles were wanted is unknown here, so 0 of 1 is passed to get the unavailable note.
    out.note = basemap_shortfall(0, 1, vector.error());
    return out;
  }
  report("basemap: {} vector tiles", vector->uploads.size());
  out.note = basemap_shortfall(vector->uploads.size(), vector->draw_list.size(),
                               fmt::format("{} of {} vector tiles arrived", vector->uploads.size(),
                                           vector->draw_list.size()));
  // Moved last, since the report and the note above read the sizes of both lists.
  out.vector_uploads = std::move(vector->uploads);
  out.vector_draw_list = std::move(vector->draw_list);
  return out;
}

}  // namespace

HeadlessBasemap render_headless_basemap(const HeadlessView& view, std::optional<std::string_view> key) {
  const BasemapKind kind = key ? basemap_kind_from_key(*key) : BasemapKind::none;
  // Settings are loaded after this branch because the vector path needs neither of the map keys.
  if (!is_raster_basemap(kind)) return fetch_command_vector_basemap(kind, view);
  const Settings settings = load_settings();
  HeadlessBasemap out =
      fetch_raster_basemap(kind, view, headless_image_size(), settings.mapbox_key, settings.maptiler_key);
  report("basemap {}: {} raster tiles", basemap_label(kind), out.tile_uploads.size());
  out.note = basemap_shortfall(out.tile_uploads.size(), out.visible_tiles.size(),
                               fmt::format("{} of {} {} tiles arrived", out.tile_uploads.size(),
                                           out.visible_tiles.size(), basemap_label(kind)));
  return out;
}

HeadlessBasemap render_headless_basemap(const HeadlessView& view) {
  const char* env = std::getenv("GUSTLINE_BASEMAP");
  std::optional<std::string_view> key;
  // A value that is not valid UTF-8 is treated like an unset variable and leads to the vector
  // branch. An empty value is still passed on as a key.
  if (env && base::is_valid_utf8(env)) key = env;
  return render_headless_basemap(view, key);
}

}  // namespace gustline
