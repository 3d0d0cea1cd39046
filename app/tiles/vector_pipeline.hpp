#pragma once
// The window's vector basemap machinery: the one template lookup, a download
// job per tile on the runtime (through the disk cache), a decode job per tile
// on the blocking pool, and the decoded tiles held for the map pane.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/tiles/basemap.hpp"
#include "app/tiles/basemap_failure.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/lru_map.hpp"
#include "app/tiles/tile_host.hpp"
#include "app/tiles/tile_range.hpp"
#include "app/tiles/vector_tile.hpp"
#include "base/channel.hpp"
#include "base/http.hpp"

namespace base {
class Runtime;
}

namespace gustline {

// One state of the held tiles: emptying them (another style or display
// zoom) starts a new one. A download carries the state it was started in,
// which keeps it alive, so an arrival for an emptied state is told apart by
// identity and dropped.
struct VectorTileEpoch {};
using VectorTileEpochRef = std::shared_ptr<const VectorTileEpoch>;

struct VectorTileMessage {
  DecodedVectorTile mesh;
  TileId tile;
  VectorTileEpochRef epoch;  // the held tiles' state when the download started
  std::string host;          // the tile host that answered; empty: none to tell
};

// A download that gave no tile: the tile is asked for again once its host
// answers instead of staying blank until the style changes.
struct VectorTileFailed {
  TileId tile;
  VectorTileEpochRef epoch;      // as for VectorTileMessage
  BasemapFailure failure;        // the host and what it did
  std::chrono::steady_clock::time_point sent_at{};
  // The disk cache had no good copy: the tile goes to its host next, as the
  // host allows (not a failure of the host's).
  bool not_cached = false;
};

inline constexpr std::size_t kVectorTileCapacity = 256;
inline constexpr std::uint8_t kMaxVectorTileZoom = 14;
inline constexpr std::chrono::milliseconds kDisplayZoomSettle{700};

// What the map pane derives from a decoded tile (GPU buffers, labels).
struct VectorTileDrawData;

using HeldVectorTile = std::shared_ptr<const DecodedVectorTile>;

struct VectorTilePipeline {
  VectorTilePipeline() = default;
  VectorTilePipeline(VectorTilePipeline&&) noexcept = default;
  VectorTilePipeline& operator=(VectorTilePipeline&&) noexcept = default;
  // Closes the channels: late job results are dropped by their senders.
  ~VectorTilePipeline();

  base::Runtime* runtime = nullptr;
  std::shared_ptr<base::Channel<VectorTileMessage>> tiles_channel;
  std::shared_ptr<base::Channel<VectorTileFailed>> failures;
  std::shared_ptr<base::Channel<base::Result<std::string>>> template_channel;
  std::optional<std::filesystem::path> cache_folder;  // per-user cache / "vector"
  std::optional<std::string> tile_template;
  bool template_requested = false;  // a lookup is out
  // The tile index's failures in a row and when the last came back: it is
  // asked again after tile_retry_delay of them, so the map comes back with
  // its host instead of staying black for the run.
  std::uint32_t template_failures = 0;
  std::chrono::steady_clock::time_point template_failed_at{};
  std::optional<BasemapFailure> template_failure;  // the index's, until it comes
  // The lookup out on its host: a host that takes it and sends nothing is
  // named as a silent tile host is, before the stall limit ends the lookup.
  TileHostHealth template_host;
  // What keeps the map from loading: the index's failure, else the tile
  // host's while it is not healthy.
  std::optional<BasemapFailure> failure;
  std::shared_ptr<const base::HttpClient> client;
  // Tiles asked for and not failed since; a tile that is not here and not
  // held waits for its host (tile_host_may_send).
  std::unordered_set<TileId> requested;
  // Each tile host's health, by host name.
  std::unordered_map<std::string, TileHostHealth> hosts;
  // Tiles the disk cache had no good copy of: asked of their host. Any other
  // tile is looked for in the cache first, which no host's state holds up.
  std::unordered_set<TileId> not_cached;
  // Tiles whose last download failed: a failing host's one probe goes to a
  // tile not among them first, so one broken tile cannot hold up the rest.
  std::unordered_set<TileId> failed_tiles;
  std::chrono::milliseconds host_silence = kTileHostSilence;
  // A held tile is never changed: one that comes again is another, so what
  // was built from a tile knows it by identity.
  LruMap<TileId, HeldVectorTile> tiles{kVectorTileCapacity};
  std::unordered_map<TileId, std::shared_ptr<VectorTileDrawData>> tile_draw_data;
  VectorTileEpochRef epoch;  // replaced whenever the held tiles are emptied
  std::function<void()> repaint;
  std::int32_t display_zoom = 7;
  VectorStyle style = VectorStyle::Dark;
  std::optional<std::int32_t> zoom_change_target;
  std::chrono::steady_clock::time_point zoom_change_since{};
};

struct VectorPipelineConfig {
  std::optional<std::filesystem::path> cache_folder;  // the per-user cache folder; "vector" is joined
  std::uint64_t cache_cap = kDefaultTileCacheCap;
};

// Builds the pipeline and starts one pruning pass of its cache folder on a
// thread of its own, as the raster store does for its folder.
VectorTilePipeline make_vector_tile_pipeline(base::Runtime& runtime,
                                             std::shared_ptr<const base::HttpClient> client,
                                             VectorPipelineConfig config, std::function<void()> repaint = {});

// The cache file of a tile: folder / z / x / y ".pbf".
std::filesystem::path vector_tile_cache_path(const std::filesystem::path& folder, TileId tile);

// Takes the template job's answers (the last wins) and starts the job while
// there is no template: once, and after a failure again when its retry wait
// (tile_retry_delay of the failures in a row) has passed at `now`.
void request_vector_template(VectorTilePipeline& pipeline, std::chrono::steady_clock::time_point now);

// One job for a tile already added to `requested`, started at `now`: the
// cache file alone when `network` is false, else a download from the host
// (written to the cache once it reads as a tile).
void start_vector_tile_fetch(VectorTilePipeline& pipeline, TileId tile,
                             std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now(),
                             bool network = true);

// The map pane's steps for a pane showing a vector style, each frame: the
// style, the settled display zoom, the template, new requests for the
// visible tiles (at most zoom 14, see visible_tile_range) as their hosts
// allow, then the results. Each host's change of state is logged once.
// Returns the downloads started (not the reads of the disk cache).
// `evicted` hears of every tile that leaves `tiles`.
std::size_t update_vector_tiles(VectorTilePipeline& pipeline, VectorStyle style, double view_zoom,
                                std::span<const VisibleTile> visible,
                                std::chrono::steady_clock::time_point now,
                                const std::function<void(TileId)>& evicted = {});

// Makes the visible tiles the most recently used, then evicts the least
// recently used ones beyond max(256, visible + 8) (the first pane's share of
// the frame) and keeps that capacity.
void keep_vector_tiles(VectorTilePipeline& pipeline, std::span<const VisibleTile> visible,
                       const std::function<void(TileId)>& evicted = {});

// The labels of the held tiles among `visible`, in tile order and each
// tile's label order; a tile not held yet gives none.
std::vector<VectorLabel> gather_visible_tile_labels(const VectorTilePipeline& pipeline,
                                                    std::span<const TileId> visible);

// The display zoom of a view zoom: rounded half away from zero, clamped to
// 32 bits, NaN as 0.
std::int32_t vector_display_zoom(double view_zoom);

}  // namespace gustline
