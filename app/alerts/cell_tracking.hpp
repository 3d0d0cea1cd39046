#pragma once
// Storm cells from volume to volume: a short trend history per cell, and a
// followed cell re-found in every new list, by its identifier or, when that
// changed, as the nearest cell within 15 km of where it should be by now.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dezova/features/earth_distance.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

using dezova::storm_cell_key;
using dezova::StormCell;
using CellInstant = std::chrono::steady_clock::time_point;

// VIL, echo top, maximum reflectivity.
struct CellSample {
  std::optional<float> vil, top_kft, max_dbz;
};
inline constexpr std::size_t kCellHistoryLength = 40;
inline constexpr double kReacquireKm = 15.0;

struct TrackedCell {
  std::string site;
  StormCell cell;
  CellInstant last_seen;
};

struct CellTrackState {
  std::vector<StormCell> cells;
  std::optional<std::string> cells_site;
  std::unordered_map<std::string, std::vector<CellSample>> history;
  std::optional<TrackedCell> tracked;
};

// Equal when both absent, or both present and equal as floats (NaN equals nothing).
bool same_sample(const CellSample& a, const CellSample& b);

// The nearest cell with an identifier within `radius_km` of (lon, lat); the
// earlier of two at the same distance.
const StormCell* find_cell_within_km(const std::vector<StormCell>& cells, double lon, double lat,
                                     double radius_km);

// Great-circle end point (lon, lat) from a start, a bearing in degrees and a
// distance in km; the longitude is not wrapped.
using dezova::destination_point;

// Web-mercator fractions of the world (x east, y south) of a point.
std::array<double, 2> mercator_fraction(double lon, double lat);

struct CellUpdate {
  std::optional<std::array<double, 2>> centre_on;  // where the active pane goes
  std::optional<std::string> lost;                 // the toast when the followed cell is gone
};

// Applies a cell list of the active pane's site. The followed cell is found
// again by its key, else near where its motion has taken it; on another
// site's list (the pane switched radar) by position only. A cell not found
// ends the follow, with the toast saying why.
CellUpdate apply_storm_cells(CellTrackState& state, const std::string& site, std::vector<StormCell> cells,
                             CellInstant now);

}  // namespace gustline
