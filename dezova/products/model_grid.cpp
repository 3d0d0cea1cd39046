#include "dezova/products/model_grid.hpp"

#include <fmt/core.h>
#include <tbb/parallel_for.h>

#include <algorithm>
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
  if (g.west > 180.0) g.west -= 360.0;
  if (g.east > 180.0) g.east -= 360.0;

  const bool flip_rows = ll->latitudes.step > 0;   // first row is the southern one
  const bool flip_cols = ll->longitudes.step < 0;  // first column is the eastern one
  g.values.resize(values.size());
  tbb::parallel_for(std::uint64_t{0}, ny, [&](std::uint64_t r) {
    const std::uint64_t src_row = flip_rows ? ny - 1 - r : r;
    const double* src = values.data() + src_row * nx;
    float* dst = g.values.data() + r * nx;
    for (std::uint64_t c = 0; c < nx; ++c) dst[c] = static_cast<float>(src[flip_cols ? nx - 1 - c : c]);
  });
  return g;
}

}  // namespace dezova
