// --headless-tds SITE: the tornado debris detector over the lowest tilt of
// the newest volume, inside that tilt's rotation couplets over weather.

#include <algorithm>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/radar_volume.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/lowest_tilt.hpp"

namespace gustline {

namespace {
// This caps the listing only. The count reported above it is the full one, so 12 clusters print a
// total of 12 and then eight lines.
constexpr std::size_t kClusterLines = 8;
}  // namespace

base::Status run_headless_tds(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto scan = fetch_todays_level2_volume(frame.runtime(), site);
    if (!scan) return base::fail(scan.error());
    // The tilt carries both moments as separate results, and the references below point into it,
    // so it has to outlive them.
    const dezova::LowestTilt tilt = dezova::build_lowest_tilt(*scan, nullptr);
    const auto& reflectivity = tilt.reflectivity;
    // Each moment is checked before the report dereferences it. A volume with reflectivity but no
    // correlation therefore ends the job with the correlation's own error.
    if (!reflectivity) return base::fail(reflectivity.error());
    const auto& correlation = tilt.correlation;
    if (!correlation) return base::fail(correlation.error());

    report("{}: Z {}x{} @ {}°, CC {}x{} @ {}°", site, reflectivity->az_bins, reflectivity->gate_count,
           base::fixed_number(reflectivity->elevation_deg, 2), correlation->az_bins, correlation->gate_count,
           base::fixed_number(correlation->elevation_deg, 2));
    // The couplets come from the same tilt as the debris search, so both work on one scan and one
    // geometry.
    const auto clusters = dezova::lowest_tilt_tds(tilt, dezova::lowest_tilt_couplets(tilt));
    report("TDS clusters (CC<0.80, Z>=40 dBZ, >=4 gates): {}", clusters.size());
    for (std::size_t i = 0; i < std::min(clusters.size(), kClusterLines); ++i) {
      const auto& c = clusters[i];
      report("  {},{}  {} gates  min CC {}", base::fixed_number(c.lat, 3), base::fixed_number(c.lon, 3),
             c.gates, base::fixed_number(c.min_cc, 2));
    }
    return {};
  });
}

}  // namespace gustline
