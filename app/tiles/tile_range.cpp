/*
 * Finds the tiles that cover a map view or a longitude/latitude box: 0..1 world coordinates are
 * scaled by 2^z, the low edge floored and the high edge rounded up, which gives half-open spans.
 * Columns stay unwrapped until a tile is written out, because the world repeats sideways, while
 * rows are clamped to the square. Listing and counting a box share one walk over the zooms, so
 * they agree. No state is kept between calls.
 */
#include "app/tiles/tile_range.hpp"
#include "app/tiles/region.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"

namespace gustline {
namespace {

std::int64_t floor_i64(double v) {
  return base::sat_cast<std::int64_t>(std::floor(v));
}
std::int64_t ceil_i64(double v) {
  return base::sat_cast<std::int64_t>(std::ceil(v));
}

// The remainder of a negative number is negative in C++, hence the added n and second modulo: with
// n = 8, column -1 gives 7 and column 9 gives 1.
std::uint32_t wrap_column(std::int64_t c, std::int64_t n) {
  return static_cast<std::uint32_t>(((c % n) + n) % n);
}

constexpr double kTileRangeMercatorLimit = 85.05112878;
// At this sine the logarithm in world_y is 2π, so the result is 0, the top edge of the square.
constexpr double kMercatorLimitSine = 0.9962720762210412;
constexpr std::uint8_t kBoxMaxZoom = 22;

double world_x(double lon) {
  return (lon + 180.0) / 360.0;
}

// Holding the latitude to the limit keeps s away from 1 and -1, where the logarithm has no finite
// value. A NaN fails the comparison and is dropped by fmax, so it counts as the southern limit.
double world_y(double lat) {
  const double s = lat > kTileRangeMercatorLimit
                       ? kMercatorLimitSine
                       : std::sin(std::fmax(lat, -kTileRangeMercatorLimit) * base::kRadPerDeg);
  return 0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * std::numbers::pi);
}

// With a NaN on either side the first value wins.
double min_first(double a, double b) {
  return b < a ? b : a;
}
double max_first(double a, double b) {
  return b > a ? b : a;
}

}  // namespace

std::vector<VisibleTile> visible_tile_range(double centre_x, double centre_y, double zoom, float width,
                                            float height, std::uint8_t max_zoom, double zoom_bias) {
  // fmax/fmin pass over a NaN, so an unreadable zoom still lands on tile zoom 2.
  const double zr = std::fmin(std::fmax(std::round(zoom + zoom_bias), 2.0), static_cast<double>(max_zoom));
  // The cap bounds the shift below whatever max_zoom the caller passes.
  const auto z = std::min(base::sat_cast<std::uint8_t>(zr), kMaxTileZoom);
  const std::int64_t n = std::int64_t{1} << z;
  const double nd = static_cast<double>(n);
  // World units per pixel, from the view zoom without the bias, which changes only the tile zoom.
  // Example: zoom 3, bias 0, a 1024 x 512 view centred on 0.5, 0.5 gives u = 1/2048 and half sizes
  // 0.25 and 0.125; with n = 8 that is columns 2 to 5 and rows 3 to 4, eight tiles.
  const double u = 1.0 / (std::exp2(zoom) * 256.0);
  const double half_w = static_cast<double>(width) * 0.5 * u;
  const double half_h = static_cast<double>(height) * 0.5 * u;

  const std::int64_t col0 = floor_i64((centre_x - half_w) * nd);
  const std::int64_t col1 = ceil_i64((centre_x + half_w) * nd);
  const std::int64_t row0 = std::max<std::int64_t>(floor_i64((centre_y - half_h) * nd), 0);
  const std::int64_t row1 = std::min<std::int64_t>(ceil_i64((centre_y + half_h) * nd), n);

  std::vector<VisibleTile> out;
  // An empty span must not reach the cast: a negative product would become a huge size and reserve
  // would throw.
  if (col1 > col0 && row1 > row0) out.reserve(static_cast<std::size_t>((col1 - col0) * (row1 - row0)));
  for (std::int64_t r = row0; r < row1; ++r) {
    for (std::int64_t c = col0; c < col1; ++c) {
      VisibleTile t;
      t.min_x = static_cast<float>(static_cast<double>(c) / nd);
      t.min_y = static_cast<float>(static_cast<double>(r) / nd);
      t.max_x = static_cast<float>(static_cast<double>(c + 1) / nd);
      t.max_y = static_cast<float>(static_cast<double>(r + 1) / nd);
      t.x = wrap_column(c, n);
      t.z = z;
      t.y = static_cast<std::uint32_t>(r);
      out.push_back(t);
    }
  }
  return out;
}

