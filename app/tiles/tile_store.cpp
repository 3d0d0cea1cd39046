/*
 * Runs the raster tiles of the map pane as a per-frame cycle: a request pass starts detached jobs,
 * and a later drain reads their answers from a channel and updates the store. A tile is first
 * looked for on disk; a miss is remembered in not_cached, so the next request pass downloads it if
 * its host allows. The requested set spans both halves: it blocks a second job until a failure or
 * an eviction frees the key. Picker previews follow a smaller cycle of their own, and headless
 * renders fetch directly without a store.
 */
#include "app/tiles/tile_store.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/background/spawn.hpp"
#include "app/platform/folders.hpp"
#include "app/tiles/tile_jobs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

// The project page named in the tile User-Agent; a build may set its own.
#ifndef GUSTLINE_PROJECT_URL
#define GUSTLINE_PROJECT_URL "https://github.com/gustline/gustline"
#endif

namespace gustline {
namespace {

constexpr std::string_view kTileStoreLog = "gustline::tiles";

// The picker's preview tile of every basemap.
constexpr std::uint8_t kThumbZ = 6;
// Zoom 6 has 64 columns, so column 14 runs from 14 / 64 * 360 - 180 = -101.25 to -95.625 degrees
// of longitude; row 24 lies at about 41 to 37 degrees north.
constexpr std::uint32_t kThumbX = 14;
constexpr std::uint32_t kThumbY = 24;

// Cutting to whole seconds makes %S print two digits without a fraction.
std::chrono::sys_seconds whole_seconds(base::SysTime t) {
  return std::chrono::floor<std::chrono::seconds>(t);
}

}  // namespace

std::string tile_user_agent() {
  // Adjacent literals are joined at compile time, so a build that sets GUSTLINE_PROJECT_URL must
  // define it as a quoted string.
  return "Mozilla/5.0 (compatible; gustline/0.0; +" GUSTLINE_PROJECT_URL ")";
}

base::HttpClientOptions tile_http_client_options(std::vector<base::HttpRewrite> rewrites) {
  base::HttpClientOptions o;
  o.user_agent = tile_user_agent();
  o.timeout = std::chrono::seconds(30);
  o.connect_timeout = std::chrono::seconds(10);
  o.max_body_bytes = kTileBodyCap;
  o.rewrites = std::move(rewrites);
  return o;
}

TileStoreConfig tile_store_config(std::uint64_t tile_disk_cache_mb) {
  TileStoreConfig c;
  c.cache_folder = app_dir("cache");
  c.cache_cap = tile_cache_cap(tile_disk_cache_mb);
  return c;
}

TileStore::~TileStore() {
  // A moved-from store has null channels; the check lets it die without closing those its
  // successor now owns.
  if (tiles) tiles->close();
  if (thumbnail_results) thumbnail_results->close();
}

TileStore spawn_tile_store(base::Runtime& runtime, TileStoreConfig config) {
  TileStore store;
  // A bare pointer that is also copied into every job, so the runtime must outlive the store's use
  // of it.
  store.runtime = &runtime;
  store.tiles = base::make_channel<RasterTileResult>();
  store.thumbnail_results = base::make_channel<BasemapThumbnail>();
  store.client =
      std::make_shared<const base::HttpClient>(tile_http_client_options(std::move(config.rewrites)));
  if (config.cache_folder) store.tile_folder = *config.cache_folder / "tiles";
  if (store.tile_folder) {
    // The folder and cap are captured by value because the detached task can outlast both config
    // and the store.
    spawn_blocking_detached(runtime, [folder = *store.tile_folder, cap = config.cache_cap] {
      prune_cache_folder(folder, "tile cache", cap);
    });
  }
  // Shared with the jobs, so one that finishes after the store is gone can still lower it.
  store.in_flight = std::make_shared<std::atomic<std::uint32_t>>(0);
  store.host_silence = tile_host_silence(base::effective_stall_timeout(store.client->options()));
  return store;
}

std::vector<DecodedTile> fetch_raster_tiles(BasemapKind kind, std::span<const VisibleTile> tiles,
                                            std::string_view mapbox_token, std::string_view maptiler_key,
                                            const base::HttpClient& client) {
  // wanted and urls grow together, and results are read by the same index; tiles without a URL
  // enter neither. The pointers refer to the caller's span and are used only during this call.
  std::vector<const VisibleTile*> wanted;
  std::vector<std::string> urls;
  for (const VisibleTile& t : tiles) {
    auto url = tile_url_for(kind, t.z, t.x, t.y, false, mapbox_token, maptiler_key, {});
    if (!url) continue;
    wanted.push_back(&t);
    urls.push_back(std::move(*url));
  }
  auto fetched = fetch_tiles_side_by_side(client, urls);
  std::vector<DecodedTile> out;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!fetched[i]) {
      // The raw URL is built with the caller's token or key, so the log gets loggable_tile_url's
      // form instead.
      base::log_warn(kTileStoreLog, "tile fetch {}: {}", loggable_tile_url(urls[i]), fetched[i].error());
      continue;
    }
    auto image = decode_image(fetched[i]->body);
    if (!image) {
      base::log_warn(kTileStoreLog, "tile decode {}: {}", loggable_tile_url(urls[i]), image.error());
      continue;
    }
    const VisibleTile& t = *wanted[i];
    out.push_back(DecodedTile{std::move(image->pixels), image->width, image->height, t.x, t.z, t.y,
                              basemap_source_index(kind)});
  }
  return out;
}

