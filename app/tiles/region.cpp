/*
 * Turns a list of map tiles into download requests, and plans which tile sets at which zooms an
 * offline pack holds. Requests come from a cursor that walks its own copy of the list, either one
 * by one or drained into a vector. The plan is a list of zoom ranges, and the tile count is summed
 * from that same list.
 */
#include "app/tiles/region.hpp"

#include <algorithm>

#include "app/tiles/cache.hpp"

namespace gustline {

BasemapTileRequests::BasemapTileRequests(BasemapKind kind, std::string mapbox_token, std::string maptiler_key,
                                         std::string custom_template, std::vector<TileId> tiles,
                                         std::filesystem::path folder)
    : kind_(kind),
      mapbox_token_(std::move(mapbox_token)),
      maptiler_key_(std::move(maptiler_key)),
      custom_template_(std::move(custom_template)),
      tiles_(std::move(tiles)),
      folder_(std::move(folder)) {}

std::optional<TileDownloadRequest> BasemapTileRequests::next() {
  // The position moves on before the URL is looked up, so a tile without one is passed over once
  // and never tried again. After the last tile further calls keep returning nothing.
  while (at_ < tiles_.size()) {
    const TileId t = tiles_[at_++];
    auto url = tile_url_for(kind_, t.z, t.x, t.y, false, mapbox_token_, maptiler_key_, custom_template_);
    if (!url) continue;
    return TileDownloadRequest{std::move(*url), tile_cache_file(folder_, t.z, t.x, t.y)};
  }
  return std::nullopt;
}

BasemapTileRequests basemap_tile_requests(BasemapKind kind, std::string mapbox_token,
                                          std::string maptiler_key, std::string custom_template,
                                          std::vector<TileId> tiles, std::filesystem::path folder) {
  return BasemapTileRequests(kind, std::move(mapbox_token), std::move(maptiler_key),
                             std::move(custom_template), std::move(tiles), std::move(folder));
}

// Drains from the cursor's current position; a caller that passes a copy keeps its own position.
std::vector<TileDownloadRequest> collect_requests(BasemapTileRequests requests) {
  std::vector<TileDownloadRequest> out;
  while (auto r = requests.next()) out.push_back(std::move(*r));
  return out;
}

std::vector<PackLayer> offline_pack_layers(const PackPlanInput& in) {
  using B = BasemapKind;
  const B kind = in.kind;
  const std::uint8_t z14 = std::min<std::uint8_t>(in.hi, 14), z20 = std::min<std::uint8_t>(in.hi, 20);
  // "auto" is dark or light by the theme, a vector style either way.
  const bool vector_style = kind == B::dark || kind == B::light || kind == B::automatic;
  const bool no_raster = kind == B::none || kind == B::esri_dark_gray || kind == B::esri_light_gray ||
                         kind == B::esri_natgeo || kind == B::esri_ocean;
  std::vector<PackLayer> out;
  // An empty range, lo above hi, adds no layer, so the callers below need not check their caps.
  const auto add = [&](PackTileSet set, std::uint8_t lo, std::uint8_t hi) {
    if (hi >= lo) out.push_back({set, lo, hi});
  };
  if (vector_style) {
    add(PackTileSet::vector, in.lo, z14);
  } else if (!no_raster) {
    add(PackTileSet::basemap, in.lo, std::min(in.hi, basemap_max_zoom(kind, in.custom_max_zoom)));
    // Lowering lo to z14 keeps the range from being empty: a view at 15 to 17 still packs vector
    // tiles at 14.
    if (in.include_vector) add(PackTileSet::vector, std::min(in.lo, z14), z14);
  }
  if (in.include_satellite && kind != B::hybrid_satellite)
    add(PackTileSet::satellite, std::min(in.lo, z20),
        std::min(z20, basemap_max_zoom(B::hybrid_satellite, in.custom_max_zoom)));
  // Terrain is one fixed zoom whatever the view's range, so it is in every plan.
  const std::uint8_t terrain = in.hires_dem ? 12 : 10;
  add(PackTileSet::terrain, terrain, terrain);
  return out;
}

std::uint64_t count_pack_tiles(const std::vector<PackLayer>& layers, double west, double south, double east,
                               double north) {
  std::uint64_t n = 0;
  for (const PackLayer& l : layers) n += count_tiles_covering_bbox(west, south, east, north, l.lo, l.hi);
  return n;
}

}  // namespace gustline
