/*
 * Converts between a pane's camera and the map tiles under it. The camera centre is in
 * Web-Mercator world units, where 0 to 1 spans the world and y grows southwards. From it come the
 * geographic box and, separately, the tile zooms allowed for a basemap; a box and zoom range can
 * then be turned into a tile count. The functions keep no state.
 */
#include "app/pane/view_bounds.hpp"

#include <algorithm>
#include <cmath>

#include "base/numeric.hpp"

namespace gustline {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kViewBoundsMercatorLimit = 85.05112878;
// The sine of the latitude limit above, used directly when a latitude exceeds it.
constexpr double kSinMercatorLimit = 0.9962720762210412;

// Inverse Mercator: y 0 gives about 85.05 north, 0.5 the equator and 1 about 85.05 south.
double lat_of_y(double y) {
  return std::atan(std::sinh((1.0 - 2.0 * y) * kPi)) * base::kDegPerRad;
}

// The smaller and the larger of two values; where one is NaN the other.
std::pair<double, double> ordered(double a, double b) {
  if (std::isnan(a)) return {b, b};
  if (std::isnan(b)) return {a, a};
  return {std::min(a, b), std::max(a, b)};
}

std::uint8_t zoom_cap(BasemapKind kind, std::int64_t z, std::uint8_t custom_max_zoom) {
  using enum BasemapKind;
  switch (kind) {
    case none:
    case liberty:
    case bright:
    case positron:
    case midnight:
      // The cap equals the view's own level, so these kinds get a range of a single zoom.
      return static_cast<std::uint8_t>(z);
    case dark:
    case light:
    case automatic:
      return 14;
    case satellite:
    case usgs_topo:
    case usgs_imagery_topo:
    case esri_dark_gray:
    case esri_light_gray:
    case esri_natgeo:
      return 16;
    case goes_east:
    case goes_west:
    case goes_east_dust:
    case goes_west_dust:
    case goes_east_fire:
    case goes_west_fire:
      return 7;
    case goes_east_ir:
    case goes_west_ir:
    case goes_east_airmass:
    case goes_west_airmass:
      return 6;
    case osm:
    case cyclosm:
      return 19;
    case osm_hot:
      return 18;
    case opentopo:
      return 17;
    case esri_ocean:
      return 10;
    case custom:
      // Zero becomes 1 and larger settings stop at 22, so a custom map's cap stays within 1 to 22.
      return custom_max_zoom == 0 ? 1 : std::min<std::uint8_t>(custom_max_zoom, 22);
    default:
      return 20;
  }
}

}  // namespace

ViewBounds pane_view_bounds(const Pane& pane, float width, float height) {
  const double w = width, h = height;
  // World units per screen point. At zoom 2 the world is 1024 points wide, so a 512-point viewport
  // spans 180 degrees of longitude.
  const double scale = 1.0 / (std::exp2(pane.zoom) * 256.0);
  const double x_left = (0 - w * 0.5) * scale + pane.center_x;
  const double x_right = (w - w * 0.5) * scale + pane.center_x;
  const double y_top = (0 - h * 0.5) * scale + pane.center_y;
  const double y_bottom = (h - h * 0.5) * scale + pane.center_y;
  const auto [west, east] = ordered(x_left * 360 - 180, x_right * 360 - 180);
  // The top edge has the smaller y and the larger latitude; ordering the pair puts south first.
  const auto [south, north] = ordered(lat_of_y(y_top), lat_of_y(y_bottom));
  return {west, south, east, north};
}

std::pair<std::uint8_t, std::uint8_t> tile_zoom_range(BasemapKind kind, double zoom,
                                                      std::uint8_t custom_max_zoom) {
  // Zoom 9.7 on the dark map (cap 14) gives 9 to 13, and 12.3 gives 12 to 14. Where the view is
  // beyond the cap, as zoom 16 on a map capped at 7, both ends are 7.
  const std::int64_t z = std::clamp<std::int64_t>(base::sat_cast<std::int64_t>(std::floor(zoom)), 2, 18);
  const std::uint8_t cap = zoom_cap(kind, z, custom_max_zoom);
  const auto lo = static_cast<std::uint8_t>(std::min<std::int64_t>(z, cap));
  const auto hi = static_cast<std::uint8_t>(std::min<int>(cap, lo + 4));
  return {lo, hi};
}

std::uint64_t count_tiles_in_bounds(double west, double south, double east, double north, std::uint8_t lo,
                                    std::uint8_t hi) {
  const auto mercator = [](double lat) {
    // Both ends are limited because a sine of 1 or -1 at the poles would make the logarithm below
    // infinite.
    lat = std::max(lat, -kViewBoundsMercatorLimit);
    const double s = lat > kViewBoundsMercatorLimit ? kSinMercatorLimit : std::sin(lat * base::kRadPerDeg);
    return 0.5 - std::log((1 + s) / (1 - s)) / 12.566370614359172;
  };
  const double ya = mercator(south), yb = mercator(north);
  const double xa = (west + 180) / 360, xb = (east + 180) / 360;
  const double x_min = std::min(xa, xb), x_max = std::max(xa, xb);
  const double y_min = std::min(ya, yb), y_max = std::max(ya, yb);
  std::uint64_t count = 0;
  // The counter is an int so that it can pass a hi of 255; an 8-bit one would wrap and never end
  // the loop.
  for (int level = lo; level <= hi; ++level) {
    const double n = std::exp2(level);
    // Partly covered tiles count: x from 0.3 to 0.6 at level 2 spans 1.2 to 2.4, so columns 1 and
    // 2. Columns are not limited to the world's width, while rows below are cut to 0..n.
    const std::int64_t columns =
        std::max<std::int64_t>(0, base::sat_cast<std::int64_t>(std::ceil(x_max * n)) -
                                      base::sat_cast<std::int64_t>(std::floor(x_min * n)));
    const std::int64_t y0 = std::max<std::int64_t>(0, base::sat_cast<std::int64_t>(std::floor(y_min * n)));
    const std::int64_t y1 =
        std::min(base::sat_cast<std::int64_t>(std::ceil(y_max * n)), base::sat_cast<std::int64_t>(n));
    const std::int64_t rows = std::max<std::int64_t>(0, y1 - y0);
    count += static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
  }
  return count;
}

}  // namespace gustline
