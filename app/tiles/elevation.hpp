#pragma once
// Ground heights from terrain tiles in the "terrarium" encoding (height in
// the colour channels of 256 x 256 Web-Mercator PNG tiles): the process-wide
// terrain zoom, where a tile is fetched and cached, its decoding, a small
// process-wide cache of decoded tiles and the bilinear height at a point.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

inline constexpr std::uint32_t kTerrainTileEdge = 256;
inline constexpr std::size_t kTerrainCacheTiles = 64;

// 256 rows of 256 heights in metres, row 0 at the north edge.
using TerrainHeights = std::vector<float>;

// Zoom = 10 + 2 x level; a change empties the decoded-tile cache.
void set_terrain_detail(std::uint8_t level);
std::uint8_t terrain_zoom();

// "https://name" of the terrain tile set, for tests that send it to a loopback server.
std::string_view terrain_tile_host();

// base / "terrarium" / "default" / z / x / y, at the current terrain zoom.
std::filesystem::path terrain_tile_path(const std::filesystem::path& tile_folder, std::uint32_t x,
                                        std::uint32_t y);
std::string terrain_tile_url(std::uint32_t x, std::uint32_t y);

// A terrarium tile's heights: (R x 256 + G) + B / 256 - 32768 per pixel.
// Anything but a 256 x 256 image is refused.
base::Result<TerrainHeights> decode_terrain_tile(std::string_view bytes);

struct TerrainSpot {
  std::uint32_t x = 0, y = 0;  // tile at the terrain zoom
  double px = 0, py = 0;       // inside it, 0..255
};

// The tile and pixel of a point at zoom `z`; none beyond ±85.05° or off the map.
std::optional<TerrainSpot> terrain_spot(double lat, double lon, std::uint8_t z);

// Bilinear inside the tile, never blending into its neighbours.
float sample_terrain(const TerrainHeights& heights, double px, double py);

// The ground height at a point, or none where no tile gives one. Blocks on a
// download when the tile is neither in the cache nor on disk; a tile that
// cannot be had is remembered as such until it leaves the cache.
std::optional<float> terrain_elevation_at(const base::HttpClient& client, double lat, double lon);

// Empties the decoded-tile cache (tests, and a change of zoom).
void clear_terrain_cache();

}  // namespace gustline
