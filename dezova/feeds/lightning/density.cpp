// Flash-density and jump grids: counts per square cell over the bounding box
// of the window's flashes, and the rise of those counts per minute.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "base/numeric.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace dezova {
namespace {

constexpr float kDensityNaN = std::numeric_limits<float>::quiet_NaN();
// Longer windows are cut to this, which keeps the subtraction from a present-day time well inside
// 64-bit nanoseconds.
constexpr auto kLongestWindow = std::chrono::days(366);

// Goes over the flashes twice, first for the bounding box and then for the counts, with the same
// window test both times so that each counted flash lies in the box. The template serves both the
// vector and the deque overload.
template <class Flashes>
base::Result<std::optional<ModelGrid>> density(const Flashes& flashes, double cell,
                                               std::chrono::nanoseconds window, GlmTime now) {
  if (!std::isfinite(cell) || cell < kGlmSmallestCellDeg)
    return base::fail(fmt::format("flash-density cell size {} is not a number of degrees of at least {}",
                                  cell, kGlmSmallestCellDeg));
  window = std::clamp<std::chrono::nanoseconds>(window, std::chrono::nanoseconds(0), kLongestWindow);
  // A flash exactly at the cutoff still counts.
  const auto cutoff = std::chrono::sys_time<std::chrono::nanoseconds>(now) - window;
  auto in_window = [&](const GlmFlash& f) { return f.time >= cutoff; };

  double min_lon = std::numeric_limits<double>::infinity(), max_lon = -min_lon;
  double min_lat = min_lon, max_lat = -min_lon;
  bool any = false;
  for (const auto& f : flashes) {
    if (!in_window(f)) continue;
    any = true;
    min_lon = std::min(min_lon, f.lon), max_lon = std::max(max_lon, f.lon);
    min_lat = std::min(min_lat, f.lat), max_lat = std::max(max_lat, f.lat);
  }
  // A quiet window is a success without a grid, not an error.
  if (!any) return std::optional<ModelGrid>{};

  ModelGrid g;
  // Edges snap down to multiples of the cell size, so grids of one size line up by whole cells,
  // which glm_jump_grid relies on. With 0.5 degree cells and flashes from -97.3 to -96.2, west is
  // floor(-194.6) * 0.5 = -97.5, mx is 2, nx is 3 and east is -96.0.
  g.west = std::floor(min_lon / cell) * cell;
  g.south = std::floor(min_lat / cell) * cell;
  const double mx_f = std::floor((max_lon - g.west) / cell), my_f = std::floor((max_lat - g.south) / cell);
  // The cap is checked on the doubles, before the counts or the cells exist.
  if ((std::max(mx_f, 0.0) + 1) * (std::max(my_f, 0.0) + 1) > static_cast<double>(kGlmMostDensityCells))
    return base::fail(fmt::format("flash-density grid of {}x{} cells of {} degrees is larger than {} cells",
                                  mx_f + 1, my_f + 1, cell, kGlmMostDensityCells));
  const auto mx = base::sat_cast<std::uint64_t>(mx_f), my = base::sat_cast<std::uint64_t>(my_f);
  g.nx = mx + 1;
  g.ny = my + 1;
  g.east = g.west + static_cast<double>(g.nx) * cell;
  g.north = g.south + static_cast<double>(g.ny) * cell;
  g.values.assign(g.nx * g.ny, kDensityNaN);
  for (const auto& f : flashes) {
    if (!in_window(f)) continue;
    const auto c = std::min(base::sat_cast<std::uint64_t>(std::floor((f.lon - g.west) / cell)), mx);
    // Row 0 is the northernmost. The clamp matters for a flash right on the south edge: with south
    // 35, north 36 and 0.5 degree cells, latitude 35 gives row 2 of a two-row grid and is put in
    // row 1.
    const auto r = std::min(base::sat_cast<std::uint64_t>(std::floor((g.north - f.lat) / cell)), my);
    float& v = g.values[r * g.nx + c];
    // The first flash replaces NaN with 1, so a cell without flashes stays NaN and never reads as
    // 0.
    v = std::isnan(v) ? 1.0f : v + 1.0f;
  }
  g.valid_time = std::chrono::time_point_cast<std::chrono::nanoseconds>(now);
  return std::optional<ModelGrid>{std::move(g)};
}

}  // namespace