std::string goes_tile_url_with_time(std::string_view url, base::SysTime time) {
  std::string out(url);
  constexpr std::string_view marker = "/default/GoogleMapsCompatible";
  // Only the marker's first occurrence is replaced, and whatever follows it, such as a level
  // suffix, stays. A URL without the marker comes back unchanged.
  if (const auto pos = out.find(marker); pos != std::string::npos)
    out.replace(pos, marker.size(),
                fmt::format("/{:%Y-%m-%dT%H:%M:%S}Z/GoogleMapsCompatible", whole_seconds(time)));
  return out;
}

std::filesystem::path raster_tile_cache_path(const std::filesystem::path& tile_folder, BasemapKind kind,
                                             bool high_dpi, std::string_view custom_template,
                                             std::optional<base::SysTime> satellite_time, std::uint8_t z,
                                             std::uint32_t x, std::uint32_t y) {
  // Kinds other than GOES ignore the time. Times within one minute share a folder, and the format
  // has no colons, which Windows forbids in file names.
  const std::string segment =
      satellite_time && is_goes_kind(kind)
          ? fmt::format("{:%Y%m%dT%H%M}", std::chrono::floor<std::chrono::minutes>(*satellite_time))
          : std::string("default");
  return tile_cache_file(tile_folder / basemap_tile_cache_key(kind, high_dpi, custom_template) / segment, z,
                         x, y);
}

std::chrono::milliseconds tile_retry_delay(std::uint32_t failures) {
  auto delay = kTileRetryDelay;
  // The first failure, or none, gives 5 s, the second 10 s, the fourth 40 s; the seventh would
  // reach 320 s and is held to 300 s. Doubling stops at the cap, so a large count cannot overflow.
  for (std::uint32_t i = 1; i < failures && delay < kTileRetryLongest; ++i) delay *= 2;
  return std::min(delay, kTileRetryLongest);
}

std::size_t request_visible_raster_tiles(TileStore& store, BasemapKind kind,
                                         std::span<const VisibleTile> tiles, const base::Clock& clock) {
  const std::uint8_t source = basemap_source_index(kind);
  const base::SysTime now = clock.now();
  const auto key_at = [&](std::size_t i) { return TileKey{source, tiles[i].x, tiles[i].z, tiles[i].y}; };
  const TileAskOrder ask = tile_ask_order(
      tiles.size(), [&](std::size_t i) { return store.failed_tiles.contains(key_at(i)); },
      [&](std::size_t i) { return store.held.contains(key_at(i)); });
  std::size_t started = 0;
  // at is the place in the asking order, which take_tile_host_turn needs, while ask.order[at] is
  // the index into tiles.
  for (std::size_t at = 0; at < ask.order.size(); ++at) {
    const VisibleTile& t = tiles[ask.order[at]];
    const TileKey key = key_at(ask.order[at]);
    // This also skips tiles already held, since a successful answer leaves its key in requested.
    if (store.requested.contains(key)) continue;
    const bool network = !store.tile_folder || store.not_cached.contains(key);
    // Moves on rather than stopping, because a later tile may be due for a download, which this
    // limit does not cover.
    if (!network && store.cache_reads >= kMaxRasterJobsInFlight) continue;
    auto url = tile_url_for(kind, t.z, t.x, t.y, store.high_dpi, store.mapbox_key, store.maptiler_key,
                            store.custom_template);
    // Leaves before any counter or set changes, so the tile can be tried again in a later call.
    if (!url) continue;
    if (store.satellite_time && is_goes_kind(kind))
      *url = goes_tile_url_with_time(*url, *store.satellite_time);
    if (network) {
      // Not sent is queued: the tile waits here, where no time-out runs.
      std::string host(url_host(*url));
      if (!take_tile_host_turn(store.hosts[host], ask, at, now)) continue;
      store.source_hosts[source] = std::move(host);
      ++started;
    } else {
      ++store.cache_reads;
    }
    std::optional<std::filesystem::path> cache_path;
    if (store.tile_folder)
      cache_path = raster_tile_cache_path(*store.tile_folder, kind, store.high_dpi, store.custom_template,
                                          store.satellite_time, t.z, t.x, t.y);
    store.requested.insert(key);
    // Raised before the job starts; otherwise a quick job could lower the unsigned counter below
    // zero.
    store.in_flight->fetch_add(1);
    spawn_raster_tile_job(RasterTileJob{store.runtime, store.tiles, std::move(*url), std::move(cache_path),
                                        store.client, store.in_flight, store.repaint, key, network, now});
  }
  return started;
}

