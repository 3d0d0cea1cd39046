/*
 * Turns a latitude and longitude into a ground height by finding the tile and pixel under the
 * point, then blending the four nearest heights. A lookup tries the decoded-tile cache first; on a
 * miss it fetches and decodes the tile, and puts the outcome in the cache even when there are no
 * heights. The zoom and that cache are shared by the whole process, and cache keys carry no zoom,
 * so a change of zoom has to empty the cache.
 */
#include "app/tiles/elevation.hpp"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

#include <fmt/core.h>

#include "app/image/image.hpp"
#include "app/platform/folders.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/lru_map.hpp"
#include "base/numeric.hpp"

namespace gustline {
namespace {

constexpr double kTerrainLatLimit = 85.05;

std::atomic<std::uint8_t> g_terrain_zoom{10};

// Column and row at the terrain zoom in one key.
using TileAddress = std::uint64_t;

// An entry without heights: the tile cannot be had (until it is evicted).
using CachedTile = std::shared_ptr<const TerrainHeights>;

// The mutex covers lookups too, since LruMap::get reorders the entries.
struct TerrainTileCache {
  std::mutex mutex;
  LruMap<TileAddress, CachedTile> tiles{kTerrainCacheTiles};
};

TerrainTileCache& terrain_cache() {
  static TerrainTileCache cache;
  return cache;
}

}  // namespace

void set_terrain_detail(std::uint8_t level) {
  const auto zoom = static_cast<std::uint8_t>(level * 2 + 10);
  // The new zoom is set before the cache is emptied. A lookup still running at the old zoom thus
  // either stores its tile before the clearing, which removes it, or sees the new zoom and stores
  // nothing.
  if (g_terrain_zoom.exchange(zoom) == zoom) return;
  clear_terrain_cache();
}

std::uint8_t terrain_zoom() {
  return g_terrain_zoom.load();
}

void clear_terrain_cache() {
  auto& cache = terrain_cache();
  std::lock_guard lock(cache.mutex);
  while (cache.tiles.pop_least_recent()) {
  }
}

std::string_view terrain_tile_host() {
  return "https://s3.amazonaws.com";
}

// The zoom is read at the call, so x and y must come from a spot at the current zoom.
std::filesystem::path terrain_tile_path(const std::filesystem::path& tile_folder, std::uint32_t x,
                                        std::uint32_t y) {
  return tile_cache_file(tile_folder / "terrarium" / "default", terrain_zoom(), x, y);
}

std::string terrain_tile_url(std::uint32_t x, std::uint32_t y) {
  return fmt::format("{}/elevation-tiles-prod/terrarium/{}/{}/{}.png", terrain_tile_host(), terrain_zoom(), x,
                     y);
}

base::Result<TerrainHeights> decode_terrain_tile(std::string_view bytes) {
  auto image = decode_image(bytes);
  if (!image) return base::fail(std::move(image.error()));
  // Sampling indexes the heights without a bounds check and relies on this size.
  if (image->width != kTerrainTileEdge || image->height != kTerrainTileEdge)
    return base::fail(fmt::format("terrain tile is {} x {}, not 256 x 256", image->width, image->height));
  TerrainHeights h(std::size_t{kTerrainTileEdge} * kTerrainTileEdge);
  for (std::size_t i = 0; i < h.size(); ++i) {
    const std::uint8_t* p = &image->pixels[i * 4];
    // For example, (131, 232, 128) gives 33536 + 232 + 0.5 - 32768 = 1000.5 m. The sum needs at
    // most 24 significant bits, so a float holds it exactly.
    h[i] = (static_cast<float>(p[0]) * 256.0f + static_cast<float>(p[1])) +
           static_cast<float>(p[2]) / 256.0f - 32768.0f;
  }
  return h;
}

std::optional<TerrainSpot> terrain_spot(double lat, double lon, std::uint8_t z) {
  // Written as a negated range so that a NaN latitude is refused as well.
  if (!(lat >= -kTerrainLatLimit && lat <= kTerrainLatLimit) || !std::isfinite(lon)) return std::nullopt;
  const double n = std::exp2(static_cast<double>(z));
  const double xn = (lon + 180.0) / 360.0;
  const double yn = (1.0 - std::asinh(std::tan(lat * base::kRadPerDeg)) / std::numbers::pi) / 2.0;
  const double fx = xn * n, fy = yn * n;
  if (!std::isfinite(fx) || !std::isfinite(fy) || fy < 0 || fy >= n) return std::nullopt;
  const double cx = std::floor(fx), cy = std::floor(fy);
  const auto count = static_cast<std::int64_t>(n);
  // Longitudes wrap round the globe. At zoom 10, longitude -190 gives fx of about -28.44 and
  // column -29; the remainder keeps the sign, so adding 1024 gives 995, the column of longitude
  // 170.
  std::int64_t col = base::sat_cast<std::int64_t>(cx) % count;
  if (col < 0) col += count;
  TerrainSpot s;
  s.x = static_cast<std::uint32_t>(col);
  s.y = base::sat_cast<std::uint32_t>(cy);
  // A fraction near 1 would give up to just under 256; the clamp keeps the pixel on the last
  // column.
  s.px = std::clamp((fx - cx) * 256.0, 0.0, 255.0);
  s.py = std::clamp((fy - cy) * 256.0, 0.0, 255.0);
  return s;
}

float sample_terrain(const TerrainHeights& h, double px, double py) {
  const auto x0 = static_cast<std::uint32_t>(std::floor(px)), y0 = static_cast<std::uint32_t>(std::floor(py));
  // On the last column or row the neighbour is the pixel itself, so no read leaves the tile.
  const std::uint32_t x1 = std::min(x0 + 1, kTerrainTileEdge - 1),
                      y1 = std::min(y0 + 1, kTerrainTileEdge - 1);
  const auto fx = static_cast<float>(px - x0), fy = static_cast<float>(py - y0);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return h[std::size_t{y} * kTerrainTileEdge + x]; };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) +
         fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
}

