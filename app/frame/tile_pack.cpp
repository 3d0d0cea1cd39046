/*
 * Builds the list of tiles that cover the active pane's view, hands it to download workers and
 * follows their progress. start_offline_pack picks the layers, counts their tiles, joins the
 * requests and stores a job in map.tile_pack; drain_offline_pack, called each frame, adds up
 * outcomes from the job's channel until the pack is complete. The presence of that job is what
 * marks a pack as running: start refuses while it is set, and cancel and drain clear it. The
 * counters outlive the job, until the next pack starts.
 */
#include "app/frame/tile_pack.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/core.h>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/view_bounds.hpp"
#include "app/tasks/url_template.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/elevation.hpp"
#include "app/tiles/region.hpp"
#include "app/tiles/tile_range.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_pipeline.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

using B = BasemapKind;

constexpr const char* kTilePackLog = "gustline::tiles::pack";

std::vector<TileId> tile_pack_tiles(const ViewBounds& box, std::uint8_t lo, std::uint8_t hi) {
  return tiles_covering_bbox(box.west, box.south, box.east, box.north, lo, hi);
}

// Only what the disk lacks: a pack of a view already cached downloads nothing.
void tile_pack_append_missing(std::vector<TileDownloadRequest>& out, std::vector<TileDownloadRequest> more) {
  // With an error code the check does not throw, and a path that cannot be examined counts as
  // missing, so its tile is requested.
  std::error_code ec;
  for (auto& r : more)
    if (!std::filesystem::exists(r.cache_path, ec)) out.push_back(std::move(r));
}

std::uint8_t tile_pack_kind_limit(const TileStore& store, B kind) {
  return basemap_max_zoom(kind, store.custom_max_zoom);
}

}  // namespace

std::vector<TileDownloadRequest> basemap_pack_requests(const TileStore& store, BasemapKind kind,
                                                       const ViewBounds& box, std::uint8_t lo, std::uint8_t hi) {
  // Without a cache folder there is nowhere to put the tiles.
  if (!store.tile_folder || is_goes_kind(kind)) return {};
  const std::uint8_t top = std::min(hi, tile_pack_kind_limit(store, kind));
  // A view zoomed in beyond the kind's limit gives nothing: with lo 17 and a limit of 16, top is
  // 16 and the range is empty.
  if (top < lo) return {};
  // The cache key is computed from the kind, the high-DPI flag and the custom template, so these
  // must be the store's current values for the files to go to the matching folder.
  const std::filesystem::path folder =
      *store.tile_folder / basemap_tile_cache_key(kind, store.high_dpi, store.custom_template) / "default";
  return collect_requests(basemap_tile_requests(kind, store.mapbox_key, store.maptiler_key, store.custom_template,
                                                tile_pack_tiles(box, lo, top), folder));
}

std::vector<TileDownloadRequest> vector_pack_requests(const std::optional<std::string>& tile_template,
                                                      const std::optional<std::filesystem::path>& folder,
                                                      const ViewBounds& box, std::uint8_t lo, std::uint8_t hi) {
  if (!tile_template || !folder) return {};
  // The explicit type is needed because the literal 14 is an int and std::min would not deduce one
  // common type.
  const std::uint8_t top = std::min<std::uint8_t>(hi, 14);
  if (top < lo) return {};
  const auto tiles = tile_pack_tiles(box, lo, top);
  std::vector<TileDownloadRequest> out;
  out.reserve(tiles.size());
  for (const TileId& t : tiles)
    out.push_back({expand_tile_url_template(*tile_template, t.z, t.x, t.y), vector_tile_cache_path(*folder, t),
                   TileBody::any});
  return out;
}

std::vector<TileDownloadRequest> terrain_pack_requests(const std::optional<std::filesystem::path>& tile_folder,
                                                       const ViewBounds& box) {
  if (!tile_folder) return {};
  // A single zoom level, read at the time of the call, so the terrain detail has to be set
  // beforehand.
  const std::uint8_t z = terrain_zoom();
  const auto tiles = tile_pack_tiles(box, z, z);
  std::vector<TileDownloadRequest> out;
  out.reserve(tiles.size());
  for (const TileId& t : tiles)
    out.push_back({terrain_tile_url(t.x, t.y), terrain_tile_path(*tile_folder, t.x, t.y), TileBody::image});
  return out;
}

