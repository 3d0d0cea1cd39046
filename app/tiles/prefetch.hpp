#pragma once
// The offline pack's download engine: four workers on the runtime share one
// queue of tiles to put into the disk cache, skip those already there (an
// image tile only when its file decodes; a broken one is fetched again), and
// report one outcome per tile on a progress channel until the queue is empty
// or the pack is cancelled.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/http.hpp"

namespace base {
class Runtime;
}

namespace gustline {

// What a downloaded body must be before it is kept.
enum class TileBody : std::uint8_t {
  image,  // raster basemap and terrain tiles: must decode
  any,
};

struct TileDownloadRequest {
  std::string url;
  std::filesystem::path cache_path;  // the file the normal tile fetch reads
  TileBody body = TileBody::image;
  bool operator==(const TileDownloadRequest&) const = default;
};

struct PrefetchOutcome {
  bool ok = false;          // already cached, or downloaded and written now
  std::uint64_t bytes = 0;  // downloaded for it; 0 when cached or failed
  std::string error;        // why it failed
};

inline constexpr int kPrefetchWorkers = 4;

struct PrefetchConfig {
  // Without a time-out a stalled server would hold a worker, and so the
  // cancel, for as long as it likes.
  std::chrono::milliseconds timeout{30'000};
  std::chrono::milliseconds connect_timeout{10'000};
  std::vector<base::HttpRewrite> rewrites;  // test use only
};

// Starts the workers and returns at once. The caller keeps `cancel` and reads
// `progress`; the channel is closed once every worker has ended, so a
// blocking recv() then reports the end.
void spawn_tile_prefetch_workers(base::Runtime& runtime, std::vector<TileDownloadRequest> requests,
                                 std::shared_ptr<std::atomic<bool>> cancel,
                                 std::shared_ptr<base::Channel<PrefetchOutcome>> progress,
                                 PrefetchConfig config = {});

}  // namespace gustline
