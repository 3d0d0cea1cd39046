#include "app/tiles/vector_pipeline.hpp"

#include <algorithm>
#include <cmath>


#include "app/background/spawn.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tasks/url_template.hpp"
#include "app/tiles/basemap.hpp"
#include "base/log.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/numeric.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

struct DownloadJob {
  base::Runtime* runtime;
  std::shared_ptr<base::Channel<VectorTileMessage>> tx;
  std::shared_ptr<base::Channel<VectorTileFailed>> failures;
  std::string url;
  std::optional<std::filesystem::path> cache_path;
  std::shared_ptr<const base::HttpClient> client;
  double display_zoom;
  std::function<void()> repaint;
  TileId tile;
  VectorStyle style;
  VectorTileEpochRef epoch;
  std::chrono::steady_clock::time_point sent_at;
  bool network;  // false: the cache file alone
};

constexpr std::string_view kTilesLog = "gustline::tiles";

void run_download(DownloadJob job) {
  base::Result<TileBytes> fetched = base::fail(std::string("not cached"));
  if (!job.network) {
    // A cached file damaged on disk (a flipped byte, a cut) would be drawn,
    // stray triangles and all, for as long as it is there: it counts as
    // missing, and the download replaces it.
    auto cached = job.cache_path ? read_tile_cache_file(*job.cache_path) : std::nullopt;
    if (!cached || !check_vector_tile_body(*cached)) {
      job.failures->send(VectorTileFailed{job.tile, job.epoch, {}, job.sent_at, true});
      if (job.repaint) job.repaint();
      return;
    }
    fetched = TileBytes{std::move(*cached), true};
  } else {
    fetched = fetch_tile_bytes(*job.client, job.url, std::nullopt);
    // An error page served with status 200 is a failed download, not a blank
    // tile: it is neither kept on disk nor held, and the tile is asked again.
    if (fetched && !check_vector_tile_body(fetched->body)) fetched = base::fail(std::string("not a vector tile"));
  }
  if (!fetched) {
    // The frame logs the host's change of state once, not each tile.
    base::log_debug(kTilesLog, "vector tile {}: {}", loggable_tile_url(job.url), fetched.error());
    job.failures->send(
        VectorTileFailed{job.tile, job.epoch, basemap_failure(job.url, fetched.error()), job.sent_at});
    // The frame says it, even in a window that is otherwise idle.
    if (job.repaint) job.repaint();
    return;
  }
  if (job.cache_path && !fetched->from_cache) (void)store_tile_bytes(*job.cache_path, fetched->body);
  // The body moves into the decode job; the mesh moves through the channel.
  // A tile from the disk cache says nothing of its host.
  std::string host = job.network ? std::string(url_host(job.url)) : std::string();
  job.runtime->spawn_blocking([tx = std::move(job.tx), body = std::move(fetched->body),
                               zoom = job.display_zoom, repaint = std::move(job.repaint), tile = job.tile,
                               style = job.style, epoch = std::move(job.epoch), host = std::move(host)]() mutable {
    tx->send(VectorTileMessage{decode_vector_tile(body, tile, style, zoom), tile, std::move(epoch), std::move(host)});
    if (repaint) repaint();
  });
}

void clear_tiles(VectorTilePipeline& p, const std::function<void(TileId)>& evicted) {
  while (auto e = p.tiles.pop_least_recent())
    if (evicted) evicted(e->first);
  p.requested.clear();
  p.not_cached.clear();
  p.failed_tiles.clear();
  p.tile_draw_data.clear();
  p.epoch = std::make_shared<const VectorTileEpoch>();
}

void evict_least_recent(VectorTilePipeline& p, const std::function<void(TileId)>& evicted) {
  auto out = p.tiles.pop_least_recent();
  if (!out) return;
  p.requested.erase(out->first);
  p.tile_draw_data.erase(out->first);
  if (evicted) evicted(out->first);
}

}  // namespace

VectorTilePipeline::~VectorTilePipeline() {
  if (tiles_channel) tiles_channel->close();
  if (failures) failures->close();
  if (template_channel) template_channel->close();
}

