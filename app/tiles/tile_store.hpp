#pragma once
// The raster tile store behind every raster basemap: the tile HTTP client,
// the disk cache folder, the channels the tile jobs answer on, and what the
// map pane keeps between frames (requested tiles, failures, held tiles).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "app/tiles/basemap_failure.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/lru_map.hpp"
#include "app/tiles/raster_tile.hpp"
#include "app/tiles/tile_host.hpp"
#include "app/tiles/tile_range.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"

namespace base {
class Runtime;
}

namespace gustline {

// "Mozilla/5.0 (compatible; gustline/0.0; +<project page>)": tile servers
// turn away agents that look like scripts.
std::string tile_user_agent();

// A raster or vector tile is a few hundred kilobytes, a high-density satellite
// tile (512 x 512) a megabyte or two: a reply beyond this is no tile.
inline constexpr std::uint64_t kTileBodyCap = 4ull << 20;

// The tile client: that agent, 30 s per request, 10 s to connect, replies up to kTileBodyCap.
base::HttpClientOptions tile_http_client_options(std::vector<base::HttpRewrite> rewrites = {});

// A texture of the renderer's; the store only holds the handle.
struct TileTexture;

// What the map pane keeps of a tile it draws; no pixel buffers.
struct HeldTile {
  std::shared_ptr<const TileTexture> texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ThumbnailPending {};
using ThumbnailState = std::variant<ThumbnailPending, std::shared_ptr<const TileTexture>>;

inline constexpr std::size_t kHeldTileCapacity = 512;
// Reads of the disk cache at once; downloads go as their hosts allow
// (kMaxTileRequestsPerHost each).
inline constexpr std::uint32_t kMaxRasterJobsInFlight = 6;
inline constexpr std::chrono::milliseconds kTileRetryDelay{5000};
inline constexpr std::chrono::milliseconds kTileRetryLongest{300'000};

// How long a lookup that failed `failures` times in a row (the vector tile
// index) waits before it is asked again: 5 s, doubled with each further
// failure up to 5 min.
std::chrono::milliseconds tile_retry_delay(std::uint32_t failures);
inline constexpr std::size_t kMaxPendingThumbnails = 4;

struct TileStoreConfig {
  // The per-user cache folder; "tiles" is joined to it. None: no disk cache.
  std::optional<std::filesystem::path> cache_folder;
  std::uint64_t cache_cap = kDefaultTileCacheCap;
  std::vector<base::HttpRewrite> rewrites;  // test use only
};

struct TileStore {
  TileStore() = default;
  TileStore(TileStore&&) noexcept = default;
  TileStore& operator=(TileStore&&) noexcept = default;
  // Closes both channels: late job results are dropped by their senders.
  ~TileStore();

  base::Runtime* runtime = nullptr;
  std::shared_ptr<base::Channel<RasterTileResult>> tiles;              // channel A
  std::shared_ptr<base::Channel<BasemapThumbnail>> thumbnail_results;  // channel B
  std::vector<TileKey> pending;                                        // the map pane's own list
  std::string mapbox_key;
  std::string maptiler_key;
  std::string custom_template;
  std::optional<std::filesystem::path> tile_folder;
  std::shared_ptr<const base::HttpClient> client;
  std::shared_ptr<std::atomic<std::uint32_t>> in_flight;  // every job, reads and downloads
  std::uint32_t cache_reads = 0;  // reads of the disk cache out, as the frame counts them
  // Tiles asked for and not answered since; a tile that is not here and not
  // held waits for its host (tile_host_may_send), where no time-out runs.
  std::unordered_set<TileKey> requested;
  // Each tile host's health, by host name: one back-off for all its tiles.
  TileHostMap<base::SysTime> hosts;
  // Tiles the disk cache had no good copy of: asked of their host. Any other
  // tile is looked for in the cache first, which no host's state holds up.
  std::unordered_set<TileKey> not_cached;
  // Tiles whose last download failed: a failing host's probe is another.
  std::unordered_set<TileKey> failed_tiles;
  std::chrono::milliseconds host_silence = kTileHostSilence;
  // The host each tile source was last asked of.
  std::unordered_map<std::uint8_t, std::string> source_hosts;
  // Per tile source, what keeps its tiles from loading: its host's failure
  // while the host is not healthy.
  std::unordered_map<std::uint8_t, BasemapFailure> failures;
  LruMap<TileKey, HeldTile> held{kHeldTileCapacity};
  std::unordered_map<BasemapKind, ThumbnailState> thumbnails;
  std::function<void()> repaint;                // absent in headless renders
  std::optional<base::SysTime> satellite_time;  // GOES imagery time; none: the newest
  bool high_dpi = false;
  std::uint8_t custom_max_zoom = 19;
};

// The per-user cache folder and the cap from the `tile_disk_cache_mb`
// setting (0: the default cap), as the application record builds its store.
TileStoreConfig tile_store_config(std::uint64_t tile_disk_cache_mb);

// Builds the store and starts one pruning pass of its tile folder on a
// thread of its own, which nobody waits for.
TileStore spawn_tile_store(base::Runtime& runtime, TileStoreConfig config = {});

// The sequential fetch of the headless renders: no disk cache, no jobs. Tiles
// that give no URL are skipped quietly; a failed fetch or decode is skipped
// with a warning. Keeps the order of `tiles`.
std::vector<DecodedTile> fetch_raster_tiles(BasemapKind kind, std::span<const VisibleTile> tiles,
                                            std::string_view mapbox_token, std::string_view maptiler_key,
                                            const base::HttpClient& client);

// --- The map pane's use of the store, each frame ---

// The GOES URL for a chosen time: the WMTS time "default" becomes the time.
std::string goes_tile_url_with_time(std::string_view url, base::SysTime time);

// tile folder / cache key / "default" or the GOES time / z / x / y.
std::filesystem::path raster_tile_cache_path(const std::filesystem::path& tile_folder, BasemapKind kind,
                                             bool high_dpi, std::string_view custom_template,
                                             std::optional<base::SysTime> satellite_time, std::uint8_t z,
                                             std::uint32_t x, std::uint32_t y);

// Starts map tile jobs for the visible tiles that are not requested: a read
// of the disk cache first (at most 6 out), then, for a tile the cache lacks,
// a download as its host allows (tile_host.hpp): tiles that did not fail
// last go first. Returns the number of downloads started.
std::size_t request_visible_raster_tiles(TileStore& store, BasemapKind kind,
                                         std::span<const VisibleTile> tiles, const base::Clock& clock);

// Drains channel A. An answer or a failure goes to its host's state (a host
// back lets every missing tile go at once); a failure frees the key, a
// decoded tile is handed to `ready`. Then the hosts with requests out and
// nothing back turn silent, and each source's failure is its host's.
// Returns the number of messages.
std::size_t drain_raster_tile_results(TileStore& store, const base::Clock& clock,
                                      const std::function<void(const TileKey&, DecodedTile&&)>& ready);

// drain_raster_tile_results, the decoded tiles handed to `upload` and held.
std::size_t apply_raster_tile_results(TileStore& store, const base::Clock& clock,
                                      const std::function<HeldTile(DecodedTile&&)>& upload);

// The basemap picker: one preview tile (zoom 6, column 14, row 24) per kind,
// at most 4 pending at a time. Returns the number of jobs started.
std::size_t request_basemap_thumbnails(TileStore& store, std::span<const BasemapKind> kinds);

// Drains channel B. An image-less answer leaves an empty handle: no preview,
// and no new request for that kind.
std::size_t apply_basemap_thumbnails(
    TileStore& store,
    const std::function<std::shared_ptr<const TileTexture>(BasemapKind, RgbaImage&&)>& upload);

}  // namespace gustline
