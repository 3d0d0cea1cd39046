/*
 * Turns a decoded grid description into latitudes and longitudes in degrees. project_grid_latlng
 * visits the projector variant and lands in the overload of project for its type. The plain
 * latitude-longitude overload returns the two axes, while the others hand per_point a function
 * from column and row to a position and get back one latitude and one longitude per value, in the
 * order the values are stored. Constants and limits are settled before the walk, and a grid that
 * can't be placed comes back as a template error.
 */
#include "grib/utils/iter/projection.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"

namespace grib {

namespace {

using LatLngLists = std::pair<std::vector<double>, std::vector<double>>;

// A four-octet GRIB field with every bit set means "missing". As a points-per-row count it marks
// rows of differing length, so it is tested before the count is used as a number.
constexpr std::uint64_t kMissingCount = 0xffffffffu;

GribResult<LatLngLists> project(const LatLngProjector& p) {
  if (p.longitudes.count == kMissingCount) {
    return grid_template_error(
        fmt::format("reduced latitude-longitude grid of {} rows (points per row differ) is not drawn",
                    p.latitudes.count));
  }
  // Each count is tested alone first, since the product of two huge counts could wrap to a small
  // number and pass.
  if (p.latitudes.count > kMaxFieldValues || p.longitudes.count > kMaxFieldValues ||
      p.latitudes.count * p.longitudes.count > kMaxFieldValues) {
    return grid_template_error("Grid axes exceed the decoder's limit");
  }
  LatLngLists out;
  const RegularAxis& la = p.latitudes;
  // Begins at the axis's position but still computes from the full index: with position 2 the
  // first latitude is start + 2 * step. A position at or past the count gives no latitudes.
  for (std::uint64_t i = la.position; i < la.count; ++i)
    out.first.push_back(la.start + static_cast<double>(i) * la.step);
  const RegularAxis& lo = p.longitudes;
  out.second.reserve(lo.count);
  for (std::uint64_t j = 0; j < lo.count; ++j) {
    double v = lo.start + static_cast<double>(j) * lo.step;
    // Takes off or adds one turn at most. Start 350 with step 5 gives 360 at j = 2, stored as 0.
    // Negative values are lifted only if the axis starts at zero or above, so one starting at -180
    // keeps its values in sequence.
    if (v >= 360.0) {
      v -= 360.0;
    } else if (v < 0.0 && lo.start >= 0.0) {
      v += 360.0;
    }
    out.second.push_back(v);
  }
  return out;
}

// Visits every point of the grid in the order of its values with its column i
// and row j, and fills the lists from f(i, j) -> (lat, lon).
template <class F>
GribResult<LatLngLists> per_point(const PointOrder& o, F&& f) {
  if (o.ni > kMaxFieldValues || o.nj > kMaxFieldValues || o.ni * o.nj > kMaxFieldValues) {
    return grid_template_error("Grid of more points than the decoder's limit");
  }
  // Bit 0x20 makes the values run along columns instead of rows; bit 0x10 reverses every second
  // run.
  const bool by_column = (o.scan & 0x20) != 0, alternate = (o.scan & 0x10) != 0;
  const std::uint64_t run = by_column ? o.nj : o.ni, runs = by_column ? o.ni : o.nj;
  LatLngLists out;
  out.first.resize(o.ni * o.nj);
  out.second.resize(o.ni * o.nj);
  std::uint64_t k = 0;
  for (std::uint64_t r = 0; r < runs; ++r) {
    for (std::uint64_t q = 0; q < run; ++q, ++k) {
      // In a reversed run of 4, q = 0, 1, 2, 3 visits 3, 2, 1, 0. Only the index along the run is
      // mirrored, and k keeps counting in storage order.
      const std::uint64_t along = alternate && (r % 2 == 1) ? run - 1 - q : q;
      const std::uint64_t i = by_column ? r : along, j = by_column ? along : r;
      const auto [lat, lon] = f(i, j);
      // One unplaceable point fails the whole grid, which also catches NaN from the projection
      // formulas.
      if (!std::isfinite(lat) || !std::isfinite(lon)) {
        return grid_template_error("Failed to inverse project from xy to lnglat");
      }
      out.first[k] = lat;
      out.second[k] = lon;
    }
  }
  return out;
}

GribResult<LatLngLists> project(const LambertConformalProjector& p) {
  // Series coefficients in powers of the eccentricity that lead from conformal to geodetic
  // latitude. On a sphere e is 0, all four vanish and phi equals chi.
  const double e = p.ellipsoid.e, e2 = e * e, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  const double A = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
  const double B = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
  const double C = 7 * e6 / 120 + 81 * e8 / 1120;
  const double D = 4279 * e8 / 161280;
  const double s = p.n < 0 ? -1.0 : 1.0;
  const double aF = p.ellipsoid.a * p.F;
  const double inv_n = 1.0 / p.n;
  // The points follow the values' scanning order, so a grid written in
  // alternating rows or by columns gets each value's own coordinates.
  PointOrder order = p.order;
  // The sizes come from the axes, so the walk covers exactly the points that x and y describe;
  // only the scan flags are kept from the stored order.
  order.ni = p.x.count;
  order.nj = p.y.count;
  return per_point(order, [&](std::uint64_t i, std::uint64_t j) {
    const double x = p.x.start + static_cast<double>(i) * p.x.step;
    const double dy = p.rho0 - (p.y.start + static_cast<double>(j) * p.y.step);
    // The radius takes the sign of n. When F has that sign too, rho / aF is not negative, as pow
    // needs for a fractional exponent.
    const double rho = s * std::sqrt(x * x + dy * dy);
    const double theta = std::atan((s * x) / (s * dy));
    const double t = std::pow(rho / aF, inv_n);
    const double chi = std::numbers::pi / 2 - 2 * std::atan(t);
    const double phi =
        chi + A * std::sin(2 * chi) + B * std::sin(4 * chi) + C * std::sin(6 * chi) + D * std::sin(8 * chi);
    const double lambda = p.lambda0 + theta * inv_n;
    return std::pair{phi * base::kDegPerRad, lambda * base::kDegPerRad};
  });
}

// Longitude in [-180, 180).
double wrap180(double lon) {
  // fmod keeps the sign of its argument, hence the correction after it. 190 becomes 10 and then
  // -170; -190 becomes -10, then 350, then 170; 180 itself becomes -180.
  lon = std::fmod(lon + 180.0, 360.0);
  if (lon < 0) lon += 360.0;
  return lon - 180.0;
}

// The isometric-latitude function of an ellipsoid of eccentricity e, and its
// inverse by fixed-point steps (ten reach 1e-12 radians below 89.9 degrees).
double tsfn(double phi, double e) {
  const double es = e * std::sin(phi);
  // Is 1 at the equator and falls towards 0 at the north pole. With e = 0 the divisor is 1 and the
  // spherical formula remains.
  return std::tan(0.5 * (std::numbers::pi / 2 - phi)) / std::pow((1.0 - es) / (1.0 + es), 0.5 * e);
}
double phi_of_ts(double ts, double e) {
  // Starts from the spherical answer, which is already exact for e = 0. If thirty steps don't
  // settle it, the last estimate is returned without an error.
  double phi = std::numbers::pi / 2 - 2.0 * std::atan(ts);
  for (int i = 0; i < 30; ++i) {
    const double es = e * std::sin(phi);
    const double next =
        std::numbers::pi / 2 - 2.0 * std::atan(ts * std::pow((1.0 - es) / (1.0 + es), 0.5 * e));
    const double d = next - phi;
    phi = next;
    if (std::abs(d) < 1e-12) break;
  }
  return phi;
}

GribResult<LatLngLists> project(const MercatorProjector& p) {
  const double e = p.ellipsoid.e, a = p.ellipsoid.a;
  const double lad = p.lad * base::kRadPerDeg, sl = std::sin(lad);
  const double am = a * std::cos(lad) / std::sqrt(1.0 - e * e * sl * sl);  // radius at true scale
  const double lat1 = p.lat1 * base::kRadPerDeg;
  // Written as negated comparisons so that NaN is refused as well.
  if (!(std::abs(lat1) < std::numbers::pi / 2) || !(am > 0.0)) {
    return grid_template_error("Mercator grid's first point or true-scale latitude lies at a pole");
  }
  // Plane coordinates of the first point, measured from longitude lon0 and the equator, where the
  // logarithm is 0. Wrapping takes the short way round: lon1 = 350 with lon0 = 0 starts at -10
  // degrees.
  const double x0 = am * wrap180(p.lon1 - p.lon0) * base::kRadPerDeg;
  const double y0 = -am * std::log(tsfn(lat1, e));
  return per_point(p.order, [&](std::uint64_t i, std::uint64_t j) {
    const double x = x0 + static_cast<double>(i) * p.dx, y = y0 + static_cast<double>(j) * p.dy;
    const double phi = phi_of_ts(std::exp(-y / am), e);
    return std::pair{phi * base::kDegPerRad, wrap180(p.lon0 + x / am * base::kDegPerRad)};
  });
}

GribResult<LatLngLists> project(const PolarStereographicProjector& p) {
  // Worked on the north pole: a southern grid is the northern one of the
  // mirrored earth (latitude, longitude, x and y negated).
  const double sign = p.south ? -1.0 : 1.0;
  const double e = p.ellipsoid.e, a = p.ellipsoid.a;
  const double lad = sign * p.lad * base::kRadPerDeg;
  double k;  // rho = k * t
  // At the pole both cos(lad) and tsfn(lad) go to 0, so the general form below would divide zero
  // by zero; this is its limit.
  if (std::abs(lad - std::numbers::pi / 2) < 1e-10) {
    k = 2.0 * a / std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
  } else {
    const double sl = std::sin(lad);
    k = a * std::cos(lad) / std::sqrt(1.0 - e * e * sl * sl) / tsfn(lad, e);
  }
  const double lat1 = sign * p.lat1 * base::kRadPerDeg;
  const double lam1 = sign * wrap180(p.lon1 - p.lov) * base::kRadPerDeg;
  const double rho1 = k * tsfn(lat1, e);
  if (!std::isfinite(rho1) || !(k > 0.0))
    return grid_template_error("Polar stereographic grid cannot be placed");
  // The meridian lov points down the negative y axis: a first point on it has x0 = 0 and y0 =
  // -rho1, and atan2(x, -y) below turns that back into angle 0.
  const double x0 = rho1 * std::sin(lam1), y0 = -rho1 * std::cos(lam1);
  return per_point(p.order, [&](std::uint64_t i, std::uint64_t j) {
    const double x = x0 + sign * static_cast<double>(i) * p.dx;
    const double y = y0 + sign * static_cast<double>(j) * p.dy;
    const double rho = std::hypot(x, y);
    // At the pole itself the direction is undefined, so the angle is set to 0 and the point gets
    // longitude lov.
    const double phi = rho == 0.0 ? std::numbers::pi / 2 : phi_of_ts(rho / k, e);
    const double lam = rho == 0.0 ? 0.0 : std::atan2(x, -y);
    return std::pair{sign * phi * base::kDegPerRad, wrap180(p.lov + sign * lam * base::kDegPerRad)};
  });
}

GribResult<LatLngLists> project(const RotatedLatLngProjector& p) {
  return per_point(p.order, [&](std::uint64_t i, std::uint64_t j) {
    return rotate_to_geographic(p.latitudes.start + static_cast<double>(j) * p.latitudes.step,
                                p.longitudes.start + static_cast<double>(i) * p.longitudes.step + p.turn_deg,
                                p.south_pole_lat, p.south_pole_lon);
  });
}

GribResult<LatLngLists> project(const GaussianProjector& p) {
  if (p.longitudes.count == kMissingCount) {
    return grid_template_error(
        fmt::format("reduced Gaussian grid of {} rows (points per row differ) is not drawn", p.order.nj));
  }
  // Bounds n before the latitudes are computed, and allows at most 2 * n rows.
  if (p.n == 0 || p.n > kMaxGaussianParallels || 2ull * p.n < p.order.nj) {
    return grid_template_error(fmt::format("Gaussian grid of {} rows on {} parallels", p.order.nj, p.n));
  }
  const std::vector<double> lats = gaussian_latitudes(p.n);
  // Rows start at the Gaussian latitude nearest the stated first one (stored
  // to a thousandth or millionth of a degree) and run south unless flag 0x40.
  const auto first = static_cast<std::uint64_t>(
      std::min_element(lats.begin(), lats.end(),
                       [&](double x, double y) { return std::abs(x - p.la1) < std::abs(y - p.la1); }) -
      lats.begin());
  const bool north = (p.order.scan & 0x40) != 0;
  // Going north from index 3 there are four rows, 3 down to 0. This bound also keeps first - j
  // below from wrapping under zero.
  if (p.order.nj > (north ? first + 1 : lats.size() - first)) {
    return grid_template_error(
        fmt::format("Gaussian grid of {} rows from latitude {} runs past the pole", p.order.nj, p.la1));
  }
  return per_point(p.order, [&](std::uint64_t i, std::uint64_t j) {
    const double lat = lats[north ? first - j : first + j];
    double lon = p.longitudes.start + static_cast<double>(i) * p.longitudes.step;
    // The turn is added in the rotated frame, before the pole is moved back; the 360-degree wrap
    // applies only to unrotated grids.
    if (p.rotated) return rotate_to_geographic(lat, lon + p.turn_deg, p.south_pole_lat, p.south_pole_lon);
    if (lon >= 360.0) lon -= 360.0;
    return std::pair{lat, lon};
  });
}

}  // namespace

GribResult<LatLngLists> project_grid_latlng(const GridProjector& projector) {
  // A new projector type in the variant needs its own overload of project above, or this won't
  // compile.
  return std::visit([](const auto& p) { return project(p); }, projector);
}

GribResult<LatLngLists> project_grid_latlng(const GribMessageMetadata& metadata) {
  return project_grid_latlng(metadata.projector);
}

}  // namespace grib
