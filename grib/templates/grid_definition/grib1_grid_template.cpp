#include "grib/templates/grid_definition/grib1_grid_template.hpp"

namespace grib {

namespace {

// (Ni, Nj) of the grid; (0, 0) for a grid whose size the description does not carry.
std::pair<std::uint32_t, std::uint32_t> size_of(const Grib1GridDescription& g) {
  if (const auto* ll = std::get_if<Grib1LatLon>(&g)) return {ll->ni, ll->nj};
  if (const auto* gg = std::get_if<Grib1Gaussian>(&g)) return {gg->ni, gg->nj};
  const auto& other = std::get<Grib1OtherGrid>(g);
  return {other.ni, other.nj};
}

// Longitudes run westward when scanning-mode bit 0x80 is set.
RegularAxis longitudes(double lo1, double di, std::uint32_t ni, std::uint8_t scan) {
  return RegularAxis::make(lo1, (scan & 0x80) ? -di : di, ni);
}

}  // namespace

std::string Grib1GridTemplate::proj_string() const {
  return is_other() ? "+proj=latlon" : "+proj=latlon +a=6378137 +b=6356752.314245";
}
std::string Grib1GridTemplate::proj_name() const {
  return is_other() ? "unknown" : "latlon";
}
ProjParams Grib1GridTemplate::proj_params() const {
  return {{"a", 6378137.0}, {"b", 6356752.314245}};
}
std::string Grib1GridTemplate::crs() const {
  return is_other() ? "unknown" : "EPSG:4326";
}
std::uint32_t Grib1GridTemplate::grid_point_count() const {
  const auto [ni, nj] = size_of(gds_);
  return ni * nj;  // both come from 16-bit fields: the product fits
}
bool Grib1GridTemplate::is_regular_grid() const {
  return std::holds_alternative<Grib1LatLon>(gds_);
}
std::uint64_t Grib1GridTemplate::y_count() const {
  return size_of(gds_).second;
}
std::uint64_t Grib1GridTemplate::x_count() const {
  return size_of(gds_).first;
}

GribResult<GridProjector> Grib1GridTemplate::projector() const {
  if (const auto* g = std::get_if<Grib1LatLon>(&gds_)) {
    // Latitudes run southward unless scanning-mode bit 0x40 is set.
    const double dj = (g->scan_mode & 0x40) ? g->dj : -g->dj;
    return LatLngProjector{proj_name(), proj_params(), RegularAxis::make(g->la1, dj, g->nj),
                           longitudes(g->lo1, g->di, g->ni, g->scan_mode)};
  }
  if (const auto* g = std::get_if<Grib1Gaussian>(&gds_)) {
    // Gaussian latitudes are taken as evenly spaced from La1 to La2.
    const double step = g->nj > 1 ? (g->la2 - g->la1) / (g->nj - 1) : 0.0;
    return LatLngProjector{proj_name(), proj_params(), RegularAxis::make(g->la1, step, g->nj),
                           longitudes(g->lo1, g->di, g->ni, g->scan_mode)};
  }
  return LatLngProjector{proj_name(), proj_params(), RegularAxis::make(0, 1, 0), RegularAxis::make(0, 1, 0)};
}

}  // namespace grib
