#pragma once
// The one record in which every gridded feed hands a decoded field to the rest
// of the system: a regular latitude-longitude raster with its bounds and valid
// time, whatever the source projection was.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace grib {
struct GribError;
struct GribMessageMetadata;
}  // namespace grib

namespace dezova {

using GridTime = std::chrono::sys_time<std::chrono::nanoseconds>;

struct ModelGrid {
  // nx * ny cells, row by row: row 0 is the northern edge and rows run south;
  // column 0 is the western edge and columns run east. Cell (c, r) is at
  // index r * nx + c. NaN marks a cell without data; no other sentinel is used.
  std::vector<float> values;
  std::uint64_t nx = 0;  // columns
  std::uint64_t ny = 0;  // rows
  // Outer edges of the raster in degrees; longitudes within -180..180,
  // west <= east and south <= north.
  double west = 0.0;
  double east = 0.0;
  double north = 0.0;
  double south = 0.0;
  GridTime valid_time{};
};

// The text a grid reader reports for a decoder failure:
// grib decode: MessageError("Data section not found when reading message data").
std::string grib_decode_error(const grib::GribError& error);

// Builds the raster of a decoded field on a latitude-longitude grid. The
// values come in the message's scanning order and are turned round where the
// grid runs south to north or east to west, so that row 0 is always the
// northern edge. The bounds are the extreme grid points; longitudes above 180
// are brought below it.
base::Result<ModelGrid> model_grid_from_grib(const grib::GribMessageMetadata& metadata,
                                             const std::vector<double>& values, GridTime valid_time);

}  // namespace dezova

namespace dezova {

// The field at a point, bilinear over the finite ones of the four nearest cell
// centres with their weights renormalised; nothing outside the bounds (points
// on them count as inside), for an empty grid, or with no finite neighbour of
// positive weight.
std::optional<float> sample_mrms_grid_at(const ModelGrid& grid, double lon, double lat);

// A grid whose larger side is at most `limit` cells: each new cell the largest
// finite value of a factor x factor block (factor = ceil(max side / limit)).
// A grid that already fits comes back untouched; bounds and time are kept.
ModelGrid resample_mrms_grid_parallel(ModelGrid grid, std::uint64_t limit);

}  // namespace dezova
