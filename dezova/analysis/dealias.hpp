#pragma once
// Velocity dealiasing over a sweep's GateValue grid: the grid is cut into
// regions of smoothly varying velocity, and each region is shifted by a whole
// number of folding intervals (2V, V the largest measured speed standing for
// the Nyquist velocity) so that it agrees with its neighbours. The largest
// region is anchored to the dealiased grid of the previous sweep of the same
// site and elevation when one from the last 15 minutes is at hand.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

// Which sweep a grid belongs to, for matching it with an earlier one.
struct DealiasSweepIdentity {
  std::int32_t lat_key = 0;  // latitude_deg x 100, truncated (saturating)
  std::int32_t lon_key = 0;  // longitude_deg x 100, truncated (saturating)
  std::uint8_t elevation_number = 0;
  std::size_t gate_count = 0;
  std::int64_t start_time_ms = 0;  // earliest collection time of the sweep's radials
};

DealiasSweepIdentity dealias_identity(const radar_archive::RadarSite& site,
                                      const radar_archive::RadarSweep& sweep, std::size_t gate_count);

// A reference older than this (or not newer at all) is not used.
inline constexpr std::int64_t kDealiasReferenceMaxAgeMs = 900'000;
// Held references beyond this count push out the one stored longest ago.
inline constexpr std::size_t kDealiasReferenceCapacity = 32;

// The dealiased grids of earlier sweeps, one per site and elevation number,
// so that panes and tilts built in between do not displace each other's
// reference. Thread-safe; the lock is held only to look up and to store.
class DealiasReferences {
 public:
  explicit DealiasReferences(std::size_t capacity = kDealiasReferenceCapacity) : capacity_(capacity) {}

  using Grid = std::shared_ptr<const std::vector<GateValue>>;

  // The grid of the same site, elevation number and gate count whose start
  // time lies 0 < dt <= 15 minutes before this sweep's, if held.
  Grid lookup(const DealiasSweepIdentity& id) const;
  // Replaces whatever this site and elevation number held.
  void store(const DealiasSweepIdentity& id, std::vector<GateValue> grid);

  std::size_t size() const;
  void clear();

 private:
  using Key = std::tuple<std::int32_t, std::int32_t, std::uint8_t>;
  struct Entry {
    DealiasSweepIdentity id;
    Grid grid;
    std::uint64_t stored_seq = 0;
  };
  mutable std::mutex mutex_;
  std::map<Key, Entry> entries_;
  std::uint64_t next_seq_ = 0;
  std::size_t capacity_;
};

// The fold count with the most votes; among equal votes the smaller absolute
// value, and of k and -k the positive one. An empty table gives 0.
std::int32_t most_voted_fold(const std::unordered_map<std::int32_t, std::uint32_t>& votes);

// Dealiases `grid` (kSweepAzBins x gate_count) and stores the result as the
// reference of `id`, whether or not a reference was found and used.
// Invalid gates stay invalid; valid gates stay valid.
std::vector<GateValue> dealias_velocity(std::vector<GateValue> grid, const DealiasSweepIdentity& id,
                                        DealiasReferences& references);

}  // namespace dezova
