// --headless-indices [LON] [LAT]: the severe-weather indices of the model
// sounding of the newest HRRR run at a point, on one line.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/sounding.hpp"

namespace gustline {

base::Status run_headless_indices(double lon, double lat) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto s = dezova::fetch_model_sounding_analysis(frame.client(), lon, lat);
    if (!s) return base::fail(s.error());
    const auto x = dezova::compute_sounding_indices(s->levels);
    if (!x) return base::fail("profile too short for indices");
    const auto n = [](double v, int d) { return base::fixed_number(v, d); };
    report(
        "indices @ {},{} (run {}): SBCAPE {} J/kg  LCL {} m  SRH1 {}  SRH3 {}  shear6 {} kt  SCP {}  STP {}  "
        "EHI1 {}",
        n(lat, 2), n(lon, 2),
        fmt::format("{:%m/%d %H:%MZ}", std::chrono::floor<std::chrono::seconds>(s->run_time)),
        n(x->sbcape_jkg, 0), n(x->lcl_m, 0), n(x->srh_0_1_m2s2, 0), n(x->srh_0_3_m2s2, 0),
        n(x->shear_0_6_kt, 0), n(x->scp, 1), n(x->stp, 1), n(x->ehi_0_1, 1));
    return {};
  });
}

}  // namespace gustline