base::Result<std::optional<ModelGrid>> grid_glm_flash_density(const std::vector<GlmFlash>& flashes,
                                                              double cell, std::chrono::nanoseconds window,
                                                              GlmTime now) {
  return density(flashes, cell, window, now);
}

base::Result<std::optional<ModelGrid>> grid_glm_flash_density(const std::deque<GlmFlash>& flashes,
                                                              double cell, std::chrono::nanoseconds window,
                                                              GlmTime now) {
  return density(flashes, cell, window, now);
}

// Clamped while still in minutes, to 0 through 527040 (366 days), because a huge count would
// overflow on conversion to nanoseconds.
std::chrono::nanoseconds glm_window_minutes(std::int64_t minutes) {
  const auto most = std::chrono::duration_cast<std::chrono::minutes>(kLongestWindow).count();
  return std::chrono::minutes(std::clamp<std::int64_t>(minutes, 0, most));
}

// Matches each current cell with the previous cell at the same place and gives the rise per
// minute. Grids that cannot be compared give nothing: no cells, no time between them, different
// cell sizes or too few values.
std::optional<ModelGrid> glm_jump_grid(const ModelGrid& previous, const ModelGrid& current) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(current.valid_time - previous.valid_time);
  // Whole seconds: grids less than a second apart count as simultaneous and are turned down below.
  const float minutes = static_cast<float>(seconds.count()) / 60.0f;
  if (current.nx == 0 || current.ny == 0 || previous.nx == 0 || previous.ny == 0 || !(minutes > 0))
    return std::nullopt;
  const double dx = (current.east - current.west) / static_cast<double>(current.nx);
  if (!(dx > 0)) return std::nullopt;
  const double dxp = (previous.east - previous.west) / static_cast<double>(previous.nx);
  // Written as a negated test so that a NaN width is refused too.
  if (!(std::abs(dx - dxp) <= 1e-6 * dx)) return std::nullopt;
  // Divides instead of multiplying nx by ny, which could overflow; the zero check above must come
  // first.
  auto holds_its_cells = [](const ModelGrid& g) { return g.nx <= g.values.size() / g.ny; };
  if (!holds_its_cells(current) || !holds_its_cells(previous)) return std::nullopt;
  // Square cells: the row offset is measured in dx too.
  const auto col_offset = base::sat_cast<std::int64_t>(std::round((current.west - previous.west) / dx));
  // Counted from the north edge, as the rows are. With previous north 36.0, current north 36.5 and
  // dx 0.5 the offset is -1: current row 0 lies outside the previous grid and row 1 matches its
  // row 0.
  const auto row_offset = base::sat_cast<std::int64_t>(std::round((previous.north - current.north) / dx));
  const auto pnx = base::sat_cast<std::int64_t>(previous.nx), pny = base::sat_cast<std::int64_t>(previous.ny);

  // The current grid's size, bounds and time; every cell starts empty.
  ModelGrid jump = current;
  jump.values.assign(current.nx * current.ny, kDensityNaN);
  for (std::uint64_t r = 0; r < current.ny; ++r) {
    for (std::uint64_t c = 0; c < current.nx; ++c) {
      const float v = current.values[r * current.nx + c];
      if (!std::isfinite(v)) continue;
      // A cell that was empty before, or outside the previous grid, rises from zero.
      float p = 0;
      // Saturating sums: offsets near the 64-bit limits land outside the grid.
      const auto pc = base::sat_cast<std::int64_t>(static_cast<long double>(c) + col_offset);
      const auto pr = base::sat_cast<std::int64_t>(static_cast<long double>(r) + row_offset);
      if (pc >= 0 && pc < pnx && pr >= 0 && pr < pny) {
        const float before =
            previous.values[static_cast<std::uint64_t>(pr) * previous.nx + static_cast<std::uint64_t>(pc)];
        if (std::isfinite(before)) p = before;
      }
      const float rate = (v - p) / minutes;
      // From 10 flashes to 16 over 2 minutes is a rate of 3; steady or falling cells stay NaN.
      if (rate > 0) jump.values[r * current.nx + c] = rate;
    }
  }
  return jump;
}

}  // namespace dezova
