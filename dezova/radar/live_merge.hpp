#pragma once
// How a live scan grows while its volume is still being transmitted: each
// live decode yields only the newest sweeps, and the merge folds them into the
// scan published before, so the view keeps what it already shows.

#include <vector>

#include "radar-archive/scan.hpp"

namespace dezova {

struct LiveMerge {
  radar_archive::RadarScan scan;  // the scan to publish
  // The tilts (degrees) this update added or changed, in the order they were
  // touched; unsorted, possibly repeated, empty when nothing changed.
  std::vector<float> tilts;
};

// Folds `decoded` into a copy of `published` (which stays untouched: it is
// shared with earlier receivers). A new coverage pattern replaces the old
// volume outright. Once a decode is `partial` the merged scan stays so, its
// warning joined to the published one.
LiveMerge merge_live_scan(const radar_archive::RadarScan& published, radar_archive::RadarScan&& decoded);

}  // namespace dezova
