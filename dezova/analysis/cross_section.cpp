/*
 * Samples a vertical slice through the sweeps between two points. For each column it finds the
 * ground distance and bearing from the radar, gathers the beam samples there and reads them at
 * evenly spaced heights. The site position comes from the first image and is applied to all of
 * them.
 */
#include "dezova/analysis/cross_section.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/features/earth_distance.hpp"

namespace dezova {
std::optional<CrossSection> build_cross_section(std::span<const SweepImage> images, double lon1, double lat1,
                                                double lon2, double lat2) {
  return build_cross_section(sweep_image_refs(images), lon1, lat1, lon2, lat2);
}

std::optional<CrossSection> build_cross_section(SweepImageRefs images, double lon1, double lat1, double lon2,
                                                double lat2) {
  if (images.empty()) return std::nullopt;
  CrossSection x;
  x.cells.assign(x.columns * x.rows, std::nullopt);
  x.length_km = great_circle_km(lon1, lat1, lon2, lat2, 2 * kEarthRadiusKm);

  const double site_lat_deg = static_cast<double>(images.front()->radar_lat);
  const double site_lon_deg = static_cast<double>(images.front()->radar_lon);
  const double site_lat = site_lat_deg * base::kRadPerDeg;
  const double site_lon = site_lon_deg * base::kRadPerDeg;
  std::vector<ColumnSample> column;
  column.reserve(images.size());
  for (std::uint64_t j = 0; j < x.columns; ++j) {
    // Dividing by the count less one puts the first and last columns exactly on the two end
    // points. The path between is linear in latitude and longitude, while length_km is the
    // great-circle distance.
    const double t = static_cast<double>(j) / static_cast<double>(x.columns - 1);
    const double lat_deg = lat1 + t * (lat2 - lat1);
    const double lon_deg = lon1 + t * (lon2 - lon1);
    const double lat = lat_deg * base::kRadPerDeg;
    const double lon = lon_deg * base::kRadPerDeg;
    const double ground = great_circle_km(site_lon_deg, site_lat_deg, lon_deg, lat_deg, 2 * kEarthRadiusKm);
    double bearing = std::atan2(std::sin(lon - site_lon) * std::cos(lat),
                                std::cos(site_lat) * std::sin(lat) -
                                    std::sin(site_lat) * std::cos(lat) * std::cos(lon - site_lon)) /
                     base::kRadPerDeg;
    bearing = std::fmod(bearing, 360.0);
    // Without this, row_for_azimuth would take a negative bearing as 0, and -90 degrees would read
    // the row facing north instead of the one at 270.
    if (bearing < 0) bearing += 360.0;
    sweep_beam_heights_at_range(images, ground, bearing, column);
    if (column.empty()) continue;
    for (std::uint64_t k = 0; k < x.rows; ++k) {
      // Row 0 is the top of the section and the last row is at radar height.
      const double height = (1.0 - static_cast<double>(k) / static_cast<double>(x.rows - 1)) * x.top_km;
      x.cells[k * x.columns + j] = column_value_at(column, height);
    }
  }
  return x;
}

}  // namespace dezova
