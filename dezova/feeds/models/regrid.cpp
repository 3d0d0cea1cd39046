/*
 * Bins scattered points into square cells in two passes over the same input. The first finds the
 * extent in parallel, which fixes the size of the lattice; the second drops each value into its
 * cell and keeps the maximum. Both passes must wrap longitudes and skip bad positions in the same
 * way, or a point could fall outside the extent. A separate step shifts the bounds for readers
 * that want cell centres.
 */
#include "dezova/feeds/models/regrid.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric.hpp"

namespace dezova {

namespace {

// 265 becomes -95, while -95 and 180 stay as they are.
double wrap_lon(double lon) {
  return lon > 180.0 ? lon - 360.0 : lon;
}

// Starts inside out, so joining it with any box gives that box. The parallel reduction needs such
// a neutral start for each piece, and an extent no point has joined fails the west < east test.
struct Extent {
  double west = std::numeric_limits<double>::max();
  double east = -std::numeric_limits<double>::max();
  double south = std::numeric_limits<double>::max();
  double north = -std::numeric_limits<double>::max();
  void join(const Extent& o) {
    west = std::min(west, o.west);
    east = std::max(east, o.east);
    south = std::min(south, o.south);
    north = std::max(north, o.north);
  }
};

}  // namespace

base::Result<ModelGrid> regrid_model_field_latlon(std::span<const double> lats, std::span<const double> lons,
                                                  std::span<const double> values, GridTime valid_time,
                                                  double step, double floor) {
  // Inputs of unequal length are read up to the shortest.
  const std::size_t n = std::min({lats.size(), lons.size(), values.size()});
  const Extent ext = tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, n), Extent{},
      [&](const tbb::blocked_range<std::size_t>& r, Extent e) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) {
          if (!std::isfinite(lats[i]) || !std::isfinite(lons[i])) continue;
          const double lon = wrap_lon(lons[i]);
          e.join({lon, lon, lats[i], lats[i]});
        }
        return e;
      },
      [](Extent a, const Extent& b) {
        a.join(b);
        return a;
      });
  if (!(ext.west < ext.east) || !(ext.south < ext.north)) return base::fail("hrrr grid has no finite extent");

  // A span of 2.5 with step 1 gives 3 cells, the last reaching past the extent.
  const std::uint64_t nx =
      std::max<std::uint64_t>(1, base::sat_cast<std::uint64_t>(std::ceil((ext.east - ext.west) / step)));
  const std::uint64_t ny =
      std::max<std::uint64_t>(1, base::sat_cast<std::uint64_t>(std::ceil((ext.north - ext.south) / step)));
  // Dividing instead of multiplying keeps the check itself from overflowing; ny is at least 1
  // here.
  if (nx > (std::uint64_t{1} << 28) / ny) return base::fail("hrrr grid has no finite extent");

  // One pass straight into the cells: the largest value of a cell does not
  // depend on the order its points come in. (Gathering (cell, value) pairs in
  // a parallel reduction copied each piece's growing list on every step.)
  ModelGrid g;
  g.values.assign(nx * ny, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < n; ++i) {
    const double v = values[i];
    if (!std::isfinite(v) || v < floor) continue;
    if (!std::isfinite(lats[i]) || !std::isfinite(lons[i])) continue;
    // A point exactly on the east edge of a span of 2 with step 1 computes column 2 and is pulled
    // back to column 1. Rows do the same at the south edge.
    const auto col = std::min(nx - 1, base::sat_cast<std::uint64_t>((wrap_lon(lons[i]) - ext.west) / step));
    const auto row = std::min(ny - 1, base::sat_cast<std::uint64_t>((ext.north - lats[i]) / step));
    float& c = g.values[row * nx + col];
    const auto f = static_cast<float>(v);
    if (std::isnan(c) || f > c) c = f;
  }
  g.nx = nx;
  g.ny = ny;
  g.west = ext.west;
  g.east = ext.east;
  g.north = ext.north;
  g.south = ext.south;
  g.valid_time = valid_time;
  return g;
}

ModelGrid regridded_cell_centres(ModelGrid grid, double step) {
  grid.west += step / 2;
  grid.north -= step / 2;
  // Measured from the already shifted west: west -100, step 0.5 and 3 columns give centres from
  // -99.75 to -98.75.
  grid.east = grid.west + static_cast<double>(std::max<std::uint64_t>(grid.nx, 1) - 1) * step;
  grid.south = grid.north - static_cast<double>(std::max<std::uint64_t>(grid.ny, 1) - 1) * step;
  return grid;
}

}  // namespace dezova