VectorTilePipeline make_vector_tile_pipeline(base::Runtime& runtime,
                                             std::shared_ptr<const base::HttpClient> client,
                                             VectorPipelineConfig config, std::function<void()> repaint) {
  VectorTilePipeline p;
  p.runtime = &runtime;
  p.tiles_channel = base::make_channel<VectorTileMessage>();
  p.failures = base::make_channel<VectorTileFailed>();
  p.template_channel = base::make_channel<base::Result<std::string>>();
  p.host_silence = tile_host_silence(base::effective_stall_timeout(client->options()));
  p.client = std::move(client);
  p.repaint = std::move(repaint);
  if (config.cache_folder) {
    p.cache_folder = *config.cache_folder / "vector";
    // Without pruning the vector folder would grow without end.
    spawn_blocking_detached(runtime, [folder = *p.cache_folder, cap = config.cache_cap] {
      prune_cache_folder(folder, "vector tile cache", cap);
    });
  }
  return p;
}

std::filesystem::path vector_tile_cache_path(const std::filesystem::path& folder, TileId tile) {
  return folder / std::to_string(tile.z) / std::to_string(tile.x) / (std::to_string(tile.y) + ".pbf");
}

void request_vector_template(VectorTilePipeline& p, std::chrono::steady_clock::time_point now) {
  while (auto answer = p.template_channel->try_recv()) {
    p.template_requested = false;
    p.template_host = {};
    if (*answer) {
      p.tile_template = std::move(**answer);
      p.template_failures = 0;
      p.template_failure.reset();
      p.failure.reset();
    } else {
      ++p.template_failures;
      p.template_failed_at = now;
      p.template_failure = basemap_failure(vector_tile_host(), answer->error());
      p.failure = p.template_failure;
    }
  }
  if (p.tile_template || p.template_requested) return;
  if (p.template_failures > 0 && now - p.template_failed_at < tile_retry_delay(p.template_failures)) return;
  p.template_requested = true;
  note_tile_host_sent(p.template_host, now);
  p.runtime->spawn(
      [tx = p.template_channel, folder = p.cache_folder, client = p.client, repaint = p.repaint] {
        auto answer = fetch_vector_tile_template(*client, folder);
        // Without its index no tile can be asked for: the map stays black, so
        // the user is told why.
        if (!answer) log_task_failure(kBasemapTaskName, answer.error());
        tx->send(std::move(answer));
        if (repaint) repaint();
      });
}

void start_vector_tile_fetch(VectorTilePipeline& p, TileId tile, std::chrono::steady_clock::time_point now,
                             bool network) {
  if (!p.tile_template) return;
  if (!p.cache_folder) network = true;
  DownloadJob job{
      p.runtime,
      p.tiles_channel,
      p.failures,
      expand_tile_url_template(*p.tile_template, tile.z, tile.x, tile.y),
      p.cache_folder ? std::optional(vector_tile_cache_path(*p.cache_folder, tile)) : std::nullopt,
      p.client,
      static_cast<double>(p.display_zoom),
      p.repaint,
      tile,
      p.style,
      p.epoch,
      now,
      network};
  p.runtime->spawn([job = std::move(job)]() mutable { run_download(std::move(job)); });
}

std::int32_t vector_display_zoom(double view_zoom) {
  return base::sat_cast<std::int32_t>(std::round(view_zoom));
}

