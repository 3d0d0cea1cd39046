/*
 * Derives grids such as composite, VIL, echo tops and hail from the active pane's radar volume and
 * puts them into the map's overlays. On each call derived_layer_start either shows grids already
 * kept or hands back at most one job, which the caller passes to run_derived_layer_job. The two
 * meet only in a process-wide store behind a mutex: the job files its grids there, and a later
 * call finds and shows them. While a loop plays, spare calls prepare the frames ahead.
 */
#include "app/frame/fetch_starts/derived_layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <bit>
#include <deque>
#include <limits>
#include <mutex>

#include "app/frame/fetch_starters.hpp"
#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/grid_overlay.hpp"
#include "app/render/palettes.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

using K = GridOverlayKind;
// The order is fixed: entry i is bit i of the layer mask. The first four form the group 0x0F and
// the two hail kinds the group 0x30, so a moved entry would change which group is computed.
constexpr std::array kDerivedKinds = {K::CompositeLocal, K::VilLocal, K::VilDensity,
                                      K::EtopLocal,      K::HailMehs, K::HailPosh};
constexpr std::uint8_t kHailBits = 0x30;

// Converting a NaN or an out-of-range double to an integer is undefined, so those are settled
// first. The rest drops its fraction: 3899.7 gives 3899.
std::int32_t whole_metres(double m) {
  if (std::isnan(m)) return 0;
  if (m >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (m <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(m);
}



// The inputs of a computation besides the volume; two jobs of equal inputs
// derive the same grids.
bool same_inputs(const DerivedLayerJob& a, const DerivedLayerJob& b) {
  const auto& x = a.request;
  const auto& y = b.request;
  // The threshold is compared by its bits, so even a NaN equals itself and cannot make every
  // lookup miss. The valid time is left out because it goes with the volume, not with the inputs.
  return x.freezing_levels == y.freezing_levels && x.site_elevation_m == y.site_elevation_m &&
         std::bit_cast<std::uint32_t>(x.echo_top_dbz) == std::bit_cast<std::uint32_t>(y.echo_top_dbz) &&
         x.wanted == y.wanted && x.grid_limit == y.grid_limit && a.color_tables == b.color_tables;
}

// Grids computed lately, by the decoded volume they came from (held weakly:
// a volume gone from every cache finds none), and the computations running.
// Enough for a 30-frame loop of one pane with a group or two.
class KeptDerivedGrids {
 public:
  static constexpr std::size_t kKept = 36;

  std::shared_ptr<const DerivedGrids> find(const radar_archive::SharedScan& volume, const DerivedLayerJob& in) const {
    std::lock_guard lock(mutex_);
    // The address is the cheap first test. Locking the weak pointer then proves it is the same
    // volume, since a new one may be allocated where a freed one stood.
    for (const Kept& k : kept_)
      if (k.at == volume.get() && same_inputs(k.inputs, in) && k.volume.lock() == volume) return k.grids;
    return nullptr;
  }
  bool computing(const radar_archive::SharedScan& volume, const DerivedLayerJob& in) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(running_, [&](const Running& r) { return r.at == volume.get() && same_inputs(r.inputs, in); });
  }
  bool any_computing() const {
    std::lock_guard lock(mutex_);
    return !running_.empty();
  }
  // Lists the job as running until the returned token goes.
  std::shared_ptr<void> list(const DerivedLayerJob& job) {
    // The number is the entry's own, so a token removes just its entry even if an equal job is
    // listed too.
    const std::uint64_t n = ++listed_;
    {
      std::lock_guard lock(mutex_);
      running_.push_back({n, job.scan.get(), inputs_of(job)});
    }
    // A shared pointer runs its deleter even when it holds null. The entry therefore goes when the
    // last copy of the token does, also for a job that is dropped without being run.
    return std::shared_ptr<void>(nullptr, [this, n](void*) {
      std::lock_guard lock(mutex_);
      std::erase_if(running_, [n](const Running& r) { return r.n == n; });
    });
  }
  void keep(const DerivedLayerJob& job, std::shared_ptr<const DerivedGrids> grids) {
    std::lock_guard lock(mutex_);
    // Entries whose volume is gone are cleared here, as is an older result of the same job, so one
    // volume and one set of inputs have a single entry.
    std::erase_if(kept_, [&](const Kept& k) {
      return k.volume.expired() || (k.at == job.scan.get() && same_inputs(k.inputs, job));
    });
    // New entries go to the back and lookups do not reorder them, so beyond the limit the oldest
    // computed grids leave first, however recently they were shown.
    kept_.push_back({job.scan, job.scan.get(), inputs_of(job), std::move(grids)});
    while (kept_.size() > kKept) kept_.pop_front();
  }

 private:
  // Leaves out the scan and the token on purpose: a kept copy of the scan would hold the volume in
  // memory, and a kept copy of the token would leave the job listed as running.
  static DerivedLayerJob inputs_of(const DerivedLayerJob& job) {
    DerivedLayerJob in;
    in.request = job.request;
    in.color_tables = job.color_tables;
    return in;
  }
  struct Kept {
    std::weak_ptr<const radar_archive::RadarScan> volume;
    // Only compared, never dereferenced: the volume may be gone.
    const radar_archive::RadarScan* at;
    DerivedLayerJob inputs;  // without the volume
    std::shared_ptr<const DerivedGrids> grids;
  };
  struct Running {
    std::uint64_t n;
    const radar_archive::RadarScan* at;  // the job holds the volume meanwhile
    DerivedLayerJob inputs;
  };
  mutable std::mutex mutex_;
  std::deque<Kept> kept_;
  std::vector<Running> running_;
  std::atomic<std::uint64_t> listed_{0};
};

KeptDerivedGrids& kept_grids() {
  static KeptDerivedGrids grids;
  return grids;
}

// Counts the computations run, not the grids they yield.
std::atomic<std::uint64_t> g_computations{0};
std::atomic<std::uint64_t> g_grid_ids{0};

FieldGrid field_of(const dezova::ModelGrid& g) {
  return FieldGrid{g.values, static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny),
                   g.west,   g.east,                           g.north, g.south};
}

