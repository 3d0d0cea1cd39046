#pragma once
// Latitudes and longitudes of a message's grid points.

#include <utility>
#include <vector>

#include "grib/metadata.hpp"

namespace grib {

// Latitude/longitude grids give the two axes (Nj latitudes, Ni longitudes);
// Lambert grids one latitude and longitude per point, row after row.
GribResult<std::pair<std::vector<double>, std::vector<double>>> project_grid_latlng(
    const GribMessageMetadata& metadata);
GribResult<std::pair<std::vector<double>, std::vector<double>>> project_grid_latlng(
    const GridProjector& projector);

}  // namespace grib
