#include "grib/utils/iter/projection.hpp"

#include <cmath>
#include <numbers>

#include "base/numeric.hpp"

namespace grib {

namespace {

using LatLngLists = std::pair<std::vector<double>, std::vector<double>>;

GribResult<LatLngLists> project(const LatLngProjector& p) {
  if (p.latitudes.count > kMaxFieldValues || p.longitudes.count > kMaxFieldValues ||
      p.latitudes.count * p.longitudes.count > kMaxFieldValues) {
    return grid_template_error("Grid axes exceed the decoder's limit");
  }
  LatLngLists out;
  const RegularAxis& la = p.latitudes;
  for (std::uint64_t i = la.position; i < la.count; ++i)
    out.first.push_back(la.start + static_cast<double>(i) * la.step);
  const RegularAxis& lo = p.longitudes;
  out.second.reserve(lo.count);
  for (std::uint64_t j = 0; j < lo.count; ++j) {
    double v = lo.start + static_cast<double>(j) * lo.step;
    if (v >= 360.0) {
      v -= 360.0;
    } else if (v < 0.0 && lo.start >= 0.0) {
      v += 360.0;
    }
    out.second.push_back(v);
  }
  return out;
}

GribResult<LatLngLists> project(const LambertConformalProjector& p) {
  const std::uint64_t count = p.x.count * p.y.count;
  if (p.x.count > kMaxFieldValues || p.y.count > kMaxFieldValues || count > kMaxFieldValues) {
    return grid_template_error("Grid of more points than the decoder's limit");
  }
  const double e = p.ellipsoid.e, e2 = e * e, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  const double A = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
  const double B = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
  const double C = 7 * e6 / 120 + 81 * e8 / 1120;
  const double D = 4279 * e8 / 161280;
  const double s = p.n < 0 ? -1.0 : 1.0;
  const double aF = p.ellipsoid.a * p.F;
  const double inv_n = 1.0 / p.n;
  LatLngLists out;
  out.first.resize(count);
  out.second.resize(count);
  std::uint64_t k = 0;
  for (std::uint64_t j = 0; j < p.y.count; ++j) {
    const double y = p.y.start + static_cast<double>(j) * p.y.step;
    const double dy = p.rho0 - y;
    for (std::uint64_t i = 0; i < p.x.count; ++i, ++k) {
      const double x = p.x.start + static_cast<double>(i) * p.x.step;
      const double rho = s * std::sqrt(x * x + dy * dy);
      const double theta = std::atan((s * x) / (s * dy));
      const double t = std::pow(rho / aF, inv_n);
      const double chi = std::numbers::pi / 2 - 2 * std::atan(t);
      const double phi =
          chi + A * std::sin(2 * chi) + B * std::sin(4 * chi) + C * std::sin(6 * chi) + D * std::sin(8 * chi);
      const double lambda = p.lambda0 + theta * inv_n;
      out.first[k] = phi * base::kDegPerRad;
      out.second[k] = lambda * base::kDegPerRad;
      if (!std::isfinite(out.first[k]) || !std::isfinite(out.second[k])) {
        return grid_template_error("Failed to inverse project from xy to lnglat");
      }
    }
  }
  return out;
}

}  // namespace

GribResult<LatLngLists> project_grid_latlng(const GridProjector& projector) {
  return std::visit([](const auto& p) { return project(p); }, projector);
}

GribResult<LatLngLists> project_grid_latlng(const GribMessageMetadata& metadata) {
  return project_grid_latlng(metadata.projector);
}

}  // namespace grib
