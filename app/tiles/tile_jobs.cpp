#include "app/tiles/tile_jobs.hpp"

#include <unistd.h>

#include <utility>


#include "app/tiles/cache.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

// A downloaded body reaches the disk only once it has decoded: an error page
// served with status 200 would otherwise be drawn from the cache forever.
// A cached body that no longer decodes (cut short or damaged on disk) counts
// as a miss: the tile is fetched again and the bad file replaced or removed.
std::optional<RgbaImage> decode_and_keep(base::Result<TileBytes> fetched, const base::HttpClient& client,
                                         const std::string& url,
                                         const std::optional<std::filesystem::path>& cache_path) {
  if (!fetched) return std::nullopt;
  if (fetched->from_cache) {
    if (auto image = decode_raster_tile(std::move(fetched->body))) return image;
    base::log_debug("gustline::tiles", "cached tile {} does not decode; fetching it again",
                    cache_path ? cache_path->string() : std::string());
    if (cache_path) ::unlink(cache_path->c_str());
    fetched = fetch_tile_bytes(client, url, std::nullopt);
    if (!fetched) return std::nullopt;
  }
  base::Result<std::string> body(std::move(fetched->body));
  std::optional<RgbaImage> image = decode_raster_tile(body);
  if (image && cache_path) {
    if (auto stored = store_tile_bytes(*cache_path, *body); !stored)
      base::log_debug("gustline::tiles", "tile cache write: {}", stored.error());
  }
  return image;
}

}  // namespace

std::optional<RgbaImage> decode_raster_tile(const base::Result<std::string>& fetched) {
  if (!fetched) return std::nullopt;
  auto image = decode_image(*fetched, kMaxTilePixels);
  if (!image) return std::nullopt;
  return std::move(*image);
}

void run_raster_tile_job(RasterTileJob job) {
  base::Result<TileBytes> fetched = base::fail(std::string("not cached"));
  if (!job.network) {
    if (auto cached = job.cache_path ? read_tile_cache_file(*job.cache_path) : std::nullopt)
      fetched = TileBytes{std::move(*cached), true};
  } else {
    fetched = fetch_tile_bytes(*job.client, job.url, std::nullopt);
  }
  job.runtime->spawn_blocking([fetched = std::move(fetched), job = std::move(job)]() mutable {
    const bool from_cache = fetched && fetched->from_cache;
    std::string why = fetched ? std::string("not an image") : fetched.error();
    base::Result<std::string> body = base::fail(why);
    if (fetched) body = std::move(fetched->body);
    std::optional<RgbaImage> image = decode_raster_tile(body);
    if (image) {
      const TileKey key = job.key;
      if (!from_cache && job.cache_path) {
        // Kept only once it decodes: an error page served with status 200
        // would otherwise be drawn from the cache forever.
        if (auto stored = store_tile_bytes(*job.cache_path, *body); !stored)
          base::log_debug("gustline::tiles", "tile cache write: {}", stored.error());
      }
      job.result_tx->send(RasterTileReady{
          DecodedTile{std::move(image->pixels), image->width, image->height, key.x, key.z, key.y, key.source},
          from_cache ? std::string() : std::string(url_host(job.url))});
    } else if (!job.network) {
      // A cached body that no longer decodes (cut short or damaged on disk)
      // counts as missing: the download replaces it.
      if (fetched && job.cache_path) ::unlink(job.cache_path->c_str());
      job.result_tx->send(RasterTileFailed{job.key, {}, job.sent_at, true});
    } else {
      // The frame logs the host's change of state once, not each tile.
      base::log_debug("gustline::tiles", "tile {}: {}", loggable_tile_url(job.url), why);
      job.result_tx->send(RasterTileFailed{job.key, basemap_failure(job.url, why), job.sent_at});
    }  // a closed channel drops the message
    job.in_flight->fetch_sub(1);
    if (job.repaint) job.repaint();
  });
}

void run_thumbnail_job(ThumbnailJob job) {
  auto fetched = fetch_tile_bytes(*job.client, job.url, job.cache_path);
  job.runtime->spawn_blocking([fetched = std::move(fetched), cache_path = std::move(job.cache_path),
                               client = std::move(job.client), url = std::move(job.url),
                               tx = std::move(job.result_tx), repaint = std::move(job.repaint),
                               kind = job.kind]() mutable {
    tx->send(BasemapThumbnail{kind, decode_and_keep(std::move(fetched), *client, url, cache_path)});
    if (repaint) repaint();
  });
}

void spawn_raster_tile_job(RasterTileJob job) {
  base::Runtime* rt = job.runtime;
  rt->spawn([job = std::move(job)]() mutable { run_raster_tile_job(std::move(job)); });
}

void spawn_thumbnail_job(ThumbnailJob job) {
  base::Runtime* rt = job.runtime;
  rt->spawn([job = std::move(job)]() mutable { run_thumbnail_job(std::move(job)); });
}

}  // namespace gustline
