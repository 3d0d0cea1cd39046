/*
 * Decides each frame whether a pane draws radar, and hands over a new upload only when an input of
 * the picture changed. radar_layer_step settles the scan, tilt and moment, gathers the inputs in a
 * RadarBuildKey and compares it with the one stored for the pane. On a difference it gets the
 * sweep image and either builds the upload or, when the picture's key is remembered, passes a
 * deferred build. The key is stored only once an image was there, so a pending or failed one is
 * asked for again next frame if the inputs still differ.
 */
#include "app/pane/radar_layer.hpp"

#include <bit>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

#include "app/pane/first_sweep_timing.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/radar_lut.hpp"
#include "base/numeric.hpp"
#include "base/process_wide.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr auto kVelocity = static_cast<std::uint8_t>(dezova::moment_index(dezova::Moment::Velocity));

// Compares ids with ASCII case folded, so "tokc" and "TOKC" match; a pane without a site counts as
// not TDWR.
bool is_tdwr_site(const std::optional<std::string>& site) {
  if (!site) return false;
  for (const auto& row : dezova::tdwr_sites()) {
    if (row.id.size() != site->size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < site->size() && same; ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      same = lower(row.id[i]) == lower((*site)[i]);
    }
    if (same) return true;
  }
  return false;
}

// Values behind a switch count only while it is on, so a leftover threshold or motion forces no
// rebuild. Motion is compared by its bits, which lets a NaN equal itself instead of rebuilding
// every frame. Colour tables and the precipitation grid are compared by pointer, so a reload
// counts as a change even with equal contents. The scan itself is not compared: a swapped scan
// with the same inputs brings a new upload only once the pane's entry is gone from the keys.
bool unchanged(const RadarBuildKey& a, const RadarBuildKey& b) {
  const bool same_threshold =
      a.has_threshold == b.has_threshold && (!a.has_threshold || a.threshold == b.threshold);
  const bool same_motion =
      a.storm_relative == b.storm_relative &&
      (!a.storm_relative ||
       (std::bit_cast<std::uint32_t>(a.motion_east) == std::bit_cast<std::uint32_t>(b.motion_east) &&
        std::bit_cast<std::uint32_t>(a.motion_north) == std::bit_cast<std::uint32_t>(b.motion_north)));
  const bool same_tint = a.tint == b.tint && (!a.tint || a.precip_grid == b.precip_grid);
  return a.site == b.site && a.moment == b.moment && a.tilt == b.tilt && same_threshold &&
         a.smoothing == b.smoothing && a.color_tables == b.color_tables && same_motion &&
         a.dealias == b.dealias && same_tint;
}

// The picture keys of radar uploads built lately, by the sweep image they
// came from (held weakly) and what they were built with: a loop stepping back
// onto a frame hands the renderer the key and how to build the upload,
// without building it or hashing its codes, so a step whose picture is kept
// costs neither. Frame thread only.
class BuiltPictureKeys {
 public:
  static constexpr std::size_t kKept = 64;
  struct Inputs {
    // Held as an owner, so the address cannot be reused by another load while the entry stands and
    // pointer equality keeps its meaning.
    std::shared_ptr<const MomentColorTables> tables;
    std::uint8_t moment = 0;
    std::optional<float> threshold;
    bool smoothing = false;
    std::optional<StormMotion> motion;
    bool operator==(const Inputs& o) const {
      return tables == o.tables && moment == o.moment && threshold == o.threshold && smoothing == o.smoothing &&
             motion.has_value() == o.motion.has_value() &&
             (!motion || (std::bit_cast<std::uint32_t>(motion->east) == std::bit_cast<std::uint32_t>(o.motion->east) &&
                          std::bit_cast<std::uint32_t>(motion->north) == std::bit_cast<std::uint32_t>(o.motion->north)));
    }
  };
  // Returns 0 for a picture not kept. The bare address is a cheap first test; locking the weak
  // pointer then confirms the same live sweep, because a new image may sit at the address of a
  // freed one.
  std::uint64_t find(const SharedSweep& sweep, const Inputs& in) const {
    for (const Kept& k : kept_)
      if (k.at == sweep.get() && k.inputs == in && k.sweep.lock() == sweep) return k.key;
    return 0;
  }
  void keep(const SharedSweep& sweep, const Inputs& in, std::uint64_t key) {
    // Entries of freed sweeps can never match again, so they go first; only then does the limit
    // push out the oldest.
    std::erase_if(kept_, [](const Kept& k) { return k.sweep.expired(); });
    kept_.push_back({sweep, sweep.get(), in, key});
    while (kept_.size() > kKept) kept_.pop_front();
  }