std::size_t update_vector_tiles(VectorTilePipeline& p, VectorStyle style, double view_zoom,
                                std::span<const VisibleTile> visible,
                                std::chrono::steady_clock::time_point now,
                                const std::function<void(TileId)>& evicted) {
  if (style != p.style) {
    p.style = style;
    clear_tiles(p, evicted);
  }
  const std::int32_t z = vector_display_zoom(view_zoom);
  if (z == p.display_zoom) {
    p.zoom_change_target.reset();
  } else if (!p.zoom_change_target || *p.zoom_change_target != z) {
    p.zoom_change_target = z;
    p.zoom_change_since = now;
  } else if (now - p.zoom_change_since >= kDisplayZoomSettle) {
    p.display_zoom = z;
    p.zoom_change_target.reset();
    clear_tiles(p, evicted);
  }

  request_vector_template(p, now);
  if (const std::string index_host(url_host(vector_tile_host()));
      watch_tile_host(p.template_host, index_host, now, p.host_silence)) {
    p.template_failure = p.template_host.failure;
    log_tile_host_change(index_host, p.template_host);
  }
  // Answers first: a host that is back lets every missing tile go in this frame.
  // The host hears of every answer, of an emptied state's too: it was one
  // of its requests.
  while (auto failed = p.failures->try_recv()) {
    if (failed->not_cached) {
      if (failed->epoch != p.epoch) continue;
      p.requested.erase(failed->tile);
      p.not_cached.insert(failed->tile);
      continue;
    }
    tile_host_failed(p.hosts, std::move(failed->failure), failed->sent_at, now);
    // The key of an emptied state may be on its way again already.
    if (failed->epoch == p.epoch) {
      p.requested.erase(failed->tile);
      p.failed_tiles.insert(failed->tile);
    }
  }
  while (auto msg = p.tiles_channel->try_recv()) {
    if (!msg->host.empty()) tile_host_answered(p.hosts, msg->host, now);
    // Fetched before the tiles were emptied: another style or zoom, and its
    // key may be asked for again already.
    if (msg->epoch != p.epoch) continue;
    p.not_cached.erase(msg->tile);
    p.failed_tiles.erase(msg->tile);
    // The renderer and the labels keep the tile they have.
    if (p.tiles.get(msg->tile)) continue;
    if (p.tiles.capacity() > 0 && p.tiles.size() >= p.tiles.capacity()) evict_least_recent(p, evicted);
    p.tiles.put(msg->tile, std::make_shared<const DecodedVectorTile>(std::move(msg->mesh)));
  }
  watch_tile_hosts(p.hosts, now, p.host_silence);

  std::size_t started = 0;
  if (p.tile_template) {
    const auto id_at = [&](std::size_t i) { return TileId{visible[i].x, visible[i].y, visible[i].z}; };
    const TileAskOrder ask = tile_ask_order(
        visible.size(), [&](std::size_t i) { return p.failed_tiles.contains(id_at(i)); },
        [&](std::size_t i) { return p.tiles.contains(id_at(i)); });
    for (std::size_t at = 0; at < ask.order.size(); ++at) {
      const TileId id = id_at(ask.order[at]);
      if (p.requested.contains(id)) continue;
      const bool network = !p.cache_folder || p.not_cached.contains(id);
      if (network) {
        // Not sent is queued: the tile waits here, where no time-out runs.
        const std::string url = expand_tile_url_template(*p.tile_template, id.z, id.x, id.y);
        if (!take_tile_host_turn(p.hosts[std::string(url_host(url))], ask, at, now)) continue;
        ++started;
      }
      p.requested.insert(id);
      start_vector_tile_fetch(p, id, now, network);
    }
  }
  // The index's failure first; else what a tile host does while it is not healthy.
  p.failure = p.template_failure;
  if (!p.failure)
    for (const auto& [name, host] : p.hosts)
      if (host.failure) {
        p.failure = host.failure;
        break;
      }
  return started;
}

void keep_vector_tiles(VectorTilePipeline& p, std::span<const VisibleTile> visible,
                       const std::function<void(TileId)>& evicted) {
  for (const VisibleTile& v : visible) p.tiles.get(TileId{v.x, v.y, v.z});
  const std::size_t capacity = std::max(kVectorTileCapacity, visible.size() + 8);
  while (p.tiles.size() > capacity) evict_least_recent(p, evicted);
  p.tiles.set_capacity(capacity);
}

std::vector<VectorLabel> gather_visible_tile_labels(const VectorTilePipeline& p,
                                                    std::span<const TileId> visible) {
  std::vector<VectorLabel> out;
  for (const TileId& t : visible)
    if (const HeldVectorTile* tile = p.tiles.peek(t))
      out.insert(out.end(), (*tile)->labels.begin(), (*tile)->labels.end());
  return out;
}

}  // namespace gustline
