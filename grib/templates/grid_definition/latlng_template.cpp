/*
 * Builds the projector of a regular latitude/longitude grid: the first point and the steps are
 * read in millionths of a degree, and the scan bits at octet 72 sign the steps.
 */
#include "grib/templates/grid_definition/grid_definition_template.hpp"

namespace grib {

GribResult<GridProjector> LatLngTemplate::projector() const {
  const std::uint8_t scan = read_u8(s(), 72);
  const double la1 = read_sm32(s(), 47) / 1e6;
  const double lo1 = read_be_u32(s(), 51) / 1e6;
  double di = read_be_u32(s(), 64) / 1e6;
  double dj = read_be_u32(s(), 68) / 1e6;
  if (!(scan & 0x40)) dj = -dj;  // points run southward
  if (scan & 0x80) di = -di;     // points run westward
  return LatLngProjector{proj_name(), proj_params(), RegularAxis::make(la1, dj, nj()),
                         RegularAxis::make(lo1, di, ni())};
}

}  // namespace grib