 private:
  struct Kept {
    std::weak_ptr<const dezova::SweepImage> sweep;
    // For comparison only; it may dangle once the sweep is freed, so it must not be dereferenced.
    const dezova::SweepImage* at;
    Inputs inputs;
    std::uint64_t key;
  };
  std::deque<Kept> kept_;
};

}  // namespace

bool radar_moment_dealiased(const std::optional<std::string>& site, std::uint8_t moment, bool dealias_velocity) {
  // The range test comes first because it guards the table lookup behind it.
  return moment < dezova::kMoments.size() && dezova::kMoments[moment].dealiased && dealias_velocity &&
         !is_tdwr_site(site);
}

std::array<float, 2> storm_motion_components(float direction_deg, float speed_kt) {
  const float speed = speed_kt / base::kKnotsPerMetrePerSecondF;
  // The angle runs clockwise from north, so the sine gives east and the cosine north: 90° at 20 kt
  // gives about 10.3 m/s east and nearly 0 north.
  const float angle = direction_deg * static_cast<float>(base::kRadPerDeg);
  return {speed * std::sin(angle), speed * std::cos(angle)};
}

namespace {

// The moment the layer shows of `entry`: the pane's product, else the first
// the scan holds; none when it holds none.
std::optional<std::uint8_t> radar_layer_moment(const Pane& pane, const PaneScan& entry) {
  if (const auto shown = static_cast<std::uint8_t>(dezova::moment_index(pane.product)); entry.moments[shown])
    return shown;
  for (std::uint8_t m = 0; m < entry.moments.size(); ++m)
    if (entry.moments[m]) return m;
  return std::nullopt;
}

}  // namespace

// Scan, tilt, moment and dealiasing must be chosen just as in radar_layer_step, or the image made
// ready here is not the one that step looks up. The result is dropped, as the call is made only to
// get the build going.
void ask_radar_layer_sweep(Pane& pane, bool dealias_velocity, const SweepBuilds& builds) {
  PaneScan* first = first_sweep_on_screen(pane);
  if ((!pane.scan && !first) || !pane.radar_on) return;
  PaneScan& entry = first ? *first : *pane.scan;
  if (!first) hold_pane_tilt(pane, entry.tilt_count);
  const std::size_t tilt = first ? 0 : static_cast<std::size_t>(pane.tilt);
  const auto moment = radar_layer_moment(pane, entry);
  if (!moment) return;
  (void)pane_sweep_image_off_frame(entry, *moment, tilt, radar_moment_dealiased(pane.site, *moment, dealias_velocity),
                                   builds);
}

