/*
 * Turns grid values into one-byte codes and reads a grid at positions between its points. The
 * coding functions are independent of each other, except that model_diff_code works with a row
 * picked by diff_scale. Each function settles missing or non-finite values itself, by a fixed code
 * or by an empty result.
 */
#include "app/alerts/grid_results.hpp"

#include <algorithm>
#include <cmath>

#include "base/numeric.hpp"

namespace gustline {

std::uint8_t reflectivity_code(float dbz) {
  if (std::isnan(dbz)) return 0;
  // -32 dBZ and below give 2, 95 and above give 255, and 0 dBZ gives 65. Code 0 is left for NaN,
  // and 1 is not produced.
  const double t = std::clamp((static_cast<double>(dbz) + 32.0) / 127.0, 0.0, 1.0);
  return static_cast<std::uint8_t>(t * 253.0 + 2.0);
}

std::uint8_t precip_type_class(float value) {
  static constexpr std::uint8_t kClasses[] = {0, 0, 0, 1, 1, 0, 2, 2};
  // NaN and values beyond the 32-bit range saturate before the truncation.
  if (std::isnan(value)) return 0;
  // Converting a double outside the integer's range is undefined, hence the clamp. Truncation then
  // makes 3.9 code 3, which is class 1.
  const double v = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
  const auto code = static_cast<std::int64_t>(v);
  return code >= 0 && code < 8 ? kClasses[code] : 0;
}

DiffScale diff_scale(std::uint8_t selector) {
  static constexpr DiffScale kRows[] = {
      {0.5, 8, 0.01}, {1.0, 12, 0.1},   {0.5, 6, 1.0}, {2.0, 20, base::kKnotsPerMetrePerSecond},
      {1.0, 20, 1.0}, {200, 1500, 1.0}, {25, 150, 1.0}};
  // Selectors above 6 use the last row.
  return kRows[std::min<std::uint8_t>(selector, 6)];
}

std::uint8_t model_diff_code(float value, const DiffScale& p) {
  // No value is no difference to show: the middle entry lies inside every
  // field's dead zone, while entry 0 is the strongest difference below zero.
  if (std::isnan(value)) return 128;
  const double scaled = static_cast<double>(value) * p.scale;
  // An infinite value is treated as missing instead of being clamped to the strongest difference.
  if (!std::isfinite(scaled)) return 128;
  const double t = std::clamp(scaled / p.range, -1.0, 1.0);
  // Zero gives 127, half the range 191, the full range 255.
  return static_cast<std::uint8_t>(std::clamp((t + 1.0) * 127.5, 0.0, 255.0));
}

std::optional<float> sample_grid_bilinear(const LatLonGrid& g, double lon, double lat) {
  // Two points each way are needed for a spacing; fewer would divide by zero below.
  if (g.columns < 2 || g.rows < 2 || g.values.size() < g.columns * g.rows) return std::nullopt;
  const double dx = (g.east - g.west) / static_cast<double>(g.columns - 1);
  const double dy = (g.north - g.south) / static_cast<double>(g.rows - 1);
  if (!(dx > 0) || !(dy > 0)) return std::nullopt;
  const double fx = (lon - g.west) / dx, fy = (g.north - lat) / dy;
  // The negated tests also turn away NaN positions.
  if (!(fx >= 0) || !(fy >= 0) || fx > static_cast<double>(g.columns - 1) ||
      fy > static_cast<double>(g.rows - 1))
    return std::nullopt;
  const auto i0 = static_cast<std::uint64_t>(std::floor(fx)), j0 = static_cast<std::uint64_t>(std::floor(fy));
  // On the east or south edge the neighbour would lie outside the grid. It falls back to the edge
  // point itself, where the weight is 0 anyway.
  const auto i1 = std::min(i0 + 1, g.columns - 1), j1 = std::min(j0 + 1, g.rows - 1);
  const auto at = [&](std::uint64_t j, std::uint64_t i) { return g.values[j * g.columns + i]; };
  const float nw = at(j0, i0), ne = at(j0, i1), sw = at(j1, i0), se = at(j1, i1);
  // One missing corner voids the sample, even if its weight would be 0.
  for (const float v : {nw, ne, sw, se})
    if (!std::isfinite(v)) return std::nullopt;
  const auto tx = static_cast<float>(fx - static_cast<double>(i0)),
             ty = static_cast<float>(fy - static_cast<double>(j0));
  // Rows run from north to south, so `ty` grows southwards. With nw = 10, ne = 20 and tx = 0.25,
  // top is 12.5.
  const float top = nw + (ne - nw) * tx, bottom = sw + (se - sw) * tx;
  return top + (bottom - top) * ty;
}

}  // namespace gustline
