#include "app/frame/fetch_starts/derived_layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/frame/fetch_starters.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;
constexpr std::array kDerivedKinds = {K::CompositeLocal, K::VilLocal, K::VilDensity,
                                      K::EtopLocal,      K::HailMehs, K::HailPosh};
constexpr std::uint8_t kHailBits = 0x30;

std::int32_t whole_metres(double m) {
  if (std::isnan(m)) return 0;
  if (m >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (m <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(m);
}


}  // namespace

std::uint8_t derived_layer_mask(const AppMapState& map) {
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < kDerivedKinds.size(); ++i)
    if (grid_kind_shown(map, kDerivedKinds[i])) mask |= static_cast<std::uint8_t>(1u << i);
  return mask;
}

bool is_derived_layer_kind(GridOverlayKind kind) {
  return std::ranges::find(kDerivedKinds, kind) != kDerivedKinds.end();
}

std::optional<DerivedLayerJob> derived_layer_start(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                   AppServices& services, Instant now) {
  FetchStarts& s = feeds.fetch_starts;
  const Pane& pane = map.panes.at(map.active_pane);
  std::uint8_t mask = derived_layer_mask(map);
  if (!pane.live) mask &= static_cast<std::uint8_t>(~kHailBits);
  if (mask == 0) {
    s.derived_key.reset();
    return std::nullopt;
  }
  std::optional<std::pair<double, double>> freezing;
  if (mask & kHailBits) {
    const auto& level = feeds.feeds.freezing_levels;
    if (!level || !pane.site || level->site != *pane.site)
      refresh_site_freezing_level(map, feeds, services, now);
    else
      freezing = std::pair{level->zero_c_m, level->k253_m};
  }
  const dezova::RadarSite* site = pane.site ? dezova::find_radar_site(*pane.site) : nullptr;
  const double elevation = site ? static_cast<double>(static_cast<std::int16_t>(site->elevation)) : 0.0;
  if (!pane.scan || !pane.scan->scan) return std::nullopt;
  DerivedLayerKey key{pane.scan->name, settings.settings.etop_dbz, mask,
                      freezing ? whole_metres(freezing->first) : 0};
  if (s.derived_key == key) return std::nullopt;
  // Fewer than two reflectivity tilts make no column: nothing to derive yet.
  if (!pane.scan->moments[0] || pane.scan->tilt_count < 2) return std::nullopt;
  s.derived_key = std::move(key);
  DerivedLayerJob job;
  job.scan = pane.scan->scan;
  job.request.freezing_levels = freezing;
  job.request.site_elevation_m = elevation;
  job.request.echo_top_dbz = settings.settings.etop_dbz;
  job.request.valid_time = pane.scan->time;
  // A group is computed whole: its grids come from the same columns.
  job.request.wanted = static_cast<std::uint8_t>(((mask & 0x0F) ? 0x0F : 0) | ((mask & kHailBits) ? kHailBits : 0));
  job.request.grid_limit = effective_grid_limit(map.max_texture_side);
  return job;
}

void run_derived_layer_job(const PayloadSink<GridPayload>& send, const std::function<void()>& repaint,
                           DerivedLayerJob job) {
  LocalGridsJob grids;
  grids.request = job.request;
  const auto& scan = *job.scan;
  for (std::size_t t = 0; t < radar_archive::scan_tilt_angles(scan.sweeps).size(); ++t)
    if (auto image = dezova::build_sweep_image(scan, dezova::Moment::Reflectivity, t, nullptr))
      grids.sweeps.push_back(std::move(*image));
  job.scan.reset();
  run_local_radar_grids_task(send, repaint, std::move(grids));
}

}  // namespace gustline