std::vector<VisibleTile> visible_basemap_tiles(BasemapKind kind, std::uint8_t custom_max_zoom,
                                               double centre_x, double centre_y, double zoom, float width,
                                               float height, double zoom_bias) {
  return visible_tile_range(centre_x, centre_y, zoom, width, height, basemap_max_zoom(kind, custom_max_zoom),
                            zoom_bias);
}

namespace {

// Columns (unwrapped) and rows of one zoom's tiles covering a box, half-open.
struct BoxSpan {
  std::int64_t n, col0, col1, row0, row1;
  // Differences are cast to unsigned only once both are known to be positive. A box without width
  // lying exactly on a tile edge has col0 == col1 and counts 0.
  std::uint64_t count() const {
    return col1 > col0 && row1 > row0
               ? static_cast<std::uint64_t>(col1 - col0) * static_cast<std::uint64_t>(row1 - row0)
               : 0;
  }
};

template <class F>
void for_each_box_zoom(double lon_a, double lat_a, double lon_b, double lat_b, std::uint8_t min_zoom,
                       std::uint8_t max_zoom, F&& f) {
  const std::uint8_t upper = std::min(max_zoom, kBoxMaxZoom);
  const double xa = world_x(lon_a), xb = world_x(lon_b);
  const double ya = world_y(lat_a), yb = world_y(lat_b);
  // Sorting the corners means the span runs from the lower longitude to the higher: 170 and -170
  // cover the 340 degrees through longitude 0.
  const double xmin = min_first(xa, xb), xmax = max_first(xa, xb);
  const double ymin = min_first(ya, yb), ymax = max_first(ya, yb);
  for (unsigned z = min_zoom; z <= upper; ++z) {
    const std::int64_t n = std::int64_t{1} << z;
    const double nd = static_cast<double>(n);
    f(static_cast<std::uint8_t>(z),
      BoxSpan{n, floor_i64(xmin * nd), ceil_i64(xmax * nd), std::max<std::int64_t>(floor_i64(ymin * nd), 0),
              std::min<std::int64_t>(ceil_i64(ymax * nd), n)});
  }
}

}  // namespace

std::vector<TileId> tiles_covering_bbox(double lon_a, double lat_a, double lon_b, double lat_b,
                                        std::uint8_t min_zoom, std::uint8_t max_zoom) {
  std::vector<TileId> out;
  for_each_box_zoom(lon_a, lat_a, lon_b, lat_b, min_zoom, max_zoom, [&](std::uint8_t z, const BoxSpan& s) {
    for (std::int64_t r = s.row0; r < s.row1; ++r)
      for (std::int64_t c = s.col0; c < s.col1; ++c)
        out.push_back(TileId{wrap_column(c, s.n), static_cast<std::uint32_t>(r), z});
  });
  return out;
}

// Costs one step per zoom however large the box, and equals the size of the list
// tiles_covering_bbox would build.
std::uint64_t count_tiles_covering_bbox(double lon_a, double lat_a, double lon_b, double lat_b,
                                        std::uint8_t min_zoom, std::uint8_t max_zoom) {
  std::uint64_t total = 0;
  for_each_box_zoom(lon_a, lat_a, lon_b, lat_b, min_zoom, max_zoom,
                    [&](std::uint8_t, const BoxSpan& s) { total += s.count(); });
  return total;
}

}  // namespace gustline
