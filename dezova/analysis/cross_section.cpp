#include "dezova/analysis/cross_section.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"

namespace dezova {
namespace {

double great_circle_km(double lat1, double lon1, double lat2, double lon2) {
  return kEarthRadiusKm * std::acos(std::clamp(std::cos(lat1) * std::cos(lat2) * std::cos(lon2 - lon1) +
                                                   std::sin(lat1) * std::sin(lat2),
                                               -1.0, 1.0));
}

}  // namespace

std::optional<CrossSection> build_cross_section(std::span<const SweepImage> images, double lon1, double lat1,
                                                double lon2, double lat2) {
  if (images.empty()) return std::nullopt;
  CrossSection x;
  x.cells.assign(x.columns * x.rows, std::nullopt);
  x.length_km = great_circle_km(lat1 * base::kRadPerDeg, lon1 * base::kRadPerDeg, lat2 * base::kRadPerDeg,
                                lon2 * base::kRadPerDeg);

  const double site_lat = static_cast<double>(images.front().radar_lat) * base::kRadPerDeg;
  const double site_lon = static_cast<double>(images.front().radar_lon) * base::kRadPerDeg;
  std::vector<ColumnSample> column;
  column.reserve(images.size());
  for (std::uint64_t j = 0; j < x.columns; ++j) {
    const double t = static_cast<double>(j) / static_cast<double>(x.columns - 1);
    const double lat = (lat1 + t * (lat2 - lat1)) * base::kRadPerDeg;
    const double lon = (lon1 + t * (lon2 - lon1)) * base::kRadPerDeg;
    const double ground = great_circle_km(site_lat, site_lon, lat, lon);
    double bearing = std::atan2(std::sin(lon - site_lon) * std::cos(lat),
                                std::cos(site_lat) * std::sin(lat) -
                                    std::sin(site_lat) * std::cos(lat) * std::cos(lon - site_lon)) /
                     base::kRadPerDeg;
    bearing = std::fmod(bearing, 360.0);
    if (bearing < 0) bearing += 360.0;
    sweep_beam_heights_at_range(images, ground, bearing, column);
    if (column.empty()) continue;
    for (std::uint64_t k = 0; k < x.rows; ++k) {
      const double height = (1.0 - static_cast<double>(k) / static_cast<double>(x.rows - 1)) * x.top_km;
      x.cells[k * x.columns + j] = column_value_at(column, height);
    }
  }
  return x;
}

}  // namespace dezova
