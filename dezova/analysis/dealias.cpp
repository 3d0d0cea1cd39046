/*
 * Undoes folding in a sweep's velocity grid by adding whole multiples of twice the largest
 * measured speed, and remembers each result for later sweeps. dealias_velocity first looks up an
 * earlier grid, then flood-fills the gates into regions, collects the gate pairs along their
 * borders, fixes the fold of the largest region and spreads outward from it breadth first. Each
 * new region takes the fold its settled neighbours vote for. The lookup has to come before the
 * store at the end, which replaces the entry under the same key. One mutex guards the held grids
 * and the sequence counter.
 */
#include "dezova/analysis/dealias.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>

#include "base/numeric.hpp"

namespace dezova {
namespace {

// One touching gate pair across a region boundary, seen from one side.
struct Boundary {
  // Label of the region on the far side; here and there are the two measured speeds, before any
  // shift.
  std::int64_t other = 0;
  float here = 0.0f;
  float there = 0.0f;
};

// round((x) / 2V) half away from zero, saturating; NaN counts as 0.
std::int32_t folds_of(double difference, double two_v) {
  // With 2V = 60 m/s, a difference of 50 gives 1, 29 gives 0 and -100 gives -2.
  return base::sat_cast<std::int32_t>(std::round(difference / two_v));
}

}  // namespace

DealiasSweepIdentity dealias_identity(const radar_archive::RadarSite& site,
                                      const radar_archive::RadarSweep& sweep, std::size_t gate_count) {
  DealiasSweepIdentity id;
  id.lat_key = base::sat_cast<std::int32_t>(site.latitude_deg * 100.0f);
  id.lon_key = base::sat_cast<std::int32_t>(site.longitude_deg * 100.0f);
  id.elevation_number = sweep.elevation_number;
  id.gate_count = gate_count;
  id.start_time_ms = std::numeric_limits<std::int64_t>::max();
  for (const auto& r : sweep.radials) id.start_time_ms = std::min(id.start_time_ms, r.collection_time_ms);
  // Without this an empty sweep would keep the maximum start value, and once stored no later sweep
  // could count as newer.
  if (sweep.radials.empty()) id.start_time_ms = 0;
  return id;
}

DealiasReferences::Grid DealiasReferences::lookup(const DealiasSweepIdentity& id) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find({id.lat_key, id.lon_key, id.elevation_number});
  // The gate count is not part of the key, so a sweep with another gate count finds the entry but
  // may not use it; its own store then replaces it.
  if (it == entries_.end() || it->second.id.gate_count != id.gate_count) return nullptr;
  // Compared as a difference only when it cannot overflow.
  const std::int64_t then = it->second.id.start_time_ms;
  // Equal times are refused as well, so building the same sweep twice does not make it its own
  // reference.
  if (!(id.start_time_ms > then)) return nullptr;
  // Only a negative earlier time can overflow the subtraction below. Adding it to the maximum
  // cannot overflow, so the test itself is sound.
  if (then < 0 && id.start_time_ms > std::numeric_limits<std::int64_t>::max() + then) return nullptr;
  if (id.start_time_ms - then > kDealiasReferenceMaxAgeMs) return nullptr;
  // The shared pointer keeps the grid alive for the caller even if a store replaces or evicts the
  // entry after the lock is released.
  return it->second.grid;
}

void DealiasReferences::store(const DealiasSweepIdentity& id, std::vector<GateValue> grid) {
  // The grid is moved into its shared block before locking, which keeps the allocation outside the
  // lock.
  auto shared = std::make_shared<const std::vector<GateValue>>(std::move(grid));
  std::lock_guard lock(mutex_);
  entries_[{id.lat_key, id.lon_key, id.elevation_number}] = Entry{id, std::move(shared), next_seq_++};
  // A capacity of 0 acts as 1, so the entry just stored, which has the highest sequence number,
  // survives.
  while (entries_.size() > std::max<std::size_t>(capacity_, 1)) {
    const auto oldest =
        std::ranges::min_element(entries_, {}, [](const auto& kv) { return kv.second.stored_seq; });
    entries_.erase(oldest);
  }
}

std::size_t DealiasReferences::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void DealiasReferences::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::int32_t most_voted_fold(const std::unordered_map<std::int32_t, std::uint32_t>& votes) {
  std::int32_t best = 0;
  std::uint32_t best_votes = 0;
  bool any = false;
  for (const auto& [fold, count] : votes) {
    // Widened to 64 bits because folds_of can saturate to the smallest 32-bit value, whose
    // absolute value does not fit in 32 bits.
    const auto mag = std::abs(static_cast<std::int64_t>(fold));
    const auto best_mag = std::abs(static_cast<std::int64_t>(best));
    // The tie rules make the result independent of the map's iteration order: four votes each for
    // -1 and 1 give 1, and four each for 0 and 2 give 0.
    const bool better = !any || count > best_votes ||
                        (count == best_votes && (mag < best_mag || (mag == best_mag && fold > best)));
    if (better) {
      best = fold;
      best_votes = count;
      any = true;
    }
  }
  return best;
}

