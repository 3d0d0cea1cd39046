/*
 * Subtracts one model grid from another over the rectangle they share. It fixes the shared bounds,
 * then a step no finer than either input's, then samples both grids at each node of the new one.
 */
#include "dezova/products/model_difference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dezova {
namespace {

// The step between n points, both ends included: 5 points over 0 to 10 give 2.5. Counts of 0 and 1
// are taken as 2, so the divisor is at least 1.
double spacing(double lo, double hi, std::uint64_t n) {
  return (hi - lo) / static_cast<double>(std::max<std::uint64_t>(n, 2) - 1);
}

}  // namespace

base::Result<ModelGrid> difference_model_grids(const ModelGrid& a, const ModelGrid& b) {
  const double west = std::max(a.west, b.west), east = std::min(a.east, b.east);
  const double south = std::max(a.south, b.south), north = std::min(a.north, b.north);
  const auto nothing = base::fail("the two models cover nothing in common");
  if (!(west < east) || !(south < north)) return nothing;
  const double dlon = std::max(spacing(a.west, a.east, a.nx), spacing(b.west, b.east, b.nx));
  const double dlat = std::max(spacing(a.south, a.north, a.ny), spacing(b.south, b.north, b.ny));
  if (!(dlon > 0) || !(dlat > 0)) return nothing;
  // Rounds to the nearest whole number of steps: a width of 10 at step 3 gives 3 steps, so 4
  // nodes. Less than half a step leaves one node, which is refused below.
  const auto nx = static_cast<std::int64_t>(std::round((east - west) / dlon)) + 1;
  const auto ny = static_cast<std::int64_t>(std::round((north - south) / dlat)) + 1;
  if (nx <= 1 || ny <= 1) return nothing;
  ModelGrid d;
  d.nx = static_cast<std::uint64_t>(nx);
  d.ny = static_cast<std::uint64_t>(ny);
  d.values.resize(d.nx * d.ny);
  for (std::uint64_t r = 0; r < d.ny; ++r)
    for (std::uint64_t c = 0; c < d.nx; ++c) {
      const double lon = west + static_cast<double>(c) * dlon, lat = north - static_cast<double>(r) * dlat;
      const auto x = sample_mrms_grid_at(a, lon, lat), y = sample_mrms_grid_at(b, lon, lat);
      d.values[r * d.nx + c] = x && y ? *x - *y : std::numeric_limits<float>::quiet_NaN();
    }
  d.west = west;
  // Taken from the last node, which rounding may have moved off the overlap's edge.
  d.east = west + static_cast<double>(nx - 1) * dlon;
  d.north = north;
  d.south = north - static_cast<double>(ny - 1) * dlat;
  d.valid_time = a.valid_time;
  return d;
}

}  // namespace dezova
