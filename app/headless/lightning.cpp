// --headless-lightning [OUT]: the newest national cloud-to-ground flash
// density grid, one line of statistics and the grid over the command basemap.

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "app/render/field_ramps.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/mrms.hpp"

namespace gustline {
namespace {

// Five-minute average, strikes per km2 per minute.
constexpr std::string_view kFlashDensityProduct = "CONUS/NLDN_CG_005min_AvgDensity_00.00";

}  // namespace

base::Status run_headless_lightning(const std::string& out) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto grid = dezova::fetch_latest_mrms_grid(frame.client(), kFlashDensityProduct);
    if (!grid) return base::fail(grid.error());
    const auto s = summarize_grid(*grid);
    report("lightning grid {}x{}  nonzero cells: {}  max density: {} strikes/km2/min  time {}", grid->nx,
           grid->ny, s.positive, base::fixed_number(s.max, 3), grid_time_text(grid->valid_time));
    return render_gridded_frame(build_three_band_lut(field_grid_of(*grid)), out);
  });
}

}  // namespace gustline
