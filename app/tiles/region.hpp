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

}  // namespace gustline
