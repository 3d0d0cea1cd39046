#include "app/tiles/prefetch.hpp"

#include <fmt/core.h>

#include <sys/stat.h>

#include <deque>
#include <mutex>
#include <optional>

#include "app/image/image.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

// Far above any map tile (a 512-pixel PNG is well under 1 MB).
constexpr std::uint64_t kMaxCachedImageTileBytes = 16u << 20;

// Owned jointly by the workers; the last one to end releases it.
struct PrefetchShared {
  base::Runtime* runtime = nullptr;
  std::mutex mutex;
  std::deque<TileDownloadRequest> queue;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<base::Channel<PrefetchOutcome>> progress;
  std::unique_ptr<const base::HttpClient> client;

  ~PrefetchShared() {
    // Every sender is gone: tell the requester.
    if (progress) progress->close();
  }

  std::optional<TileDownloadRequest> take() {
    std::lock_guard lock(mutex);
    if (queue.empty()) return std::nullopt;
    TileDownloadRequest r = std::move(queue.front());
    queue.pop_front();
    return r;
  }
};

// A tile already in the cache counts only when it would draw: an image tile
// cut short or damaged on disk is fetched again and replaced, not counted.
bool cached_tile_is_good(const TileDownloadRequest& request) {
  if (request.body != TileBody::image) {
    struct stat st {};
    return ::lstat(request.cache_path.c_str(), &st) == 0;
  }
  const auto bytes = base::read_regular_file(request.cache_path, kMaxCachedImageTileBytes);
  return bytes && decode_image(*bytes).has_value();
}

PrefetchOutcome download(const base::HttpClient& client, const TileDownloadRequest& request) {
  if (cached_tile_is_good(request)) return {true, 0, {}};
  auto fetched = fetch_tile_bytes(client, request.url, std::nullopt);
  if (!fetched) return {false, 0, fetched.error()};
  // A body that is not a tile, or one that could not be written, is not done:
  // the next pack tries it again.
  if (request.body == TileBody::image && !decode_image(fetched->body))
    return {false, 0, fmt::format("{} is not an image", request.url.substr(0, request.url.find('?')))};
  if (!store_tile_bytes(request.cache_path, fetched->body))
    return {false, 0, fmt::format("cannot write {}", request.cache_path.string())};
  return {true, static_cast<std::uint64_t>(fetched->body.size()), {}};
}

// One request per turn, then the worker queues itself again, so a pack never
// holds a runtime thread between tiles.
void run_prefetch_worker(std::shared_ptr<PrefetchShared> shared) {
  if (shared->cancel->load(std::memory_order_relaxed)) return;
  auto request = shared->take();
  if (!request) return;
  shared->progress->send(download(*shared->client, *request));  // a gone receiver drops it
  base::Runtime* rt = shared->runtime;
  rt->spawn([shared = std::move(shared)]() mutable { run_prefetch_worker(std::move(shared)); });
}

}  // namespace

void spawn_tile_prefetch_workers(base::Runtime& runtime, std::vector<TileDownloadRequest> requests,
                                 std::shared_ptr<std::atomic<bool>> cancel,
                                 std::shared_ptr<base::Channel<PrefetchOutcome>> progress,
                                 PrefetchConfig config) {
  auto shared = std::make_shared<PrefetchShared>();
  shared->runtime = &runtime;
  shared->queue.assign(std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
  shared->cancel = std::move(cancel);
  shared->progress = std::move(progress);
  base::HttpClientOptions options = tile_http_client_options(std::move(config.rewrites));
  options.timeout = config.timeout;
  options.connect_timeout = config.connect_timeout;
  shared->client = std::make_unique<const base::HttpClient>(std::move(options));
  for (int i = 0; i < kPrefetchWorkers; ++i) runtime.spawn([shared] { run_prefetch_worker(shared); });
}

}  // namespace gustline
