// --headless-rotation SITE: the gate-to-gate rotation detector over the
// lowest velocity tilt of the newest volume, where that tilt shows weather.

#include <algorithm>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/radar_volume.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/lowest_tilt.hpp"

namespace gustline {

namespace {
// Fetches today's newest volume of the site, builds its lowest tilt, and runs the couplet detector
// over that tilt. The velocity image is checked first, since the report reads its grid and
// elevation. The total counts every couplet found, while this limit caps the lines printed.
constexpr std::size_t kCoupletLines = 8;
}  // namespace

base::Status run_headless_rotation(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto scan = fetch_todays_level2_volume(frame.runtime(), site);
    if (!scan) return base::fail(scan.error());
    dezova::DealiasReferences references;
    const dezova::LowestTilt tilt = dezova::build_lowest_tilt(*scan, &references);
    const auto& velocity = tilt.velocity;
    if (!velocity) return base::fail(velocity.error());

    report("{}: V {}x{} @ {}°", site, velocity->az_bins, velocity->gate_count,
           base::fixed_number(velocity->elevation_deg, 2));
    const auto couplets = dezova::lowest_tilt_couplets(tilt);
    // The limits in this heading are fixed text, not values read from the detector, so a change to
    // the detector's limits has to be repeated here.
    report("rotation couplets (>=25 m/s gate-to-gate, 15-150 km, >=3 gates): {}", couplets.size());
    for (std::size_t i = 0; i < std::min(couplets.size(), kCoupletLines); ++i) {
      const auto& c = couplets[i];
      // `vrot` is converted from m/s to knots, so 25 m/s prints as about 48.6 kt; the gate-to-gate
      // figure stays in m/s.
      report("  {},{}  vrot {} kt  g2g {} m/s  {} km  {} gates", base::fixed_number(c.lat, 3),
             base::fixed_number(c.lon, 3), base::plain_number(c.vrot * base::kKnotsPerMetrePerSecondF),
             base::plain_number(c.max_shear), base::plain_number(c.range_km), c.gates);
    }
    return {};
  });
}

}  // namespace gustline
