#pragma once
// One raster tile from bytes to pixels, off the UI thread: the fetch (disk
// cache or tile server) runs as a task on the runtime, the decode on its
// blocking pool, and the result goes back to the frame over a channel.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/tiles/raster_tile.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"

namespace base {
class HttpClient;
class Runtime;
}  // namespace base

namespace gustline {

struct RasterTileJob {
  base::Runtime* runtime = nullptr;  // where the decode step runs
  std::shared_ptr<base::Channel<RasterTileResult>> result_tx;
  std::string url;
  std::optional<std::filesystem::path> cache_path;  // none: no disk cache
  std::shared_ptr<const base::HttpClient> client;
  std::shared_ptr<std::atomic<std::uint32_t>> in_flight;  // raised by the requester, lowered here
  std::function<void()> repaint;                          // empty in headless renders
  TileKey key;
  // False: the cache file alone, which answers "not cached" when it holds
  // no good copy; true: a download from the host (kept once it decodes).
  bool network = true;
  base::SysTime sent_at{};  // when the frame let the download go
};

struct ThumbnailJob {
  base::Runtime* runtime = nullptr;
  std::shared_ptr<base::Channel<BasemapThumbnail>> result_tx;
  std::string url;
  std::optional<std::filesystem::path> cache_path;
  std::shared_ptr<const base::HttpClient> client;
  std::function<void()> repaint;
  BasemapKind kind = BasemapKind::none;
};

// Reads the cache file or fetches (blocking; run it on the runtime), then
// hands the decode to the blocking pool without waiting for it. Exactly one
// message is sent, unless the runtime shuts down first.
void run_raster_tile_job(RasterTileJob job);
void run_thumbnail_job(ThumbnailJob job);

// Starts the job as a detached task on its runtime.
void spawn_raster_tile_job(RasterTileJob job);
void spawn_thumbnail_job(ThumbnailJob job);

// The most pixels a tile image may have: a high-density tile is 512 x 512,
// so a bigger image is no tile (a decompression bomb would take hundreds of
// megabytes per tile at the general image cap).
inline constexpr std::uint64_t kMaxTilePixels = 1024ull * 1024ull;

// A fetch error, a body that is no recognised image, one that fails to
// decode or one past kMaxTilePixels all give nothing; nothing is logged.
std::optional<RgbaImage> decode_raster_tile(const base::Result<std::string>& fetched);

}  // namespace gustline
