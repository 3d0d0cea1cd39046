#pragma once
// Any field given point by point (latitude, longitude, value) onto square
// latitude-longitude cells, keeping the largest value that falls into a cell.

#include <span>

#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

// The lattice is anchored at the north-west corner of the points' extent, with
// ceil(span / step) cells on each axis; the bounds are the extent itself.
// Points with a non-finite position or value, or a value below `floor`, are
// left out (a point without a value still widens the extent). Fails with
// "hrrr grid has no finite extent" when the points span no area.
base::Result<ModelGrid> regrid_model_field_latlon(std::span<const double> lats, std::span<const double> lons,
                                                  std::span<const double> values, GridTime valid_time,
                                                  double step, double floor);

// The grid such a regridding gave, its bounds moved to the centres of its
// first and last cells (`step` apart): the form of a grid whose values are
// nodes at its bounds, as the contour tracer reads it.
ModelGrid regridded_cell_centres(ModelGrid grid, double step);

}  // namespace dezova
