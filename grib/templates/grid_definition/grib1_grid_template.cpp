/*
 * Answers grid questions for an edition-1 message from its parsed description, a variant of
 * latitude/longitude, Gaussian or other grid. Sizes and names are read straight from that variant,
 * while projector() builds the object that places the points. Other grids keep their raw octets,
 * which g1_projected decodes by type after checking their length. Scanning-mode bits 0x80 and 0x40
 * set the direction of travel throughout, usually as the sign of a step.
 */
#include "grib/templates/grid_definition/grib1_grid_template.hpp"

#include <fmt/core.h>

#include "base/bytes.hpp"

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

// Three octets with the sign in the top bit, octets counted from 1: 0x00C350 is 50.0 and 0x80C350
// is -50.0.
double g1_millidegrees(Bytes g, std::size_t octet) {
  return sign_magnitude(static_cast<std::uint32_t>(base::read_be(g, octet - 1, 3)), 24) / 1000.0;
}
// Lengths carry no sign; signed_steps adds the direction.
double g1_metres(Bytes g, std::size_t octet) {
  return static_cast<double>(base::read_be(g, octet - 1, 3));
}

// Edition 1 knows two earths: the sphere of 6367.47 km, and the IAU 1965
// spheroid when resolution flag 0x40 is set.
Ellipsoid g1_earth(Bytes g) {
  return (read_u8(g, 17) & 0x40) ? Ellipsoid::oblate(6378160.0, 6356775.0) : Ellipsoid::sphere(6367470.0);
}

// Octets the description of each projected type must hold.
std::size_t g1_length(std::uint8_t type) {
  switch (type) {
    case 1:
    case 3:
      return 34;
    case 5:
      return 28;
    case 10:
      return 42;
    default:
      // Zero marks a type g1_projected cannot build, which it reports as an error before it reads
      // an octet.
      return 0;
  }
}

// The caller has already dealt with an empty grid, so ni and nj are at least 1 here. The length
// check must come before the first read, because the octets are decoded by fixed position.
GribResult<GridProjector> g1_projected(const Grib1OtherGrid& grid, const std::string& name,
                                       const ProjParams& params) {
  const Bytes g(grid.octets);
  const std::size_t needed = g1_length(grid.type);
  if (needed == 0) return grid_template_error(fmt::format("GRIB1 grid of type {} is not drawn", grid.type));
  if (g.size() < needed) {
    return grid_template_error(
        fmt::format("GRIB1 grid description of {} octets is shorter than type {}", g.size(), grid.type));
  }
  const std::uint8_t scan = grid.scan_mode;
  const PointOrder order{grid.ni, grid.nj, scan};
  const double la1 = g1_millidegrees(g, 11), lo1 = g1_millidegrees(g, 14);
  // Rows run southward unless 0x40 is set, so scan 0 with steps of 5000 m gives (5000, -5000).
  auto signed_steps = [scan](double dx, double dy) {
    return std::pair{(scan & 0x80) ? -dx : dx, (scan & 0x40) ? dy : -dy};
  };
  switch (grid.type) {
    case 1: {
      const auto [dx, dy] = signed_steps(g1_metres(g, 29), g1_metres(g, 32));
      // The central meridian is fixed at 0; the true-scale latitude comes from octets 24-26.
      return MercatorProjector{name, params, order, g1_earth(g), g1_millidegrees(g, 24),
                               0.0,  la1,    lo1,   dx,          dy};
    }
    case 3: {
      const auto [dx, dy] = signed_steps(g1_metres(g, 21), g1_metres(g, 24));
      const double latin1 = g1_millidegrees(g, 29);
      // The first standard parallel also serves as the latitude of origin. This is the one
      // projection here whose construction can fail.
      auto p = make_lambert_projector(name, params, g1_earth(g),
                                      {latin1, g1_millidegrees(g, 18), latin1, g1_millidegrees(g, 32), la1,
                                       lo1, dx, dy, grid.ni, grid.nj, scan});
      if (!p) return std::unexpected(p.error());
      return *p;
    }
    case 5: {
      // Edition 1 states the grid's lengths true at 60 degrees.
      const bool south = (read_u8(g, 27) & 0x80) != 0;
      const auto [dx, dy] = signed_steps(g1_metres(g, 21), g1_metres(g, 24));
      return PolarStereographicProjector{
          name, params, order, g1_earth(g), south, south ? -60.0 : 60.0, g1_millidegrees(g, 18),
          la1,  lo1,    dx,    dy};
    }
    // Any type without a length was turned away above, so only 10 reaches this label.
    default: {  // 10: rotated latitude/longitude
      // subspan counts from 0, unlike the octet numbers around it: these are octets 39-42, the
      // last that the 42-octet minimum covers.
      const double turn = ibm_to_float(g.subspan(38, 4));
      // Steps from the first and last points: the stated ones hold only
      // thousandths of a degree.
      const double la2 = g1_millidegrees(g, 18);
      double lo2 = g1_millidegrees(g, 21);
      // Brings the last longitude to the side the scan runs towards. Eastward from 350 to 10, lo2
      // becomes 370, and 21 columns step by 1 degree; without the turn the step would be -17.
      if ((scan & 0x80) ? lo2 > lo1 : lo2 < lo1) lo2 += (scan & 0x80) ? -360.0 : 360.0;
      // The difference of the two latitudes already carries the row direction, so flag 0x40 is not
      // applied again. A single row or column gets step 0 instead of a division by zero.
      const double dj = grid.nj > 1 ? (la2 - la1) / (grid.nj - 1.0) : 0.0;
      const double di = grid.ni > 1 ? (lo2 - lo1) / (grid.ni - 1.0) : 0.0;
      return RotatedLatLngProjector{name,
                                    params,
                                    order,
                                    RegularAxis::make(la1, dj, grid.nj),
                                    RegularAxis::make(lo1, di, grid.ni),
                                    g1_millidegrees(g, 33),
                                    g1_millidegrees(g, 36),
                                    turn};
    }
  }
}

}  // namespace