std::vector<GateValue> dealias_velocity(std::vector<GateValue> grid, const DealiasSweepIdentity& id,
                                        DealiasReferences& references) {
  const std::size_t gates = id.gate_count;
  float v_max = 0.0f;
  for (const auto& g : grid)
    if (g) v_max = std::max(v_max, std::abs(*g));

  const auto reference = references.lookup(id);

  // A grid with no speed above zero would make 2V zero and the fold division meaningless. Such a
  // grid, or one that is not whole rows, skips the shifting but is still stored and returned.
  if (v_max > 0.0f && gates > 0 && !grid.empty() && grid.size() % gates == 0) {
    const std::size_t rows = grid.size() / gates;
    const std::size_t n = grid.size();
    const float half = 0.5f * v_max;
    const float two_v = 2.0f * v_max;
    const double two_v_d = static_cast<double>(two_v);

    // Regions: gates joined through neighbours differing by less than V/2.
    std::vector<std::int64_t> label(n, -1);
    std::int64_t regions = 0;
    // An explicit stack replaces recursion, since one region can cover the whole grid. Gates are
    // labelled when pushed, so none is pushed twice.
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
      if (!grid[start] || label[start] >= 0) continue;
      label[start] = regions;
      stack.push_back(start);
      while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        const std::size_t row = i / gates, gate = i % gates;
        const float value = *grid[i];
        const auto visit = [&](std::size_t j) {
          // Each gate is compared with its direct neighbour, not with the region as a whole, so a
          // region may span a wide range of speeds if it changes gradually. With V = 30, 10 and 24
          // join but 10 and 25 do not.
          if (grid[j] && label[j] < 0 && std::abs(*grid[j] - value) < half) {
            label[j] = regions;
            stack.push_back(j);
          }
        };
        // Rows wrap around, joining the last azimuth to the first; gates along a radial do not.
        visit(((row + 1) % rows) * gates + gate);
        visit(((row + rows - 1) % rows) * gates + gate);
        if (gate + 1 < gates) visit(i + 1);
        if (gate > 0) visit(i - 1);
      }
      ++regions;
    }

    // Sizes and boundaries, in row-major order so the propagation order is fixed.
    std::vector<std::uint64_t> size(static_cast<std::size_t>(regions), 0);
    std::vector<std::vector<Boundary>> adjacency(static_cast<std::size_t>(regions));
    for (std::size_t i = 0; i < n; ++i) {
      if (!grid[i] || label[i] < 0) continue;
      const auto here = static_cast<std::size_t>(label[i]);
      ++size[here];
      const std::size_t row = i / gates, gate = i % gates;
      const auto touch = [&](std::size_t j) {
        if (!grid[j] || label[j] < 0 || label[j] == label[i]) return;
        const auto there = static_cast<std::size_t>(label[j]);
        // The pair is recorded for both regions with the speeds swapped, so each list reads from
        // its own region's side.
        adjacency[here].push_back({label[j], *grid[i], *grid[j]});
        adjacency[there].push_back({label[i], *grid[j], *grid[i]});
      };
      // Only the next row and the next gate are checked; the opposite neighbours meet this gate
      // when their own turn comes.
      touch(((row + 1) % rows) * gates + gate);
      if (gate + 1 < gates) touch(i + 1);
    }

    std::size_t seed = 0;
    // Among equally large regions the last one wins. At least one region exists here, because a
    // speed above zero was found.
    for (std::size_t r = 1; r < size.size(); ++r)
      if (size[r] >= size[seed]) seed = r;

    std::vector<std::int32_t> fold(size.size(), 0);
    std::vector<bool> assigned(size.size(), false);
    std::unordered_map<std::int32_t, std::uint32_t> votes;
    // The lookup matched only the gate count, so the total size is checked before indexing.
    // Without a usable reference the seed keeps fold 0.
    if (reference && reference->size() == n) {
      for (std::size_t i = 0; i < n; ++i) {
        if (label[i] != static_cast<std::int64_t>(seed) || !grid[i] || !(*reference)[i]) continue;
        // Each seed gate votes for the shift that brings it nearest its earlier speed: with V =
        // 30, a reference of 35 against a measured -25 votes 1.
        ++votes[folds_of(static_cast<double>(*(*reference)[i]) - static_cast<double>(*grid[i]), two_v_d)];
      }
      fold[seed] = most_voted_fold(votes);
    }
    assigned[seed] = true;

    std::deque<std::size_t> queue;
    const auto enqueue_unassigned = [&](std::size_t r) {
      for (const auto& b : adjacency[r])
        if (!assigned[static_cast<std::size_t>(b.other)]) queue.push_back(static_cast<std::size_t>(b.other));
    };
    enqueue_unassigned(seed);
    while (!queue.empty()) {
      const std::size_t r = queue.front();
      queue.pop_front();
      // A region is queued once for each border pair, so repeats are dropped here.
      if (assigned[r]) continue;
      votes.clear();
      for (const auto& b : adjacency[r]) {
        const auto other = static_cast<std::size_t>(b.other);
        // Only settled neighbours vote. There is at least one, because a settled region put this
        // one in the queue.
        if (!assigned[other]) continue;
        // The neighbour's own fold is added first, so shifts carry on from region to region. With
        // V = 30, a neighbour at 28 with fold 0 beside -27 gives 55 / 60, so fold 1, and -27
        // becomes 33.
        const double aligned = static_cast<double>(fold[other]) * two_v_d + static_cast<double>(b.there) -
                               static_cast<double>(b.here);
        ++votes[folds_of(aligned, two_v_d)];
      }
      fold[r] = most_voted_fold(votes);
      assigned[r] = true;
      enqueue_unassigned(r);
    }

    // Regions cut off from the seed by invalid gates were never reached and keep fold 0, so their
    // speeds stay as measured.
    for (std::size_t i = 0; i < n; ++i) {
      if (!grid[i] || label[i] < 0) continue;
      const std::int32_t k = fold[static_cast<std::size_t>(label[i])];
      if (k != 0) *grid[i] = *grid[i] + static_cast<float>(k) * two_v;
    }
  }

  references.store(id, grid);
  return grid;
}

}  // namespace dezova