std::size_t drain_raster_tile_results(TileStore& store, const base::Clock& clock,
                                      const std::function<void(const TileKey&, DecodedTile&&)>& ready) {
  const base::SysTime now = clock.now();
  std::size_t n = 0;
  // Answers first: a host that is back lets every missing tile go in this frame.
  while (auto message = store.tiles->try_recv()) {
    ++n;
    if (auto* failed = std::get_if<RasterTileFailed>(&*message)) {
      store.requested.erase(failed->key);
      // A cache miss says nothing about the host, so it only moves the tile on to the download
      // step and skips the failure handling below.
      if (failed->not_cached) {
        if (store.cache_reads > 0) --store.cache_reads;
        store.not_cached.insert(failed->key);
        continue;
      }
      store.failed_tiles.insert(failed->key);
      tile_host_failed(store.hosts, std::move(failed->failure), failed->sent_at, now);
      continue;
    }
    auto& arrived = std::get<RasterTileReady>(*message);
    // An empty host marks a tile read from disk, which frees a read slot instead of counting as a
    // host's answer.
    if (arrived.host.empty()) {
      if (store.cache_reads > 0) --store.cache_reads;
    } else {
      tile_host_answered(store.hosts, arrived.host, now);
    }
    DecodedTile& tile = arrived.tile;
    const TileKey key{tile.source, tile.x, tile.z, tile.y};
    // Once evicted, the tile is therefore looked for on disk again before its host is asked.
    store.not_cached.erase(key);
    store.failed_tiles.erase(key);
    ready(key, std::move(tile));
  }
  // Runs after the channel is empty, so an answer that came in for this frame is counted before a
  // host is judged silent.
  watch_tile_hosts(store.hosts, now, store.host_silence);
  // Rebuilt on each drain, so the failure of a host that has recovered disappears by itself.
  store.failures.clear();
  for (const auto& [source, name] : store.source_hosts)
    if (const auto host = store.hosts.find(name); host != store.hosts.end() && host->second.failure)
      store.failures[source] = *host->second.failure;
  return n;
}

std::size_t apply_raster_tile_results(TileStore& store, const base::Clock& clock,
                                      const std::function<HeldTile(DecodedTile&&)>& upload) {
  return drain_raster_tile_results(store, clock, [&](const TileKey& key, DecodedTile&& tile) {
    // Without an uploader an empty entry is still held, and the tile is not asked for again while
    // it stays.
    HeldTile held = upload ? upload(std::move(tile)) : HeldTile{};
    // A tile pushed out of the held map may be fetched again when it is next in view.
    if (auto evicted = store.held.put(key, std::move(held))) store.requested.erase(evicted->first);
  });
}

std::size_t request_basemap_thumbnails(TileStore& store, std::span<const BasemapKind> kinds) {
  std::size_t pending = 0;
  for (const auto& [kind, state] : store.thumbnails)
    if (std::holds_alternative<ThumbnailPending>(state)) ++pending;
  std::size_t started = 0;
  for (BasemapKind kind : kinds) {
    if (pending >= kMaxPendingThumbnails) break;
    // Covers both pending and answered kinds, so each is asked once as long as its entry remains.
    if (store.thumbnails.contains(kind)) continue;
    auto url = tile_url_for(kind, kThumbZ, kThumbX, kThumbY, false, store.mapbox_key, store.maptiler_key,
                            store.custom_template);
    if (!url) continue;
    std::optional<std::filesystem::path> cache_path;
    // The preview URL carries no chosen time, so the path takes none either and lands in the
    // "default" folder.
    if (store.tile_folder)
      cache_path = raster_tile_cache_path(*store.tile_folder, kind, false, store.custom_template,
                                          std::nullopt, kThumbZ, kThumbX, kThumbY);
    store.thumbnails.emplace(kind, ThumbnailPending{});
    spawn_thumbnail_job(ThumbnailJob{store.runtime, store.thumbnail_results, std::move(*url),
                                     std::move(cache_path), store.client, store.repaint, kind});
    ++pending;
    ++started;
  }
  return started;
}

std::size_t apply_basemap_thumbnails(
    TileStore& store,
    const std::function<std::shared_ptr<const TileTexture>(BasemapKind, RgbaImage&&)>& upload) {
  std::size_t n = 0;
  while (auto message = store.thumbnail_results->try_recv()) {
    ++n;
    // No image: an empty handle, so the picker shows none and does not ask again.
    std::shared_ptr<const TileTexture> texture;
    if (message->image && upload) texture = upload(message->kind, std::move(*message->image));
    // Replacing the pending state frees one of the slots that request_basemap_thumbnails counts.
    store.thumbnails[message->kind] = std::move(texture);
  }
  return n;
}

}  // namespace gustline
