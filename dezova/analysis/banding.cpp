/*
 * Splits the echo into connected regions and copies back only those that are both large and
 * elongated, leaving NaN elsewhere. compute_banding_layer builds a mask from the reflectivity
 * floor and the optional class filter, then flood-fills it through side neighbours. Each region is
 * a list of row-major cell indices, so the grid width has to travel with it for is_band to recover
 * columns and rows.
 */
#include "dezova/analysis/banding.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace dezova {

namespace {

constexpr float kFloorDbz = 20.0f;
constexpr std::size_t kMinRegionCells = 40;
constexpr double kMinElongation = 3.0;
constexpr double kDegenerate = 1e-9;

// Rejects only on positive evidence: a missing or short class grid, a position outside it and a
// non-finite class all let the cell pass. With an empty code list, every cell that has a finite
// class is rejected.
bool filter_passes(const BandingClassFilter& f, double lon, double lat) {
  const ModelGrid& k = f.classes;
  if (k.nx == 0 || k.ny == 0 || k.values.size() < k.nx * k.ny) return true;
  const double col = std::floor((lon - k.west) / ((k.east - k.west) / static_cast<double>(k.nx)));
  // Rows count down from the north edge. With north 50, south 40 and 10 rows, latitude 47.5 falls
  // in row 2.
  const double row = std::floor((k.north - lat) / ((k.north - k.south) / static_cast<double>(k.ny)));
  // NaN positions (a degenerate class grid) fail both tests and count as outside.
  if (!(col >= 0 && col < static_cast<double>(k.nx) && row >= 0 && row < static_cast<double>(k.ny)))
    return true;
  const float v = k.values[static_cast<std::size_t>(row) * k.nx + static_cast<std::size_t>(col)];
  if (!std::isfinite(v)) return true;
  const double code = std::round(static_cast<double>(v));
  return std::any_of(f.codes.begin(), f.codes.end(),
                     [&](std::int32_t c) { return static_cast<double>(c) == code; });
}

// Compares the spread along the region's main axis with the spread across it, at any orientation.
// l + h and l - h are the eigenvalues of the position covariance, in cells. A full 5 by 15 block
// has variances 2 and 18.67, a ratio of about 3.06, and passes; 5 by 14 gives 2.85 and fails. The
// list must not be empty.
bool is_band(std::span<const std::size_t> cells, std::size_t nx) {
  const double n = static_cast<double>(cells.size());
  double mx = 0, my = 0;
  for (auto i : cells) {
    mx += static_cast<double>(i % nx);
    my += static_cast<double>(i / nx);
  }
  mx /= n;
  my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (auto i : cells) {
    const double dx = static_cast<double>(i % nx) - mx;
    const double dy = static_cast<double>(i / nx) - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  sxx /= n;
  syy /= n;
  sxy /= n;
  const double l = (sxx + syy) / 2;
  // Rounding can push the radicand slightly below zero for a nearly round region, and the root
  // would then be NaN.
  const double h = std::sqrt(std::max(0.0, (sxx + syy) * (sxx + syy) / 4 + sxy * sxy - sxx * syy));
  // A straight line one cell wide has no spread across it, so it is accepted before the division.
  return l - h <= kDegenerate || std::sqrt((l + h) / (l - h)) >= kMinElongation;
}

}  // namespace

std::optional<ModelGrid> compute_banding_layer(const ModelGrid& g, std::optional<BandingClassFilter> filter) {
  if (g.nx == 0 || g.ny == 0) return std::nullopt;
  const std::size_t nx = g.nx;
  // A short value list is read as far as it goes; missing cells are no echo.
  const std::size_t n = std::min<std::size_t>(g.nx * g.ny, g.values.size());

  std::vector<std::uint8_t> mask(n, 0);
  const double cell_w = (g.east - g.west) / static_cast<double>(g.nx);
  const double cell_h = (g.north - g.south) / static_cast<double>(g.ny);
  for (std::size_t i = 0; i < n; ++i) {
    const float v = g.values[i];
    if (!std::isfinite(v) || v < kFloorDbz) continue;
    if (filter) {
      const double lon = g.west + (static_cast<double>(i % nx) + 0.5) * cell_w;
      const double lat = g.north - (static_cast<double>(i / nx) + 0.5) * cell_h;
      if (!filter_passes(*filter, lon, lat)) continue;
    }
    mask[i] = 1;
  }

  ModelGrid out = g;
  std::fill(out.values.begin(), out.values.end(), std::numeric_limits<float>::quiet_NaN());

  std::vector<std::uint8_t> visited(n, 0);
  std::vector<std::size_t> stack;
  std::vector<std::size_t> region;
  for (std::size_t start = 0; start < n; ++start) {
    if (!mask[start] || visited[start]) continue;
    region.clear();
    stack.clear();
    stack.push_back(start);
    // Marking on push rather than on pop keeps a cell from entering the stack twice.
    visited[start] = 1;
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      region.push_back(i);
      const std::size_t c = i % nx;
      auto visit = [&](std::size_t j) {
        if (j < n && mask[j] && !visited[j]) {
          visited[j] = 1;
          stack.push_back(j);
        }
      };
      // The column tests stop a region from wrapping round a row end into the next row. The step
      // down needs no test here because visit checks j against n.
      if (c > 0) visit(i - 1);
      if (c + 1 < nx) visit(i + 1);
      if (i >= nx) visit(i - nx);
      visit(i + nx);
    }
    if (region.size() >= kMinRegionCells && is_band(region, nx))
      for (auto i : region) out.values[i] = g.values[i];
  }
  return out;
}

}  // namespace dezova
