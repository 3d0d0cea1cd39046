/*
 * Lays out decoded GRIB fields as rasters, reads rasters at a point and shrinks them for a size
 * limit. The builder puts the northern row and western column first, and the sampler turns
 * coordinates into indexes on that footing; the sampler and the reducer both pass over non-finite
 * cells. Nothing is shared between calls, and the parallel loops need no lock because each row
 * writes its own cells.
 */
#include "dezova/products/model_grid.hpp"

#include <fmt/core.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "grib/metadata.hpp"

namespace dezova {

std::string grib_decode_error(const grib::GribError& error) {
  return "grib decode: " + grib::describe(error);
}

base::Result<ModelGrid> model_grid_from_grib(const grib::GribMessageMetadata& metadata,
                                             const std::vector<double>& values, GridTime valid_time) {
  const auto* ll = std::get_if<grib::LatLngProjector>(&metadata.projector);
  if (ll == nullptr) return base::fail("grid is not a latitude-longitude grid");
  const std::uint64_t nx = ll->longitudes.count;
  const std::uint64_t ny = ll->latitudes.count;
  // A reduced grid sends each row's point count instead of one (all ones
  // stand for "missing"): its rows have no common axis to lay out.
  if (nx == 0xffffffffu)
    return base::fail(fmt::format("reduced latitude-longitude grid of {} rows (points per row differ) is not drawn",
                                  ny));
  // The row loop below indexes by nx and ny alone, so a shorter array would be read past its end.
  if (nx * ny != values.size())
    return base::fail(fmt::format("grid size {}x{} != {} values", nx, ny, values.size()));

  ModelGrid g;
  g.nx = nx;
  g.ny = ny;
  g.valid_time = valid_time;
  g.north = std::max(ll->latitudes.start, ll->latitudes.end);
  g.south = std::min(ll->latitudes.start, ll->latitudes.end);
  g.west = std::min(ll->longitudes.start, ll->longitudes.end);
  g.east = std::max(ll->longitudes.start, ll->longitudes.end);
  // Shifts the bounds and leaves the columns in place: 230 to 300 becomes -130 to -60.
  if (g.west > 180.0) g.west -= 360.0;
  if (g.east > 180.0) g.east -= 360.0;

  const bool flip_rows = ll->latitudes.step > 0;   // first row is the southern one
  const bool flip_cols = ll->longitudes.step < 0;  // first column is the eastern one
  g.values.resize(values.size());
  tbb::parallel_for(std::uint64_t{0}, ny, [&](std::uint64_t r) {
    // With 4 rows stored south first, output row 0 reads source row 3.
    const std::uint64_t src_row = flip_rows ? ny - 1 - r : r;
    const double* src = values.data() + src_row * nx;
    float* dst = g.values.data() + r * nx;
    for (std::uint64_t c = 0; c < nx; ++c) dst[c] = static_cast<float>(src[flip_cols ? nx - 1 - c : c]);
  });
  return g;
}

}  // namespace dezova

namespace dezova {

std::optional<float> sample_mrms_grid_at(const ModelGrid& g, double lon, double lat) {
  if (g.nx == 0 || g.ny == 0 || g.values.size() < g.nx * g.ny) return std::nullopt;
  if (lon < g.west || lon > g.east || lat < g.south || lat > g.north) return std::nullopt;
  const double dx = (g.east - g.west) / static_cast<double>(g.nx);
  const double dy = (g.north - g.south) / static_cast<double>(g.ny);
  // Position in cells, counted from the centre of the first one. With west 0, east 10 and 5
  // columns, dx is 2 and longitude 4 gives 1.5: halfway between column 1 (centre 3) and column 2
  // (centre 5).
  const double fx = (lon - g.west) / dx - 0.5;
  const double fy = (g.north - lat) / dy - 0.5;
  // Floor, not truncation: in the outer half of an edge cell fx is negative, and its left
  // neighbour must be -1.
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  const float tx = static_cast<float>(fx - x0), ty = static_cast<float>(fy - y0);
  const struct {
    double x, y;
    float w;
  } taps[] = {{x0, y0, (1 - tx) * (1 - ty)},
              {x0 + 1, y0, tx * (1 - ty)},
              {x0, y0 + 1, (1 - tx) * ty},
              {x0 + 1, y0 + 1, tx * ty}};
  float sum = 0, weights = 0;
  for (const auto& t : taps) {
    // Tested while still a double, since a negative value has no valid conversion to an unsigned
    // index.
    if (t.x < 0 || t.y < 0 || t.x >= static_cast<double>(g.nx) || t.y >= static_cast<double>(g.ny)) continue;
    const float v = g.values[static_cast<std::uint64_t>(t.y) * g.nx + static_cast<std::uint64_t>(t.x)];
    if (!std::isfinite(v)) continue;
    sum += t.w * v;
    weights += t.w;
  }
  // Dividing by the weight used makes up for dropped neighbours: one cell of value 8 and weight
  // 0.25 sums to 2 and still gives 8.
  if (weights > 0) return sum / weights;
  return std::nullopt;
}

ModelGrid resample_mrms_grid_parallel(ModelGrid grid, std::uint64_t limit) {
  limit = std::max<std::uint64_t>(limit, 1);
  const std::uint64_t longest = std::max(grid.nx, grid.ny);
  // Division rounded up: 7000 cells with a limit of 2048 give factor 4, hence 1750 cells. An empty
  // grid gives 0 and is returned below.
  const std::uint64_t factor = (longest + limit - 1) / limit;
  if (factor < 2 || grid.values.size() < grid.nx * grid.ny) return grid;
  // Rounded up too, so leftover cells get a block of their own: 7001 columns at factor 4 make
  // 1751, the last one cut short by col_end.
  const std::uint64_t nx = (grid.nx + factor - 1) / factor;
  const std::uint64_t ny = (grid.ny + factor - 1) / factor;
  std::vector<float> out(nx * ny, std::numeric_limits<float>::quiet_NaN());
  tbb::parallel_for(std::uint64_t{0}, ny, [&](std::uint64_t r) {
    const std::uint64_t row_end = std::min(grid.ny, factor * r + factor);
    for (std::uint64_t c = 0; c < nx; ++c) {
      const std::uint64_t col_end = std::min(grid.nx, factor * c + factor);
      float best = std::numeric_limits<float>::quiet_NaN();
      for (std::uint64_t sr = factor * r; sr < row_end; ++sr)
        for (std::uint64_t sc = factor * c; sc < col_end; ++sc) {
          const float v = grid.values[sr * grid.nx + sc];
          // Written as a negated comparison because best starts as NaN: v > best would be false
          // for every v, and the block would stay empty.
          if (std::isfinite(v) && !(v <= best)) best = v;
        }
      out[r * nx + c] = best;
    }
  });
  // Replaced only after the loop, whose workers read the old values and the old nx.
  grid.values = std::move(out);
  grid.nx = nx;
  grid.ny = ny;
  return grid;
}

}  // namespace dezova