RadarLayerStep radar_layer_step(Pane& pane, std::uint64_t index, RadarBuildKeys& keys,
                                const RadarLayerInputs& in) {
  PaneScan* first = first_sweep_on_screen(pane);
  if ((!pane.scan && !first) || !pane.radar_on) {
    // Forgetting the key makes the next step with radar on build a full upload again. The on-map
    // flag is cleared only when there is no scan at all, not when radar is merely switched off.
    keys.erase(index);
    if (!pane.scan && !first) pane.radar_on_map = false;
    return {};
  }
  // A first sweep holds the pane's tilt alone: it is its tilt 0, and the
  // pane's tilt is not clamped to it.
  PaneScan& entry = first ? *first : *pane.scan;
  if (!first) hold_pane_tilt(pane, entry.tilt_count);
  const std::size_t entry_tilt = first ? 0 : static_cast<std::size_t>(pane.tilt);

  const std::optional<std::uint8_t> moment = radar_layer_moment(pane, entry);
  // Nothing drawable in the scan: keep what the renderer was last given;
  // there is no picture to wait for.
  if (!moment) {
    pane.radar_on_map = true;
    return {.draw = true};
  }

  RadarBuildKey key;
  key.pane = index;
  key.site = entry.site;
  key.moment = *moment;
  key.tilt = pane.tilt;
  if (pane.threshold_on[*moment] && pane.thresholds[*moment]) {
    key.has_threshold = true;
    key.threshold = *pane.thresholds[*moment];
  }
  std::optional<StormMotion> motion;
  // Both tests are needed: a pane set to another product may fall back to velocity when the scan
  // lacks that product, and is then drawn without the storm's motion taken off.
  if (pane.product == dezova::Moment::Velocity && *moment == kVelocity && pane.srv) {
    const auto [east, north] = storm_motion_components(pane.storm_motion_dir_deg, pane.storm_motion_kt);
    motion = StormMotion{east, north};
    key.storm_relative = true;
    key.motion_east = motion->east;
    key.motion_north = motion->north;
  }
  key.smoothing = pane.smooth;
  key.dealias = radar_moment_dealiased(pane.site, *moment, in.dealias_velocity);
  key.tint = in.precip_tint;
  if (key.tint) key.precip_grid = in.precip_grid;
  key.color_tables = in.tables;
  const PrecipFlagGrid* tint_grid = key.precip_grid.get();

  // The usual way out: with nothing changed, the step costs one lookup and one comparison.
  if (auto found = keys.find(index); found != keys.end() && unchanged(found->second, key))
    return {.draw = true};

  auto built = in.builds ? pane_sweep_image_off_frame(entry, *moment, entry_tilt, key.dealias, *in.builds)
                         : pane_sweep_image(entry, *moment, entry_tilt, key.dealias, in.references);
  // No value means the image is still being built. The key is left unstored on purpose, so the
  // next frame comes past the comparison and asks again.
  if (!built) return {.draw = true};
  auto& sweep = *built;
  if (!sweep) {
    pane.error = std::move(sweep.error());
    return {};
  }
  // Static, so a deferred build that runs after this call can still refer to it.
  static const ColorTable kNoTable{};
  const std::optional<float> threshold = key.has_threshold ? std::optional{key.threshold} : std::nullopt;
  // The sweep and the tables are captured as shared owners because the build may run later. The
  // tint grid is a bare pointer that keeps nothing alive, which is why a tinted upload is not
  // deferred.
  const auto build = [sweep = *sweep, tables = in.tables, moment = *moment, threshold, smoothing = key.smoothing,
                      motion, tint_grid] {
    const ColorTable& table = tables ? tables->tables[moment] : kNoTable;
    return build_radar_uniform_and_lut(*sweep, table, threshold, smoothing, motion, tint_grid);
  };
  RadarLayerStep out{.draw = true};
  // The tint's grid is the frame's: an upload with it is built now.
  const BuiltPictureKeys::Inputs built_with{in.tables, *moment, threshold, key.smoothing, motion};
  // A result of 0 covers both a tinted picture and one not remembered, and either is built at
  // once. Tinted pictures are not remembered below either, since the remembered inputs carry no
  // grid.
  if (const std::uint64_t known =
          tint_grid ? 0 : base::process_wide<BuiltPictureKeys>().find(*sweep, built_with)) {
    RadarUpload up;
    up.picture_key = known;
    up.deferred = std::make_shared<const std::function<RadarUpload()>>(build);
    out.radar = std::move(up);
  } else {
    out.radar = build();
    if (!tint_grid) base::process_wide<BuiltPictureKeys>().keep(*sweep, built_with, out.radar->picture_key);
  }
  keys.insert_or_assign(index, std::move(key));
  pane.radar_on_map = true;
  note_sweep_to_map(entry.site, entry.generation);
  return out;
}

}  // namespace gustline
