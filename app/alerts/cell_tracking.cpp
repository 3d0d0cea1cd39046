/*
 * Files each new storm cell list into per-cell trends and looks for the followed cell in it. All
 * state sits in the caller's CellTrackState, which apply_storm_cells changes in place; its return
 * value says only where to centre and whether the follow was lost. Trends are filed first, then
 * the list is stored, then the search runs over the stored list, by key and after that by expected
 * position.
 */
#include "app/alerts/cell_tracking.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {

namespace {

// At this latitude mercator_fraction gives y = 0 in the north and 1 in the south. At the poles the
// logarithm would be infinite.
constexpr double kMercatorLatLimit = 85.05112878;

bool same(const std::optional<float>& a, const std::optional<float>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace

bool same_sample(const CellSample& a, const CellSample& b) {
  return same(a.vil, b.vil) && same(a.top_kft, b.top_kft) && same(a.max_dbz, b.max_dbz);
}

const StormCell* find_cell_within_km(const std::vector<StormCell>& cells, double lon, double lat,
                                     double radius_km) {
  const StormCell* best = nullptr;
  double best_km = 0;
  for (const auto& c : cells) {
    if (c.id.empty()) continue;
    const double d = dezova::great_circle_km(lon, lat, c.lon, c.lat);
    // Written as a negation so that a NaN distance is skipped too.
    if (!(d <= radius_km)) continue;
    if (!best || d < best_km) best = &c, best_km = d;
  }
  return best;
}

std::array<double, 2> mercator_fraction(double lon, double lat) {
  const double s = std::sin(std::clamp(lat, -kMercatorLatLimit, kMercatorLatLimit) * base::kRadPerDeg);
  return {(lon + 180.0) / 360.0, 0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)};
}

CellUpdate apply_storm_cells(CellTrackState& state, const std::string& site, std::vector<StormCell> cells,
                             CellInstant now) {
  // Identifiers hold for one radar only, so trends of another site must not be continued. An unset
  // site differs as well, which clears a still empty history.
  if (state.cells_site != site) state.history.clear();
  for (const auto& c : cells) {
    // A detection alone carries no figures to trend, and its position key
    // would be new each volume.
    if (c.id.empty() || c.origin == dezova::kCellFromDetection) continue;
    auto& list = state.history[c.id];
    const CellSample sample{c.vil, c.top_kft, c.max_dbz};
    // A list delivered twice adds nothing; equal figures from a later volume are merged the same
    // way.
    if (!list.empty() && same_sample(list.back(), sample)) continue;
    if (list.size() >= kCellHistoryLength) list.erase(list.begin());
    list.push_back(sample);
  }
  state.cells = std::move(cells);
  state.cells_site = site;

  CellUpdate update;
  if (!state.tracked) return update;
  TrackedCell tracked = std::move(*state.tracked);
  // The follow is already cleared here, so a path that does not set it again ends it.
  state.tracked.reset();
  // Another radar names its cells its own way: only the position carries over.
  const bool same_site = tracked.site == site;
  if (same_site)
    for (const auto& c : state.cells)
      if (!c.id.empty() && storm_cell_key(c) == storm_cell_key(tracked.cell)) {
        state.tracked = TrackedCell{site, c, now};
        update.centre_on = std::array<double, 2>{c.lon, c.lat};
        return update;
      }
  std::array<double, 2> expected{tracked.cell.lon, tracked.cell.lat};
  const auto& dir = tracked.cell.movement_deg;
  const auto& speed = tracked.cell.movement_kt;
  if (dir && speed && *speed > 0) {
    // A clock at or before the last sighting counts as no elapsed time. Example: 30 kt over 6
    // minutes is 30 * 1.852 * 0.1, about 5.6 km along the bearing.
    const double hours = now > tracked.last_seen
                             ? std::chrono::duration<double>(now - tracked.last_seen).count() / 3600.0
                             : 0.0;
    expected = destination_point(expected[0], expected[1], *dir, *speed * base::kKmPerNauticalMile * hours);
  }
  // The result points into state.cells, so the cell is copied into the new follow.
  if (const StormCell* found = find_cell_within_km(state.cells, expected[0], expected[1], kReacquireKm)) {
    update.centre_on = std::array<double, 2>{found->lon, found->lat};
    state.tracked = TrackedCell{site, *found, now};
    return update;
  }
  if (!same_site) {
    // The badge would go on naming a cell that no longer is on the map: the
    // new radar's products hold nothing where it should be.
    update.lost = fmt::format("{} is not among {}'s storm cells — follow ended", tracked.cell.id, site);
    return update;
  }
  update.lost = "Lost " + tracked.cell.id + " — follow ended";
  return update;
}

}  // namespace gustline
