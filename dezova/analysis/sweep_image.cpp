/*
 * Turns one moment of one tilt into a byte image with a row per azimuth bin and a column per gate.
 * Radials are first binned by azimuth, then take one of two paths: straight from raw words to
 * codes, or through a grid of optional values when neighbouring gates are needed, as for derived
 * KDP and dealiased velocity. In the codes 0 means no value, 1 range folded, and 2 to 255 span the
 * moment's value range. Rows are filled in parallel without locks because each one writes only its
 * own slice.
 */
#include "dezova/analysis/sweep_image.hpp"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/frame_thread.hpp"
#include "base/numeric.hpp"
#include "dezova/analysis/dealias.hpp"

namespace dezova {
namespace {

using radar_archive::MomentData;
using radar_archive::MomentValue;
using radar_archive::RadarRadial;
using radar_archive::RadarSweep;

using radar_archive::MomentSlot;

bool sweep_has_slot(const RadarSweep& sweep, MomentSlot slot) {
  return std::ranges::any_of(sweep.radials, [slot](const RadarRadial& r) {
    return radar_archive::moment_slot(r, slot).has_value();
  });
}

// Where a sweep's image of `m` comes from: the moment's own slot, except KDP
// on a sweep that carries none, which is derived from differential phase.
MomentSlot sweep_source_slot(const RadarSweep& sweep, Moment m) {
  const MomentSlot own = moment_source_slot(m);
  if (m == Moment::SpecificDifferentialPhase && !sweep_has_slot(sweep, own))
    return MomentSlot::DifferentialPhase;
  return own;
}

// A sweep with differential phase but no KDP of its own still counts as carrying KDP.
bool sweep_carries(const RadarSweep& sweep, Moment m) {
  return sweep_has_slot(sweep, sweep_source_slot(sweep, m));
}

// Radials of the chosen sweep per image row, each row in sweep order.
using RowBins = std::vector<std::vector<const MomentData*>>;

// The bins point into the sweep's radials and copy nothing, so the scan must stay alive and
// unchanged while they are in use.
RowBins bin_radials(const RadarSweep& sweep, MomentSlot slot, std::size_t gate_count) {
  RowBins bins(kSweepAzBins);
  for (const auto& r : sweep.radials) {
    const auto& data = radar_archive::moment_slot(r, slot);
    // Radials sampled differently from the first one would misplace their gates.
    if (!data || data->gate_count != gate_count) continue;
    bins[sweep_azimuth_row(r.azimuth_deg)].push_back(&*data);
  }
  return bins;
}

// The direct path: raw words coded as they come, 0 and 1 kept, the last
// radial of the row winning gate by gate.
void fill_sweep_image_rows_parallel(const RowBins& bins, std::size_t gate_count, float lo, float hi,
                                    std::vector<std::uint8_t>& codes) {
  tbb::parallel_for(std::size_t{0}, kSweepAzBins, [&](std::size_t row) {
    std::uint8_t* out = codes.data() + row * gate_count;
    for (const MomentData* data : bins[row]) {
      // A radial may hold fewer gates than it declares. Those past its end keep what an earlier
      // radial of the row wrote, or the initial 0. The bound also makes the unchecked dereference
      // of the raw code below valid.
      const std::size_t n = std::min(gate_count, radar_archive::moment_gates_present(*data));
      for (std::size_t g = 0; g < n; ++g) {
        const auto word = *radar_archive::moment_raw_code(*data, g);
        const MomentValue v = radar_archive::moment_code_value(*data, word);
        switch (v.kind) {
          case MomentValue::Kind::BelowThreshold:
          case MomentValue::Kind::NoData:
            out[g] = 0;
            break;
          case MomentValue::Kind::RangeFolded:
            out[g] = 1;
            break;
          case MomentValue::Kind::Value:
            out[g] = encode_sweep_value(v.value, lo, hi);
            break;
        }
      }
    }
  });
}

// One row of the value grid: only gates with a value are written, so a later
// radial's below-threshold or folded gates leave an earlier value standing.
void fill_sweep_value_row(const std::vector<const MomentData*>& bin, std::size_t gate_count, GateValue* out) {
  for (const MomentData* data : bin) {
    const std::size_t n = std::min(gate_count, radar_archive::moment_gates_present(*data));
    for (std::size_t g = 0; g < n; ++g) {
      const MomentValue v =
          radar_archive::moment_code_value(*data, *radar_archive::moment_raw_code(*data, g));
      if (v.kind == MomentValue::Kind::Value) out[g] = v.value;
    }
  }
}

std::vector<GateValue> fill_value_grid(const RowBins& bins, std::size_t gate_count) {
  // Every gate starts empty, so one that no radial gives a value stays distinct from a measured
  // zero.
  std::vector<GateValue> grid(kSweepAzBins * gate_count);
  tbb::parallel_for(std::size_t{0}, kSweepAzBins, [&](std::size_t row) {
    fill_sweep_value_row(bins[row], gate_count, grid.data() + row * gate_count);
  });
  return grid;
}

// Specific differential phase: the slope of the unwrapped differential phase
// over a nine-gate window, halved (two-way path), in degrees per km.
std::vector<GateValue> derive_kdp(const std::vector<GateValue>& phi, std::size_t gate_count,
                                  float gate_interval_km) {
  std::vector<GateValue> kdp(phi.size());
  // Fewer gates than one window, or no usable spacing, gives a grid of the right size with nothing
  // in it.
  if (gate_count < 9 || !(gate_interval_km > 0.0f)) return kdp;
  // Reused from row to row without clearing. Leftovers do no harm, since an entry is read only
  // where the current row has a value and has therefore just written it.
  std::vector<float> unwrapped(gate_count);
  for (std::size_t row = 0; row < kSweepAzBins; ++row) {
    const GateValue* in = phi.data() + row * gate_count;
    GateValue* out = kdp.data() + row * gate_count;
    float offset = 0.0f;
    std::optional<float> previous;
    for (std::size_t g = 0; g < gate_count; ++g) {
      if (!in[g]) continue;
      if (previous) {
        // Compares raw phases, and a jump of more than half a turn counts as a wrap: 350 followed
        // by 10 differs by -340, so the offset grows by 360 and the phase goes on as 370. Gates
        // without a value are skipped, so the comparison bridges gaps.
        const float d = *in[g] - *previous;
        if (d < -180.0f) offset += 360.0f;
        if (d > 180.0f) offset -= 360.0f;
      }
      previous = *in[g];
      unwrapped[g] = *in[g] + offset;
    }
    // The window reaches four gates to either side, so the first and last four gates of a row get
    // no KDP.
    for (std::size_t j = 4; j + 4 < gate_count; ++j) {
      int n = 0;
      float sx = 0.0f, sy = 0.0f;
      for (std::size_t p = 0; p < 9; ++p) {
        if (!in[j - 4 + p]) continue;
        ++n;
        sx += static_cast<float>(p);
        sy += unwrapped[j - 4 + p];
      }
      // A slope needs values in at least five of the nine gates.
      if (n < 5) continue;
      const float mx = sx / static_cast<float>(n), my = sy / static_cast<float>(n);
      float sxy = 0.0f, sxx = 0.0f;
      for (std::size_t p = 0; p < 9; ++p) {
        if (!in[j - 4 + p]) continue;
        const float dx = static_cast<float>(p) - mx;
        sxy += dx * (unwrapped[j - 4 + p] - my);
        sxx += dx * dx;
      }
      // sxy / sxx is the least-squares slope in degrees per gate. A slope of 0.5 at a spacing of
      // 0.25 km gives 0.5 * 0.5 / 0.25 = 1 degree per km.
      if (sxx > kSweepMinSpan) out[j] = sxy / sxx * 0.5f / gate_interval_km;
    }
  }
  return kdp;
}

// Empty gates are not written, so the codes must already hold 0 there.
void encode_grid(const std::vector<GateValue>& grid, float lo, float hi, std::vector<std::uint8_t>& codes) {
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (grid[i]) codes[i] = encode_sweep_value(*grid[i], lo, hi);
}

// Relaxed ordering is enough, as the count guards no other data.
std::atomic<std::uint64_t> g_images_built{0};

}  // namespace

// The pointers refer to the elements behind the span and are valid only as long as that storage is
// neither moved nor freed.
std::vector<const SweepImage*> sweep_image_refs(std::span<const SweepImage> images) {
  std::vector<const SweepImage*> refs;
  refs.reserve(images.size());
  for (const SweepImage& image : images) refs.push_back(&image);
  return refs;
}

std::uint64_t sweep_images_built() {
  return g_images_built.load(std::memory_order_relaxed);
}

// Out-of-range values are clamped to the ends, so they stay visible as codes 2 or 255 and never
// fall into the two reserved codes. The top of the range gives 253 + 2 = 255, which just fits the
// byte.
std::uint8_t encode_sweep_value(float v, float value_min, float value_max) {
  const float span = sweep_code_span(value_min, value_max);
  // std::clamp would pass a NaN through; the saturating cast then makes it 0.
  const float t = std::clamp((v - value_min) / span, 0.0f, 1.0f);
  const float scaled = std::clamp(253.0f * t, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(2 + base::sat_cast<std::uint8_t>(scaled));
}

// Undoes encode_sweep_value to within the step between codes; code 2 is value_min again. The
// reserved codes 0 and 1 have no value.
std::optional<float> decode_sweep_code(std::uint8_t code, float value_min, float value_max) {
  if (code < 2) return std::nullopt;
  return value_min + sweep_code_span(value_min, value_max) * (static_cast<float>(code - 2) / 253.0f);
}

// An azimuth of -90 becomes 270 and lands three quarters of the way down the image. The final
// modulo is for a tiny negative angle that rounds to 360 after the addition and would otherwise
// give a row past the last.
std::size_t sweep_azimuth_row(float azimuth_deg) {
  float a = std::fmod(azimuth_deg, 360.0f);
  if (a < 0.0f) a += 360.0f;
  return base::sat_cast<std::size_t>(a / 360.0f * static_cast<float>(kSweepAzBins)) % kSweepAzBins;
}

// Chooses a sweep, takes the image's geometry from its first radial with the moment, then fills
// the codes. All failures return before the image is counted.
base::Result<SweepImage> build_sweep_image(const radar_archive::RadarScan& scan, Moment moment,
                                           std::size_t tilt_index, DealiasReferences* dealias) {
  base::note_frame_thread_work(base::FrameThreadWork::SweepImage);
  const auto tilts = radar_archive::scan_tilt_angles(scan.sweeps);
  // Says what there is: a volume cut short may hold fewer tilts than its
  // pattern, and one that holds none is no choice of tilt away from a picture.
  if (tilts.empty()) return base::fail(fmt::format("tilt {} out of range: the volume holds no sweeps", tilt_index));
  if (tilt_index >= tilts.size())
    return base::fail(fmt::format("tilt {} out of range: the volume has {} tilt{} (0 to {})", tilt_index,
                                  tilts.size(), tilts.size() == 1 ? "" : "s", tilts.size() - 1));
  const float target = tilts[tilt_index];

  const RadarSweep* sweep = nullptr;
  // Several sweeps can share a tilt and carry different moments, so the search goes on past those
  // at the right angle that lack this one. The first that has it wins.
  for (const auto& s : scan.sweeps) {
    const auto e = radar_archive::sweep_elevation_deg(s);
    // Written as a negated less-than so that a NaN angle is rejected too.
    if (!e ||
        !(std::abs(static_cast<double>(*e) - static_cast<double>(target)) < radar_archive::kTiltToleranceDeg))
      continue;
    if (sweep_carries(s, moment)) {
      sweep = &s;
      break;
    }
  }
  if (!sweep)
    return base::fail(
        fmt::format("no sweep at tilt {} ({:.2f}deg) carries {}", tilt_index, target, moment_label(moment)));
  if (!scan.site) return base::fail("scan has no site metadata");

  const MomentSlot slot = sweep_source_slot(*sweep, moment);
  // The first radial with the moment fixes gate count and spacing for the whole image; bin_radials
  // then leaves out radials with another gate count.
  const MomentData* geometry = nullptr;
  for (const auto& r : sweep->radials) {
    if (const auto& d = radar_archive::moment_slot(r, slot)) {
      geometry = &*d;
      break;
    }
  }
  if (!geometry) return base::fail("no radial carries the requested moment");

  SweepImage image;
  image.gate_count = geometry->gate_count;
  image.first_gate_km = static_cast<float>(geometry->first_gate_range_m * 0.001);
  image.gate_interval_km = static_cast<float>(geometry->gate_interval_m * 0.001);
  image.radar_lat = scan.site->latitude_deg;
  image.radar_lon = scan.site->longitude_deg;
  image.elevation_deg = radar_archive::sweep_elevation_deg(*sweep).value_or(0.0f);
  std::tie(image.value_min, image.value_max) = value_range(moment);
  image.moment = moment;
  // Starting from 0 makes rows without radials, and gates no path writes, read as no value.
  image.codes.assign(kSweepAzBins * image.gate_count, 0);

  const RowBins bins = bin_radials(*sweep, slot, image.gate_count);
  // KDP recorded in the sweep itself has its own slot and goes down the direct path; only the
  // fallback to differential phase is derived here.
  if (moment == Moment::SpecificDifferentialPhase && slot == MomentSlot::DifferentialPhase) {
    const auto phi = fill_value_grid(bins, image.gate_count);
    encode_grid(derive_kdp(phi, image.gate_count, image.gate_interval_km), image.value_min, image.value_max,
                image.codes);
  } else if (moment == Moment::Velocity && dealias != nullptr) {
    // Dealiasing needs real velocities, not codes, so encoding waits until it is done. With null
    // references the velocities are coded as recorded, folds included.
    auto grid = fill_value_grid(bins, image.gate_count);
    grid =
        dealias_velocity(std::move(grid), dealias_identity(*scan.site, *sweep, image.gate_count), *dealias);
    encode_grid(grid, image.value_min, image.value_max, image.codes);
  } else {
    fill_sweep_image_rows_parallel(bins, image.gate_count, image.value_min, image.value_max, image.codes);
  }
  g_images_built.fetch_add(1, std::memory_order_relaxed);
  return image;
}

// Reports what occurs anywhere in the sweeps, not at which tilt, so build_sweep_image can still
// fail for a moment marked true here.
std::array<bool, kMomentCount> available_moments(const std::vector<radar_archive::RadarSweep>& sweeps) {
  std::array<bool, kMomentCount> found{};
  constexpr auto phi = static_cast<std::size_t>(Moment::DifferentialPhase);
  constexpr auto kdp = static_cast<std::size_t>(Moment::SpecificDifferentialPhase);
  const auto all = [&] { return std::ranges::all_of(found, [](bool b) { return b; }); };
  for (const auto& sweep : sweeps) {
    for (const auto& r : sweep.radials) {
      for (Moment m : kAllMoments) {
        if (radar_archive::moment_slot(r, moment_source_slot(m))) found[static_cast<std::size_t>(m)] = true;
      }
      // KDP can always be derived where differential phase is.
      found[kdp] = found[kdp] || found[phi];
    }
    // Checked after each whole sweep: once everything is found, further sweeps cannot change the
    // answer.
    if (all()) break;
  }
  return found;
}

}  // namespace dezova
