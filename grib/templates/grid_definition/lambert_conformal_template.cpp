/*
 * Decodes a Lambert conformal conic grid from the octets of its section, counted from 1, along
 * with the shape of the earth that other templates share. earth_of_section yields a PROJ text
 * fragment, axis parameters, and an ellipsoid or an error. proj_string and proj_params use the
 * first two and so still answer for an unsupported shape, while projector stops at the error.
 * projector then scales and signs the steps and calls make_lambert_projector, which checks the
 * angles, derives the cone constants and projects the first grid point to start both axes.
 */
#include <fmt/core.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/numeric.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"

namespace grib {

// to_chars writes the shortest digits that read back as the same double, far fewer than 64
// characters, so r.ec needs no test. It adds no terminator, hence the end taken from r.ptr.
// 6371229.0 becomes 6371229.
std::string shortest_number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Needs a > 0 and b <= a, which the axes lambda below checks first: a larger b would put a
// negative number under the root. Equal axes give an eccentricity and flattening of 0.
Ellipsoid Ellipsoid::oblate(double a, double b) {
  return {a, b, std::sqrt(1.0 - (b * b) / (a * a)), (a - b) / a};
}

Earth earth_of_section(Bytes s) {
  const std::uint8_t shape = read_u8(s, 15);
  auto sphere = [](double r, std::string text) {
    return Earth{std::move(text), {{"a", r}, {"b", r}}, Ellipsoid::sphere(r)};
  };
  // The factor counts decimal places: factor 1 with value 63712290 gives 6371229.
  auto scaled = [&](std::size_t factor, std::size_t value) {
    return read_be_u32(s, value) * std::pow(10.0, -static_cast<int>(read_u8(s, factor)));
  };
  auto axes = [](double a, double b, std::string text) -> Earth {
    // The negated comparisons are true for NaN as well, so it is refused along with zero and
    // negative axes.
    if (!(a > 0.0) || !(b > 0.0) || b > a || !std::isfinite(a)) {
      return {std::move(text), {}, grid_template_error("Earth axes are not those of an oblate spheroid")};
    }
    return {std::move(text), {{"a", a}, {"b", b}}, Ellipsoid::oblate(a, b)};
  };
  switch (shape) {
    case 0:
      return sphere(6367470.0, " +a=6367470 +b=6367470");
    case 1: {
      const double r = scaled(16, 17);
      return sphere(r, " +a=" + shortest_number(r) + " +b=" + shortest_number(r));
    }
    case 2:
      return axes(6378160.0, 6356775.0, " +a=6378160.0 +b=6356775 +rf=297");
    case 3:
    case 7: {
      // Shape 3 gives the axes in kilometres, 7 in metres.
      const double unit = shape == 3 ? 1000.0 : 1.0;
      const double a = scaled(21, 22) * unit, b = scaled(26, 27) * unit;
      return axes(a, b, " +a=" + shortest_number(a) + " +b=" + shortest_number(b));
    }
    case 4:
      return axes(6378137.0, 6356752.314, " +a=6378137 +b=6356752.314 +rf=298.257222101");
    // The params stay empty, so proj_params lists neither a nor b for this shape; the text names
    // the ellipsoid instead.
    case 5:
      return {" +ellps=WGS84",
              {},
              Ellipsoid{6378137.0, 6356752.314245179, 0.08181919084262157, 0.0033528106647474805}};
    case 6:
      return sphere(6371229.0, " +a=6371229 +b=6371229");
    case 8:
      return sphere(6371200.0, " +a=6371200 +b=6371200");
    default:
      return {
          "", {}, grid_template_error(fmt::format("Shape of the earth {} is not supported (0 to 8)", shape))};
  }
}

namespace {

double degrees(Bytes s, std::size_t octet) {
  return read_sm32(s, octet) / 1e6;
}

// Equal, within 2^-52, or at most 4 units in the last place apart.
bool nearly_equal(double a, double b) {
  if (a == b || std::abs(a - b) <= std::ldexp(1.0, -52)) return true;
  if (std::signbit(a) != std::signbit(b)) return false;
  // With equal signs, neighbouring doubles have consecutive bit patterns, so the integer
  // difference counts units in the last place. Opposite signs had to be ruled out before this.
  const auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
  return std::abs(ia - ib) <= 4;
}

}  // namespace

std::string LambertConformalTemplate::proj_string() const {
  return "+proj=lcc lon_0=" + shortest_number(degrees(s(), 52)) +
         " lat_0=" + shortest_number(degrees(s(), 48)) + " lat_1=" + shortest_number(degrees(s(), 66)) +
         " lat_2=" + shortest_number(degrees(s(), 70)) + " " + earth_of_section(s()).fragment;
}

ProjParams LambertConformalTemplate::proj_params() const {
  ProjParams p{{"lon_0", degrees(s(), 52)},
               {"lat_0", degrees(s(), 48)},
               {"lat_1", degrees(s(), 66)},
               {"lat_2", degrees(s(), 70)}};
  for (auto& kv : earth_of_section(s()).params) p.push_back(kv);
  return p;
}

GribResult<LambertConformalProjector> make_lambert_projector(std::string proj_name, ProjParams params,
                                                             const Ellipsoid& el,
                                                             const LambertParameters& g) {
  double lon0 = g.lon0;
  // Brings 0..360 longitudes into the signed range: 265 becomes -95.
  if (lon0 > 180.0) lon0 -= 360.0;
  const double lat0 = g.lat0, lat1 = g.latin1, lat2 = g.latin2;
  auto bad = [](const char* why) {
    return grid_template_error(std::string("Failed to create lambert conformal conic projection: "
                                           "Incorrect projection parameters: ") +
                               why);
  };
  // Must come before the range tests, since every comparison with NaN is false and would let it
  // through.
  if (!std::isfinite(lon0) || !std::isfinite(lat0) || !std::isfinite(lat1) || !std::isfinite(lat2)) {
    return bad("one of arguments is not finite");
  }
  if (lon0 < -180.0 || lon0 >= 180.0) return bad("longitude must be between -180..180");
  for (double lat : {lat0, lat1, lat2}) {
    if (lat < -90.0 || lat >= 90.0) return bad("latitude must be between -90..90");
  }
  // Parallels such as 25 and -25 make the cone constant n zero, and F below divides by n.
  if (nearly_equal(lat1 + lat2, 0.0))
    return bad("absolute value of sum of standard parallels must be positive!");

  const double e = el.e;
  // t and m are the usual ellipsoidal terms of the conic: t shrinks towards 0 at the north pole,
  // and m is the radius of the parallel in units of the major axis. With e = 0 both reduce to the
  // spherical forms.
  auto t = [e](double phi) {
    const double es = e * std::sin(phi);
    return std::tan(std::numbers::pi / 4 - phi / 2) / std::pow((1 - es) / (1 + es), e / 2);
  };
  auto m = [e](double phi) {
    const double sp = std::sin(phi);
    return std::cos(phi) / std::sqrt(1 - e * e * sp * sp);
  };
  const double p0 = lat0 * base::kRadPerDeg, p1 = lat1 * base::kRadPerDeg, p2 = lat2 * base::kRadPerDeg;
  // With one standard parallel the quotient of logarithms would be 0/0; its limit is the sine of
  // that parallel.
  const double n = nearly_equal(lat1, lat2)
                       ? std::sin(p1)
                       : (std::log(m(p1)) - std::log(m(p2))) / (std::log(t(p1)) - std::log(t(p2)));
  const double F = m(p1) / (n * std::pow(t(p1), n));
  const double rho0 = el.a * F * std::pow(t(p0), n);
  const double lambda0 = lon0 * base::kRadPerDeg;

  double lo1 = g.lon1;
  if (lo1 > 180.0) lo1 -= 360.0;
  const double phi = g.lat1 * base::kRadPerDeg;
  const double rho = el.a * F * std::pow(t(phi), n);
  const double theta = n * (lo1 * base::kRadPerDeg - lambda0);
  // The plane's origin is the point (lat0, lon0), where theta is 0 and rho equals rho0. The finite
  // test after this also covers the start point, whose angles were not checked above.
  const double x0 = rho * std::sin(theta), y0 = rho0 - rho * std::cos(theta);
  if (!std::isfinite(x0) || !std::isfinite(y0)) {
    return grid_template_error(
        "Failed to project start coordinates to lambert conformal conic coords: coordinates are not finite");
  }
  return LambertConformalProjector{std::move(proj_name),
                                   std::move(params),
                                   RegularAxis::make(x0, g.dx, g.nx),
                                   RegularAxis::make(y0, g.dy, g.ny),
                                   PointOrder{g.nx, g.ny, g.scan},
                                   el,
                                   lambda0,
                                   n,
                                   F,
                                   rho0};
}

GribResult<GridProjector> LambertConformalTemplate::projector() const {
  const Earth earth = earth_of_section(s());
  if (!earth.ellipsoid) return std::unexpected(earth.ellipsoid.error());
  const std::uint8_t scan = read_u8(s(), 65);
  double dx = read_sm32(s(), 56) / 1000.0, dy = read_sm32(s(), 60) / 1000.0;
  // Steps are stored in millimetres; bit 0x80 makes x run backwards, and a clear 0x40 makes y run
  // downwards. Scan 0 thus gives a positive dx and a negative dy.
  if (scan & 0x80) dx = -dx;
  if (!(scan & 0x40)) dy = -dy;
  // The braces fill LambertParameters by position: origin, standard parallels, first point, steps,
  // counts, scan. Swapping two angles would still compile.
  auto p = make_lambert_projector(proj_name(), proj_params(), *earth.ellipsoid,
                                  {degrees(s(), 48), degrees(s(), 52), degrees(s(), 66), degrees(s(), 70),
                                   degrees(s(), 39), degrees(s(), 43), dx, dy, nx(), ny(), scan});
  if (!p) return std::unexpected(p.error());
  return *p;
}

}  // namespace grib