std::optional<float> terrain_elevation_at(const base::HttpClient& client, double lat, double lon) {
  const std::uint8_t zoom = terrain_zoom();
  const auto spot = terrain_spot(lat, lon, zoom);
  if (!spot) return std::nullopt;
  auto& cache = terrain_cache();
  // Column in the high 32 bits, row in the low 32.
  const TileAddress address = std::uint64_t{spot->x} << 32 | spot->y;
  {
    std::lock_guard lock(cache.mutex);
    if (const CachedTile* hit = cache.tiles.get(address)) {
      if (!*hit) return std::nullopt;
      // Sampled under the lock, because another thread's put could evict the entry that `hit`
      // points to.
      return sample_terrain(**hit, spot->px, spot->py);
    }
  }
  // Neither the download nor the decode holds the lock.
  std::optional<std::filesystem::path> file;
  if (auto root = app_dir("cache")) file = terrain_tile_path(*root / "tiles", spot->x, spot->y);
  // Stays null if the fetch or the decode fails. Threads that miss the same tile at once may each
  // fetch it; the last put wins.
  CachedTile heights;
  if (auto bytes = fetch_tile_bytes(client, terrain_tile_url(spot->x, spot->y), file)) {
    if (auto decoded = decode_terrain_tile(bytes->body)) {
      // Only a tile that decodes is kept on disk: an error page served with
      // status 200 would otherwise stand for the ground there for good.
      if (file && !bytes->from_cache) (void)store_tile_bytes(*file, bytes->body);
      heights = std::make_shared<const TerrainHeights>(std::move(*decoded));
    }
  }
  {
    std::lock_guard lock(cache.mutex);
    // A tile of a zoom that has since changed belongs to no address of the cache.
    if (terrain_zoom() == zoom) cache.tiles.put(address, heights);
  }
  if (!heights) return std::nullopt;
  // `heights` still owns the tile, so this needs no lock even if the cache has dropped it.
  return sample_terrain(*heights, spot->px, spot->py);
}

}  // namespace gustline