TilePackStart start_offline_pack(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                 PrefetchConfig config) {
  TilePackState& pack = map.tile_pack;
  // A second start would overwrite the job and lose the handle that cancels the first one.
  if (pack.job) return TilePackStart::running;
  // The index is checked before the pane is taken, and without a runtime there is nothing to run
  // the workers on.
  if (map.panes.empty() || map.active_pane >= map.panes.size() || !services.runtime)
    return TilePackStart::nothing;
  const Pane& pane = map.panes[map.active_pane];
  // The basemap the pane shows: "auto" as the theme has it.
  const B kind = resolve_basemap(pane.basemap, app.style_dark);
  const auto [lo, hi] = active_pane_tile_zoom_range(map, services, settings);
  const ViewBounds box = active_pane_view_bounds(map);
  const Settings& st = settings.settings;
  // Set before the layers are counted and listed, because terrain_pack_requests asks for the
  // terrain zoom when it runs. The setting stays in force even if the pack is then refused.
  set_terrain_detail(st.pack_hires_dem ? 1 : 0);
  // The store may be absent: 19 then stands in as the custom zoom limit, the basemap and satellite
  // layers add nothing, and terrain gets no folder and so no tiles. Vector tiles do not depend on
  // it.
  const TileStore* store = services.tile_store.get();
  const auto layers =
      offline_pack_layers({kind, lo, hi, st.pack_include_vector, st.pack_include_satellite, st.pack_hires_dem,
                           store ? store->custom_max_zoom : std::uint8_t{19}});
  // Counted before anything is listed: each zoom holds four times the tiles
  // of the one before, and the panel's figures may be a frame old.
  const std::uint64_t count = count_pack_tiles(layers, box.west, box.south, box.east, box.north);
  // The count comes from the layers and the box alone, so tiles already on disk count too and a
  // largely cached view can still be refused. Exactly 80,000 tiles pass.
  if (count > kMaxPackTiles) {
    push_status_toast(app, fmt::format("Offline pack: {} tiles is too large — zoom in or narrow the view", count),
                      ToastKind::Error);
    return TilePackStart::too_large;
  }

  const std::optional<std::string> vector_template =
      map.vector_tiles ? map.vector_tiles->tile_template : std::nullopt;
  const std::optional<std::filesystem::path> vector_folder =
      map.vector_tiles ? map.vector_tiles->cache_folder : std::nullopt;
  std::vector<TileDownloadRequest> list;
  for (const PackLayer& l : layers) {
    switch (l.set) {
      case PackTileSet::vector: {
        auto more = vector_pack_requests(vector_template, vector_folder, box, l.lo, l.hi);
        list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        break;
      }
      case PackTileSet::basemap:
        if (store) tile_pack_append_missing(list, basemap_pack_requests(*store, kind, box, l.lo, l.hi));
        break;
      case PackTileSet::satellite:
        if (store)
          tile_pack_append_missing(list, basemap_pack_requests(*store, B::hybrid_satellite, box, l.lo, l.hi));
        break;
      case PackTileSet::terrain:
        tile_pack_append_missing(list, terrain_pack_requests(store ? store->tile_folder : std::nullopt, box));
        break;
    }
  }
  // Returning before the state is reset leaves the figures of the previous pack as they were.
  if (list.empty()) return TilePackStart::nothing;

  // The channel and the cancel flag are made anew for each pack, so workers left over from a
  // cancelled one cannot add to this pack's counts or be revived by it.
  TilePackJob job{base::make_channel<PrefetchOutcome>(), std::make_shared<std::atomic<bool>>(false)};
  pack = TilePackState{};
  // Taken before the list is moved to the workers below; drain_offline_pack measures completion
  // against this number.
  pack.total = list.size();
  pack.kind = kind;
  base::log_info(kTilePackLog, "offline pack: {} tiles to fetch, the {} basemap's", pack.total, basemap_label(kind));
  spawn_tile_prefetch_workers(*services.runtime, std::move(list), job.cancel, job.progress,
                              std::move(config));
  pack.job = std::move(job);
  return TilePackStart::started;
}

void cancel_offline_pack(AppMapState& map) {
  TilePackState& pack = map.tile_pack;
  if (!pack.job) return;
  // The flag is raised before the job is dropped, as the job holds this side's only handle to it.
  // Nothing waits for the workers here, so a new pack may start at once while they wind down.
  pack.job->cancel->store(true);
  pack.job.reset();
}

bool drain_offline_pack(AppMapState& map) {
  TilePackState& pack = map.tile_pack;
  if (!pack.job) return false;
  // Read before the drain: whatever the workers sent before they ended is
  // then in the queue.
  const bool ended = pack.job->progress->closed();
  // Empties the queue in one go, so the counts catch up however many tiles arrived since the last
  // frame.
  while (auto outcome = pack.job->progress->try_recv()) {
    ++pack.received;
    pack.bytes += outcome->bytes;
    if (!outcome->ok) ++pack.failed;
  }
  if (pack.received < pack.total && ended) {
    // The workers stopped short: what never answered did not arrive.
    pack.failed += pack.total - pack.received;
    pack.received = pack.total;
  }
  if (pack.received >= pack.total) {
    base::log_info(kTilePackLog, "offline pack: done, {} of {} tiles, {} failed", pack.received - pack.failed,
                   pack.total, pack.failed);
    // Only the job goes; the counters stay for display.
    pack.job.reset();
    return false;
  }
  return true;
}

void apply_startup_pack_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                const StartupPackOutcome& o) {
  // The order matters: the pack options are stored before the download because start_offline_pack
  // reads them from the settings, and the cancel comes first so that a cancel and a download in
  // one outcome restart the pack. An option left unset keeps its stored value.
  Settings& st = settings.settings;
  if (o.save_start_view && !map.panes.empty() && map.active_pane < map.panes.size()) {
    const Pane& pane = map.panes[map.active_pane];
    // A pane without a site saves nothing and the earlier start view remains.
    if (pane.site) st.start_view = StartView{*pane.site, pane.center_x, pane.center_y, pane.zoom};
  }
  if (o.clear_start_view) st.start_view.reset();
  if (o.include_vector) st.pack_include_vector = *o.include_vector;
  if (o.include_satellite) st.pack_include_satellite = *o.include_satellite;
  if (o.hires_dem) st.pack_hires_dem = *o.hires_dem;
  if (o.cancel) cancel_offline_pack(map);
  if (o.download) start_offline_pack(app, map, settings, services);
}

}  // namespace gustline
