// --headless-glm: one poll of the GOES-East lightning feed and a summary of
// its window: counts, time span, position and energy ranges, and the
// flash-count grid of the last quarter hour with its busiest cells.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <fmt/ranges.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace gustline {
namespace {

constexpr double kCellDeg = 0.05;
constexpr auto kDensityWindow = std::chrono::minutes(15);
constexpr std::size_t kBusiestCells = 5;

std::string clock_time(dezova::GlmTime t) {
  return fmt::format("{:%H:%M:%S}Z", std::chrono::floor<std::chrono::seconds>(t));
}

dezova::GlmTime now() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::clock().now());
}

// Starts inverted, at +inf and -inf, so the first number added sets both ends: adding 3 and then 1
// gives 1 to 3. With nothing added low stays above high, which is how a caller tells an empty
// range. NaN is skipped.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (std::isnan(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

// Needs at least one flash, and takes the front as the oldest and the back as the newest, so the
// deque must be in time order.
void report_window(const std::deque<dezova::GlmFlash>& flashes) {
  const auto newest_age = std::chrono::duration_cast<std::chrono::seconds>(now() - flashes.back().time);
  report("  span {} .. {}  (newest {}s old)", clock_time(flashes.front().time),
         clock_time(flashes.back().time), newest_age.count());
  Range lat, lon, energy;
  for (const auto& f : flashes) {
    lat.add(f.lat);
    lon.add(f.lon);
    // Flashes without a positive energy stay out; if none has one the range stays empty and the
    // energy line is not printed.
    if (f.energy_j > 0) energy.add(f.energy_j);
  }
  report("  lat [{}, {}]  lon [{}, {}]", base::fixed_number(lat.low, 1), base::fixed_number(lat.high, 1),
         base::fixed_number(lon.low, 1), base::fixed_number(lon.high, 1));
  if (energy.low <= energy.high)
    report("  energy [{}, {}] J", base::fixed_number(energy.low, 3), base::fixed_number(energy.high, 3));
}

}  // namespace

base::Status run_glm_summary() {
  return run_in_job_frame([](JobFrame& frame) -> base::Status {
    dezova::GlmFeed feed = dezova::new_glm_feed();
    auto read = dezova::fetch_glm_flashes(feed, frame.client());
    if (!read) return base::fail(read.error());
    report("GLM: {} flashes ingested, {} in the window", *read, feed.flashes.size());
    if (!feed.flashes.empty()) report_window(feed.flashes);

    auto grid = dezova::grid_glm_flash_density(feed.flashes, kCellDeg, kDensityWindow, now());
    if (!grid) return base::fail(grid.error());
    // The call can succeed and still give no grid. That is a quiet sky, not a failure, so the job
    // ends with success.
    if (!*grid) {
      report("  density: no flashes in the window");
      return {};
    }
    // NaN cells count as unlit. They must go before the sort, because NaN breaks the ordering
    // std::sort relies on.
    std::vector<float> lit;
    for (float v : (*grid)->values)
      if (!std::isnan(v)) lit.push_back(v);
    // Descending, so the maximum is in front and the busiest cells come first; with 3 lit cells
    // only 3 are listed.
    std::sort(lit.begin(), lit.end(), std::greater<>());
    const float max = lit.empty() ? 0.0f : lit.front();
    report("  density {}x{} cells, {} lit, max {}", (*grid)->nx, (*grid)->ny, lit.size(),
           base::plain_number(max));
    std::vector<std::string> busiest;
    for (std::size_t i = 0; i < std::min(lit.size(), kBusiestCells); ++i)
      busiest.push_back(base::plain_number(lit[i]));
    report("  busiest cells: {}", fmt::join(busiest, ", "));
    return {};
  });
}

}  // namespace gustline
