#pragma once
// Download requests for the tiles of a region, filed exactly where the map
// pane later reads them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "app/tiles/prefetch.hpp"
#include "app/tiles/tile_range.hpp"

namespace gustline {

// Yields one request per tile that has a raster URL, in the order of the
// list, one at a time so a caller can stop or count without building the
// rest. `folder` is the tile folder / cache key / "default".
class BasemapTileRequests {
 public:
  BasemapTileRequests(BasemapKind kind, std::string mapbox_token, std::string maptiler_key,
                      std::string custom_template, std::vector<TileId> tiles, std::filesystem::path folder);
  std::optional<TileDownloadRequest> next();

 private:
  BasemapKind kind_;
  std::string mapbox_token_, maptiler_key_, custom_template_;
  std::vector<TileId> tiles_;
  std::filesystem::path folder_;
  std::size_t at_ = 0;
};

BasemapTileRequests basemap_tile_requests(BasemapKind kind, std::string mapbox_token,
                                          std::string maptiler_key, std::string custom_template,
                                          std::vector<TileId> tiles, std::filesystem::path folder);

std::vector<TileDownloadRequest> collect_requests(BasemapTileRequests requests);

// How many tiles tiles_covering_bbox would list, without listing them: a
// region too large to pack is refused before its list is built.
std::uint64_t count_tiles_covering_bbox(double lon_a, double lat_a, double lon_b, double lat_b,
                                        std::uint8_t min_zoom, std::uint8_t max_zoom);

// What an offline pack of a view holds, one zoom range per tile set: the
// panel's estimate and the download both count from this one plan.
enum class PackTileSet : std::uint8_t { basemap, vector, satellite, terrain };
struct PackLayer {
  PackTileSet set = PackTileSet::basemap;
  std::uint8_t lo = 0, hi = 0;
  friend bool operator==(const PackLayer&, const PackLayer&) = default;
};
struct PackPlanInput {
  BasemapKind kind = BasemapKind::dark;  // as the pane shows it: "auto" resolved by the theme
  std::uint8_t lo = 0, hi = 0;           // the view's tile zooms
  bool include_vector = false;           // street vectors beside a raster basemap
  bool include_satellite = false;        // the satellite imagery beside any other basemap
  bool hires_dem = false;                // terrain at z12 instead of z10
  std::uint8_t custom_max_zoom = 19;
};
// A vector style packs its vector tiles up to z14; a raster basemap its own
// tiles up to its cap; the Esri reference styles and "none" only the rest.
// Satellite imagery is packed up to z20 beside any basemap but itself.
std::vector<PackLayer> offline_pack_layers(const PackPlanInput& in);
std::uint64_t count_pack_tiles(const std::vector<PackLayer>& layers, double west, double south, double east,
                               double north);

}  // namespace gustline
