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
};

// A download that gave no tile: the tile is asked for again after the retry
// wait instead of staying blank until the style changes.
struct VectorTileFailed {
  TileId tile;
  VectorTileEpochRef epoch;      // as for VectorTileMessage
  BasemapFailure failure;        // the host and what it did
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
  // What keeps the map from loading, until a tile arrives.
  std::optional<BasemapFailure> failure;
  std::shared_ptr<const base::HttpClient> client;
  std::unordered_set<TileId> requested;
  std::unordered_map<TileId, std::chrono::steady_clock::time_point> failed_at;
  std::unordered_map<TileId, std::uint32_t> failures_in_row;  // until the tile arrives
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

// One download job for a tile already added to `requested`.
void start_vector_tile_fetch(VectorTilePipeline& pipeline, TileId tile);

// The map pane's steps for a pane showing a vector style, each frame: the
// style, the settled display zoom, the template, new requests for the
// visible tiles (at most zoom 14, see visible_tile_range), then the results.
// `evicted` hears of every tile that leaves `tiles`. Returns the number of
// downloads started.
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
