/*
 * Serves the Mercator, polar stereographic, Gaussian and two rotated latitude/longitude templates
 * through one class that switches on the template number, and chooses the class for a section by
 * that number. The field octets differ from template to template, so proj_params and projector
 * each read their own set, and the two must agree on the pole, the centre and the standard
 * parallel. projector signs or derives the steps and hands them on with the point order. The
 * rotation helpers and gaussian_latitudes are plain functions of their arguments and share no
 * state.
 */
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "grib/templates/grid_definition/grid_definition_template.hpp"

namespace grib {

namespace {

constexpr std::uint32_t kMissingCount = 0xffffffffu;

double micro_degrees(Bytes s, std::size_t octet) {
  return read_sm32(s, octet) / 1e6;
}

// Millimetres to metres, as the projected templates store their steps.
double mm_to_m(Bytes s, std::size_t octet) {
  return read_be_u32(s, octet) / 1000.0;
}

}  // namespace

namespace {

struct Rotation {
  double m[3][3];
};

// The turn that takes the rotated frame, whose south pole lies at
// (pole_lat, pole_lon), to the geographic one.
Rotation rotation(double pole_lat, double pole_lon) {
  // A pole at (-90, 0) makes both angles 0 and the matrix the identity. With the pole at (-30, 0),
  // t is -60 degrees and the rotated south pole (0, 0, -1) goes to latitude -30, longitude 0.
  const double t = -(90.0 + pole_lat) * base::kRadPerDeg, o = -pole_lon * base::kRadPerDeg;
  const double st = std::sin(t), ct = std::cos(t), so = std::sin(o), co = std::cos(o);
  return {{{ct * co, so, st * co}, {-ct * so, co, -st * so}, {-st, 0.0, ct}}};
}

// Works on unit vectors. The matrix is orthogonal, so its transpose is its inverse: back swaps the
// indices, and one matrix serves both directions.
std::pair<double, double> turn(const Rotation& r, bool back, double lat, double lon) {
  const double la = lat * base::kRadPerDeg, lo = lon * base::kRadPerDeg;
  const double v[3] = {std::cos(lo) * std::cos(la), std::sin(lo) * std::cos(la), std::sin(la)};
  double w[3];
  for (int i = 0; i < 3; ++i) {
    w[i] = 0.0;
    for (int k = 0; k < 3; ++k) w[i] += (back ? r.m[k][i] : r.m[i][k]) * v[k];
  }
  // Rounding can leave w[2] just outside -1..1, where asin would return NaN.
  return {std::asin(std::clamp(w[2], -1.0, 1.0)) * base::kDegPerRad,
          std::atan2(w[1], w[0]) * base::kDegPerRad};
}

}  // namespace

std::pair<double, double> rotate_to_geographic(double lat, double lon, double pole_lat, double pole_lon) {
  return turn(rotation(pole_lat, pole_lon), false, lat, lon);
}

std::pair<double, double> rotate_to_grid(double lat, double lon, double pole_lat, double pole_lon) {
  return turn(rotation(pole_lat, pole_lon), true, lat, lon);
}

std::vector<double> gaussian_latitudes(std::uint32_t n) {
  // The roots of the Legendre polynomial of degree 2n by Newton's method from
  // the cosine estimate; each converges to the last bit in a few steps.
  const std::uint32_t m = 2 * n;
  // Ordered from north to south. The roots come in pairs of opposite sign, so n of them are
  // computed and mirrored; n = 1 gives about 35.26 and -35.26.
  std::vector<double> out(m);
  for (std::uint32_t i = 0; i < n; ++i) {
    double x = std::cos(std::numbers::pi * (i + 0.75) / (m + 0.5));
    for (int it = 0; it < 100; ++it) {
      // The recurrence climbs to degree m, leaving P(m) in p1 and P(m-1) in p0, the two values the
      // derivative formula below needs.
      double p0 = 1.0, p1 = x;
      for (std::uint32_t k = 2; k <= m; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      const double dp = m * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::abs(dx) < 1e-16) break;
    }
    const double lat = std::asin(x) * base::kDegPerRad;
    out[i] = lat;
    out[m - 1 - i] = -lat;
  }
  return out;
}

// Section length in octets for each template that select_grid_definition_template knows, and 0 for
// the others. The two switches have to list the same numbers. Template 1 needs 84 because its
// angle fills octets 81 to 84.
std::size_t grid_section_length(std::uint16_t number) {
  switch (number) {
    case 0:
    case 10:
    case 40:
      return 72;
    case 1:
      return 84;
    case 20:
      return 65;
    case 30:
      return kLambertSectionLength;
    case 32769:
      return 80;
    default:
      return 0;
  }
}

std::string ProjectedGridTemplate::proj_name() const {
  switch (number()) {
    case 10:
      return "merc";
    case 20:
      return "stere";
    case 40:
      return "latlon";
    default:
      return "ob_tran";
  }
}

ProjParams ProjectedGridTemplate::proj_params() const {
  ProjParams p;
  switch (number()) {
    case 10:
      p = {{"lat_ts", micro_degrees(s(), 48)}, {"lon_0", micro_degrees(s(), 61)}};
      break;
    case 20:
      p = {{"lat_ts", micro_degrees(s(), 48)},
           {"lat_0", (read_u8(s(), 64) & 0x80) ? -90.0 : 90.0},
           {"lon_0", micro_degrees(s(), 52)}};
      break;
    case 1:
      // The section stores the southern pole of the rotated frame and PROJ takes the northern one,
      // hence the sign: a pole at -30 gives o_lat_p = 30.
      p = {{"o_lat_p", -micro_degrees(s(), 73)}, {"lon_0", micro_degrees(s(), 77)}};
      break;
    case 32769:
      // The section stores the grid centre. A centre at latitude 50 puts the southern pole at -40,
      // as projector computes it, and so the northern one at 40.
      p = {{"o_lat_p", 90.0 - micro_degrees(s(), 56)}, {"lon_0", micro_degrees(s(), 60)}};
      break;
    default:
      break;
  }
  for (auto& kv : earth_of_section(s()).params) p.push_back(kv);
  return p;
}

std::string ProjectedGridTemplate::proj_string() const {
  std::string text = "+proj=" + proj_name();
  if (number() == 1 || number() == 32769) text += " +o_proj=latlon";
  for (const auto& [k, v] : proj_params()) {
    // The axes are left out here because the earth fragment added at the end already describes
    // them.
    if (k != "a" && k != "b") text += " +" + k + "=" + shortest_number(v);
  }
  return text + earth_of_section(s()).fragment;
}

std::string ProjectedGridTemplate::crs() const {
  return number() == 40 ? "EPSG:4326" : "unknown";
}

GribResult<GridProjector> ProjectedGridTemplate::projector() const {
  // The scan octet moves with the template: 65 for 20, 60 for 10, 72 for the rest.
  const std::uint8_t scan = read_u8(s(), number() == 20 ? 65 : number() == 10 ? 60 : 72);
  const PointOrder order{ni(), nj(), scan};
  switch (number()) {
    case 10:
    case 20: {
      const Earth earth = earth_of_section(s());
      // Only templates 10 and 20 pass an ellipsoid on, so an unsupported earth shape stops just
      // these two.
      if (!earth.ellipsoid) return std::unexpected(earth.ellipsoid.error());
      double dx = mm_to_m(s(), number() == 10 ? 65 : 56), dy = mm_to_m(s(), number() == 10 ? 69 : 60);
      if (scan & 0x80) dx = -dx;
      if (!(scan & 0x40)) dy = -dy;
      if (number() == 10) {
        return MercatorProjector{proj_name(),
                                 proj_params(),
                                 order,
                                 *earth.ellipsoid,
                                 micro_degrees(s(), 48),
                                 micro_degrees(s(), 61),
                                 micro_degrees(s(), 39),
                                 micro_degrees(s(), 43),
                                 dx,
                                 dy};
      }
      return PolarStereographicProjector{proj_name(),
                                         proj_params(),
                                         order,
                                         *earth.ellipsoid,
                                         (read_u8(s(), 64) & 0x80) != 0,
                                         micro_degrees(s(), 48),
                                         micro_degrees(s(), 52),
                                         micro_degrees(s(), 39),
                                         micro_degrees(s(), 43),
                                         dx,
                                         dy};
    }
    case 1: {
      const double turn = read_be_f32(s(), 81);
      if (!std::isfinite(turn)) return grid_template_error("rotated grid turned by no finite angle");
      double di = read_be_u32(s(), 64) / 1e6, dj = read_be_u32(s(), 68) / 1e6;
      if (scan & 0x80) di = -di;
      if (!(scan & 0x40)) dj = -dj;
      return RotatedLatLngProjector{proj_name(),
                                    proj_params(),
                                    order,
                                    RegularAxis::make(micro_degrees(s(), 47), dj, nj()),
                                    RegularAxis::make(micro_degrees(s(), 51), di, ni()),
                                    micro_degrees(s(), 73),
                                    micro_degrees(s(), 77),
                                    turn};
    }
    case 32769: {
      // The first and last points are geographic and the grid is centred on
      // (octets 56-63): the rotated axes run between the two points, which
      // the stated increments only round.
      const double pole_lat = micro_degrees(s(), 56) - 90.0, pole_lon = micro_degrees(s(), 60);
      // In the frame turned about this pole the grid centre lies at (0, 0).
      const auto [y0, x0] =
          rotate_to_grid(micro_degrees(s(), 47), micro_degrees(s(), 51), pole_lat, pole_lon);
      const auto [y1, x1] =
          rotate_to_grid(micro_degrees(s(), 73), micro_degrees(s(), 77), pole_lat, pole_lon);
      // The direction in latitude comes from the two end points, so bit 0x40 is not consulted. A
      // single row has no step, and the test avoids dividing by zero.
      const double dj = nj() > 1 ? (y1 - y0) / (nj() - 1.0) : 0.0;
      double di = 0.0;
      if (ni() > 1) {
        double span = x1 - x0;
        // Unwraps a span across the 180 degree meridian so that its sign follows the scan
        // direction: from 170 to -170 running east, -340 becomes 20, and 11 points are 2 degrees
        // apart.
        if ((scan & 0x80) ? span > 0 : span < 0) span += (scan & 0x80) ? -360.0 : 360.0;
        di = span / (ni() - 1.0);
      }
      return RotatedLatLngProjector{
          proj_name(), proj_params(), order, RegularAxis::make(y0, dj, nj()), RegularAxis::make(x0, di, ni()),
          pole_lat,    pole_lon};
    }
    case 40: {
      const std::uint32_t n = read_be_u32(s(), 68);
      // n parallels between pole and equator make 2n rows at most. The product is taken in 64 bits
      // so that a large n cannot wrap round.
      if (n == 0 || n > kMaxGaussianParallels || 2ull * n < nj()) {
        return grid_template_error(fmt::format("Gaussian grid of {} rows on {} parallels", nj(), n));
      }
      const double lo1 = micro_degrees(s(), 51);
      // A reduced grid (Ni missing) keeps the count, so that drawing it says why it cannot.
      if (ni() == kMissingCount) {
        return GaussianProjector{
            proj_name(), proj_params(),          order,
            n,           micro_degrees(s(), 47), RegularAxis::make(lo1, 0.0, kMissingCount)};
      }
      double di = read_be_u32(s(), 64) / 1e6;
      if (ni() > 1) {
        // The last longitude fixes the step closer than the stated increment.
        double span = micro_degrees(s(), 60) - lo1;
        if ((scan & 0x80) ? span > 0 : span < 0) span += (scan & 0x80) ? -360.0 : 360.0;
        // The magnitude is taken here and the sign added below, as for the stated increment. From
        // 180 to 179 eastward, -1 becomes 359, and 360 points give a step of 1.
        di = std::abs(span) / (ni() - 1.0);
      }
      if (scan & 0x80) di = -di;
      return GaussianProjector{proj_name(), proj_params(),          order,
                               n,           micro_degrees(s(), 47), RegularAxis::make(lo1, di, ni())};
    }
    default:
      return grid_template_error(fmt::format("Grid definition template 3.{} has no projector", number()));
  }
}

// Reads the number from octets 13 and 14, which must be present. Unsupported templates give a null
// pointer, so callers have to test the result.
std::unique_ptr<GridDefinitionTemplate> select_grid_definition_template(Bytes s) {
  switch (read_be_u16(s, 13)) {
    case 0:
      return std::make_unique<LatLngTemplate>(s);
    case 30:
      return std::make_unique<LambertConformalTemplate>(s);
    case 1:
    case 10:
    case 20:
    case 40:
    case 32769:
      return std::make_unique<ProjectedGridTemplate>(s);
    default:
      return nullptr;
  }
}

}  // namespace grib
