#pragma once
// Where the vector basemap's tiles come from: the URL template found in the
// tile set's TileJSON (kept for 12 hours in "tilejson.txt"), and the batch
// fetch of the renders without a window, which downloads and decodes a list
// of tiles one after another.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/tiles/tile_range.hpp"
#include "app/tiles/vector_tile.hpp"
#include "base/result.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

// "https://name" of the vector tile set, for tests that send it to a loopback server.
std::string_view vector_tile_host();

inline constexpr std::string_view kTemplateCacheFile = "tilejson.txt";

// The template of the tile set, from `cache_folder`/tilejson.txt while it is
// younger than 12 hours, else from the TileJSON document (then written back).
// None when neither gives one; every failure is silent.
std::optional<std::string> resolve_vector_tile_template(
    const base::HttpClient& client, const std::optional<std::filesystem::path>& cache_folder);
// The same, a failure saying what the tile index's host did ("… answered
// HTTP 503", "… is no tile index" for an error page served as 200).
base::Result<std::string> fetch_vector_tile_template(
    const base::HttpClient& client, const std::optional<std::filesystem::path>& cache_folder);

// Whether a body reads as a vector tile (plain or gzip): its fields of the
// schema's types, each feature's tags in range and its geometry a whole
// command stream whose points lie within a tile's width of the tile. An error
// page served with status 200 must not be kept as one, nor a cached file
// damaged on disk be drawn.
base::Status check_vector_tile_body(std::string_view body);

struct VectorTileGeometry {
  TileId tile;
  std::vector<VectorVertex> vertices;
  std::vector<std::uint32_t> indices;
};

struct VectorTileBatch {
  std::vector<VectorTileGeometry> geometries;  // in request order, failures left out
  std::vector<VectorLabel> labels;             // tile after tile
};

// One tile at a time, without the disk cache; a failed download is logged
// and skipped.
VectorTileBatch fetch_vector_tiles(const base::HttpClient& client, std::string_view tmpl,
                                   std::span<const VisibleTile> tiles, VectorStyle style,
                                   double display_zoom);

}  // namespace gustline
