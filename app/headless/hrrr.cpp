// --headless-hrrr [FIELD] [HOUR] [OUT]: one field of the newest HRRR run over
// the command basemap: composite reflectivity, the updraft-helicity maximum
// over the first hours, or near-surface smoke.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "app/render/grid_draw_order.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/hrrr.hpp"

namespace gustline {
namespace {

// Fetches one HRRR grid, reports its statistics and renders it over the basemap. The field number
// picks the request, and the same choice later picks one of two report and draw paths:
// reflectivity goes through the dBZ coding, updraft helicity and smoke through the colour lookup
// of their kind. A fetch error is handed back before anything is reported here.
std::string hrrr_hour_text(base::SysTime t) {
  return fmt::format("{:%Y-%m-%d %HZ}", std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

base::Status run_headless_hrrr(std::uint8_t field, std::uint8_t hour, const std::string& out) {
  const auto kind = static_cast<GridOverlayKind>(field);
  const bool uh = kind == GridOverlayKind::UpdraftHelicity, smoke = kind == GridOverlayKind::Smoke;
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    // Only a starting value, since the result must exist before the branches; each of the three
    // branches replaces it.
    base::Result<dezova::HrrrField> f = base::fail("");
    // Updraft helicity is asked for as a number of forecast hours, so hour 0 is raised to 1, while
    // the other two requests pass 0 through. A field number that is neither helicity nor smoke
    // ends in the last branch and is drawn as reflectivity.
    if (uh)
      f = dezova::fetch_hrrr_forecast_hours(frame.client(), {"MXUPHL", "5000-2000 m above ground", 0.0},
                                            hour == 0 ? 1 : hour);
    else if (smoke)
      f = dezova::find_latest_hrrr_run(frame.client(), {"MASSDEN", "8 m above ground", 0.0}, hour,
                                       dezova::RegionalModel::Hrrr);
    else
      f = dezova::find_latest_hrrr_run(frame.client(), {"REFC", "entire atmosphere", -30.0}, hour,
                                       dezova::RegionalModel::Hrrr);
    if (!f) return base::fail(f.error());
    const auto& g = f->grid;
    const auto s = summarize_grid(g);
    if (!uh && !smoke) {
      report("HRRR F+{}h regrid {}x{}  lon[{},{}] lat[{},{}]  filled {}  max {} dBZ  run {} valid {}",
             f->forecast_hour, g.nx, g.ny, base::fixed_number(g.west, 1), base::fixed_number(g.east, 1),
             base::fixed_number(g.south, 1), base::fixed_number(g.north, 1), s.filled,
             base::fixed_number(s.max, 1), hrrr_hour_text(f->run_time),
             fmt::format("{:%Y-%m-%d %H:%MZ}",
                         std::chrono::floor<std::chrono::seconds>(dezova::hrrr_valid_time(*f))));
      return render_gridded_frame(reflectivity_grid_upload(GridOverlayKind::Hrrr, g), out);
    }
    const FieldRamp* ramp = field_ramp(kind);
    // A kind without a ramp prints its raw maximum and no unit. The multiplier touches only the
    // printed figure: a raw 0.002 with a multiplier of 1000 would read 2.000, while the grid goes
    // to the colour lookup unscaled.
    const float scale = ramp ? ramp->multiplier : 1.0f;
    report("{} F+{}h  {}x{}  filled {}  max {}{}  run {}", display_grid_overlay_kind(kind), f->forecast_hour,
           g.nx, g.ny, s.filled, base::fixed_number(s.max * scale, 3),
           ramp ? " " + std::string(ramp->units) : std::string(), hrrr_hour_text(f->run_time));
    return render_gridded_frame(build_field_lut(kind, field_grid_of(g)), out);
  });
}

}  // namespace gustline