// Turned grids, meaning rotated Gaussian and every other-type grid, leave the earth out of this
// text.
std::string Grib1GridTemplate::proj_string() const {
  return is_turned() ? "+proj=latlon" : "+proj=latlon +a=6378137 +b=6356752.314245";
}
std::string Grib1GridTemplate::proj_name() const {
  if (!is_other()) return is_turned() ? "ob_tran" : "latlon";
  switch (std::get<Grib1OtherGrid>(gds_).type) {
    case 1:
      return "merc";
    case 3:
      return "lcc";
    case 5:
      return "stere";
    case 10:
      return "ob_tran";
    default:
      return "unknown";
  }
}
// The same semi-axes are reported for every grid; the ellipsoid given to the Mercator, Lambert and
// polar stereographic projectors comes from g1_earth instead.
ProjParams Grib1GridTemplate::proj_params() const {
  return {{"a", 6378137.0}, {"b", 6356752.314245}};
}
std::string Grib1GridTemplate::crs() const {
  return is_turned() ? "unknown" : "EPSG:4326";
}
std::uint32_t Grib1GridTemplate::grid_point_count() const {
  const auto* g = std::get_if<Grib1Gaussian>(&gds_);
  // An ni of 0xffff marks a reduced grid, whose rows differ in length, so the product ni * nj
  // would not be its size.
  if (g && g->ni == 0xffffu) return g->reduced_points;
  const auto [ni, nj] = size_of(gds_);
  return ni * nj;  // both come from 16-bit fields: the product fits
}
bool Grib1GridTemplate::is_regular_grid() const {
  return std::holds_alternative<Grib1LatLon>(gds_);
}
std::uint64_t Grib1GridTemplate::y_count() const {
  return size_of(gds_).second;
}
// For a reduced Gaussian grid this returns the 0xffff marker, not a row length; take the total
// from grid_point_count().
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
    if (g->ni == 0xffffu) {
      // Step 0 and the count 0xffffffff stand in for a column axis that a reduced grid does not
      // have; only the first longitude is real.
      return GaussianProjector{proj_name(), proj_params(), {g->ni, g->nj, g->scan_mode},
                               g->n,        g->la1,        RegularAxis::make(g->lo1, 0.0, 0xffffffffu)};
    }
    // The last longitude fixes the step closer than the stated thousandths.
    double lo2 = g->lo2;
    const bool west = (g->scan_mode & 0x80) != 0;
    // Same turn as for the rotated grid: westward from 10 to 350, lo2 becomes -10.
    if (west ? lo2 > g->lo1 : lo2 < g->lo1) lo2 += west ? -360.0 : 360.0;
    // With 512 columns from 0 to 359.297 the step is about 0.703125; a stated 0.703 would put the
    // last column at 359.233.
    const double di = g->ni > 1 ? (lo2 - g->lo1) / (g->ni - 1.0) : 0.0;
    return GaussianProjector{proj_name(),
                             proj_params(),
                             {g->ni, g->nj, g->scan_mode},
                             g->n,
                             g->la1,
                             RegularAxis::make(g->lo1, di, g->ni),
                             g->rotated,
                             g->south_pole_lat,
                             g->south_pole_lon,
                             g->turn_deg};
  }
  const auto& other = std::get<Grib1OtherGrid>(gds_);
  // Tested before the type, so an empty grid yields two empty axes even for a type that is not
  // drawn. Their end works out as -1, so go by the count.
  if (other.ni == 0 || other.nj == 0) {
    return LatLngProjector{proj_name(), proj_params(), RegularAxis::make(0, 1, 0),
                           RegularAxis::make(0, 1, 0)};
  }
  return g1_projected(other, proj_name(), proj_params());
}

}  // namespace grib