// The job for `volume` with the inputs of the frame's wanted layers.
DerivedLayerJob job_for(radar_archive::SharedScan volume, const DerivedLayerJob& inputs, base::SysTime valid) {
  // The token is left empty; the caller lists the job and fills it in.
  DerivedLayerJob job;
  job.scan = std::move(volume);
  job.request = inputs.request;
  job.request.valid_time = valid;
  job.color_tables = inputs.color_tables;
  return job;
}

// The kept grids into the overlay entries, each valid at its volume's time.
void show_derived_grids(AppMapState& map, const DerivedGrids& grids) {
  for (const DerivedGrid& g : grids) apply_named_grid(map, g.upload, g.valid);
}

}  // namespace

// With VilLocal and HailPosh shown the mask is 0x02 | 0x20 = 0x22.
std::uint8_t derived_layer_mask(const AppMapState& map) {
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < kDerivedKinds.size(); ++i)
    if (grid_kind_shown(map, kDerivedKinds[i])) mask |= static_cast<std::uint8_t>(1u << i);
  return mask;
}

bool is_derived_layer_kind(GridOverlayKind kind) {
  return std::ranges::find(kDerivedKinds, kind) != kDerivedKinds.end();
}

// A returned job is already listed as running, and it stays so until it is run or destroyed.
// Holding on to one unrun would stop the computing ahead.
std::optional<DerivedLayerJob> derived_layer_start(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                                   AppServices& services, Instant now) {
  FetchStarts& s = feeds.fetch_starts;
  const Pane& pane = map.panes.at(map.active_pane);
  std::uint8_t mask = derived_layer_mask(map);
  // A pane that is not live gets no hail grids and asks for no freezing level here. If hail was
  // all that was shown, the mask becomes 0 and the key is cleared below.
  if (!pane.live) mask &= static_cast<std::uint8_t>(~kHailBits);
  if (mask == 0) {
    // Forgetting the key makes the same volume count as new once a layer is switched on again.
    s.derived_key.reset();
    s.derived_shown = false;
    return std::nullopt;
  }
  std::optional<std::pair<double, double>> freezing;
  if (mask & kHailBits) {
    const auto& level = feeds.feeds.freezing_levels;
    // The other grids do not wait for the level. Its arrival changes the key, say from 0 to 3900
    // m, and that starts a computation which includes it.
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
  // Fewer than two reflectivity tilts make no column: nothing to derive yet.
  if (!pane.scan->moments[0] || pane.scan->tilt_count < 2) return std::nullopt;
  DerivedLayerJob inputs;
  inputs.request.freezing_levels = freezing;
  inputs.request.site_elevation_m = elevation;
  inputs.request.echo_top_dbz = settings.settings.etop_dbz;
  // A group is computed whole: its grids come from the same columns.
  inputs.request.wanted = static_cast<std::uint8_t>(((mask & 0x0F) ? 0x0F : 0) | ((mask & kHailBits) ? kHailBits : 0));
  inputs.request.grid_limit = effective_grid_limit(map.max_texture_side);
  inputs.color_tables = map.color_tables;
  KeptDerivedGrids& store = kept_grids();
  // A new key starts its computation once (unless kept or being computed);
  // until its grids are shown, each frame looks for them.
  const bool new_key = s.derived_key != key;
  if (new_key) {
    s.derived_key = std::move(key);
    s.derived_shown = false;
  }
  if (!s.derived_shown) {
    // Looked up before any start, so a volume seen earlier in a loop is shown at once.
    if (const auto grids = store.find(pane.scan->scan, inputs)) {
      show_derived_grids(map, *grids);
      s.derived_shown = true;
    } else if (new_key && !store.computing(pane.scan->scan, inputs)) {
      DerivedLayerJob job = job_for(pane.scan->scan, inputs, pane.scan->time);
      // Listed before it is handed out, so a call made before the job begins already sees it as
      // being computed.
      job.listed = store.list(job);
      return job;
    } else {
      return std::nullopt;
    }
  }
  // The frame's own grids shown: a playing loop's frames, from the one after
  // this on, computed ahead one at a time.
  if (!pane.playing || pane.frame_keys.size() < 2 || store.any_computing()) return std::nullopt;
  const std::size_t n = pane.frame_keys.size();
  // Starts after the frame on show and wraps round: with 5 frames and the cursor at 3 it tries 4,
  // 0, 1 and 2.
  for (std::size_t step = 1; step < n; ++step) {
    const std::string& frame_key = pane.frame_keys[(pane.frame_cursor + step) % n];
    const auto* cached = map.volume_cache.peek(frame_key);
    // Only volumes already in the cache are used; a missing one is passed over, not fetched.
    if (!cached || !*cached || radar_archive::scan_tilt_angles((*cached)->sweeps).size() < 2) continue;
    if (store.find(*cached, inputs)) continue;
    const auto time = parse_compact_timestamp(frame_key);
    // A frame key that does not parse as a time leaves the grids valid at the clock's epoch.
    DerivedLayerJob job = job_for(*cached, inputs, time.value_or(base::SysTime{}));
    job.listed = store.list(job);
    return job;
  }
  return std::nullopt;
}

void run_derived_layer_job(const std::function<void()>& repaint, DerivedLayerJob job) {
  std::vector<dezova::SweepImage> sweeps;
  const auto& scan = *job.scan;
  // A tilt that yields no reflectivity image is left out, so there may be fewer images than tilts.
  for (std::size_t t = 0; t < radar_archive::scan_tilt_angles(scan.sweeps).size(); ++t)
    if (auto image = dezova::build_sweep_image(scan, dezova::Moment::Reflectivity, t, nullptr))
      sweeps.push_back(std::move(*image));
  ++g_computations;
  auto derived = dezova::derive_local_radar_grids(sweeps, job.request);
  // The images are no longer needed, and dropping them now frees their memory before the uploads
  // are built.
  sweeps.clear();
  auto grids = std::make_shared<DerivedGrids>();
  // Table 0 is reflectivity.
  static const MomentColorTables kDefaults;
  const ColorTable& reflectivity = (job.color_tables ? *job.color_tables : kDefaults).tables[0];
  for (auto& [kind, grid] : derived) {
    DerivedGrid g;
    auto upload = std::make_shared<GridUpload>(
        build_grid_overlay(reflectivity, static_cast<GridOverlayKind>(kind), field_of(grid)));
    // Each upload gets a fresh id, so a grid computed again is not taken for the earlier one.
    upload->id = ++g_grid_ids;
    g.upload = std::move(upload);
    g.valid = grid.valid_time;
    grids->push_back(std::move(g));
  }
  // The order matters: the grids are filed while the job is still listed, so no call finds it
  // neither kept nor running. Filing needs the scan, so that is released afterwards, and the
  // repaint comes last so that the frame it brings finds the grids.
  kept_grids().keep(job, std::move(grids));
  job.scan.reset();
  job.listed.reset();
  if (repaint) repaint();
}

// Only looks; a miss gives null and starts nothing.
std::shared_ptr<const DerivedGrids> kept_derived_grids(const radar_archive::SharedScan& volume,
                                                       const DerivedLayerJob& inputs) {
  return kept_grids().find(volume, inputs);
}

std::uint64_t derived_grid_computations() { return g_computations.load(); }

}  // namespace gustline
