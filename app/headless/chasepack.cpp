// --headless-chasepack: fills the tile cache of one raster basemap around a
// point over a range of zooms, so the map can be shown there without a network.

#include <cmath>
#include <system_error>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/tiles/cache.hpp"
#include "app/tiles/prefetch.hpp"
#include "app/tiles/region.hpp"
#include "app/tiles/tile_range.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/exception_words.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

// A wide radius at a deep zoom covers millions of tiles; past this many the
// pack is refused before anything is asked of a tile server.
constexpr std::uint64_t kMaxChasepackJobs = 100'000;
constexpr double kKmPerDegree = 111.0;

std::string no_jobs(const std::string& style) {
  return "no jobs for style '" + style + "' (pick a raster basemap slug, e.g. carto-dark)";
}

}  // namespace

base::Status run_headless_chasepack(double lat, double lon, double radius_km, std::uint8_t max_zoom,
                                    const std::string& basemap) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(radius_km))
    return base::fail("centre and radius must be finite numbers");
  std::unique_ptr<base::Runtime> runtime;
  try {
    runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{kPrefetchWorkers, 1});
  } catch (const std::system_error& e) {
    return base::fail(base::exception_words(e));
  }
  const BasemapKind kind = basemap_kind_from_key(basemap);
  const double d_lat = radius_km / kKmPerDegree;
  const double d_lon =
      radius_km / (kKmPerDegree * std::max(std::abs(std::cos(lat * base::kRadPerDeg)), 0.01));
  const std::uint8_t z_min = std::max<std::uint8_t>(max_zoom < 4 ? 0 : max_zoom - 4, 2);

  TileStore store = spawn_tile_store(*runtime, tile_store_config(0));
  // Kinds without raster tiles (or without the key their source needs) give
  // no job whatever the box.
  if (!store.tile_folder || is_goes_kind(kind) ||
      !tile_url_for(kind, 0, 0, 0, store.high_dpi, store.mapbox_key, store.maptiler_key,
                    store.custom_template))
    return base::fail(no_jobs(basemap));
  const std::uint8_t last = std::min(max_zoom, basemap_max_zoom(kind, store.custom_max_zoom));
  const double west = lon - d_lon, east = lon + d_lon, south = lat - d_lat, north = lat + d_lat;
  const std::uint64_t covering = count_tiles_covering_bbox(west, south, east, north, z_min, last);
  if (covering > kMaxChasepackJobs)
    return base::fail(
        fmt::format("{} tiles (z{}-{}) are more than the {} one pack may hold: pick a smaller "
                    "radius or zoom",
                    covering, z_min, max_zoom, kMaxChasepackJobs));
  const std::filesystem::path folder =
      *store.tile_folder / basemap_tile_cache_key(kind, store.high_dpi, store.custom_template) / "default";
  std::vector<TileDownloadRequest> jobs = collect_requests(
      basemap_tile_requests(kind, store.mapbox_key, store.maptiler_key, store.custom_template,
                            tiles_covering_bbox(west, south, east, north, z_min, last), folder));
  if (jobs.empty()) return base::fail(no_jobs(basemap));

  const std::size_t total = jobs.size();
  auto progress = base::make_channel<PrefetchOutcome>();
  spawn_tile_prefetch_workers(*runtime, std::move(jobs), std::make_shared<std::atomic<bool>>(false),
                              progress);
  std::uint64_t cached = 0, fetched = 0, errors = 0, bytes = 0;
  std::string last_error;
  {
    JobProgress shown = JobProgress::on_stderr(fmt::format("{} tiles", basemap));
    for (std::size_t got = 0; got < total; ++got) {
      auto outcome = progress->recv();
      if (!outcome) break;  // every worker has ended
      if (!outcome->ok) {
        ++errors;
        last_error = std::move(outcome->error);
      } else if (outcome->bytes == 0)
        ++cached;
      else {
        ++fetched;
        bytes += outcome->bytes;
      }
      shown.update(got + 1, total, bytes);
    }
  }
  progress->close();
  report("{} tiles (z{}-{}, {}): {} cached, {} fetched, {} errors, {} MB", total, z_min, max_zoom, basemap,
         cached, fetched, errors, base::fixed_number(static_cast<double>(bytes) / 1'000'000.0, 1));
  // A pack of which no tile could be had made nothing.
  if (cached == 0 && fetched == 0)
    return base::fail(fmt::format("none of the {} tiles could be had: {}", total,
                                  last_error.empty() ? std::string("no answer") : last_error));
  return {};
}

}  // namespace gustline
