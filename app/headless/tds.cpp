// --headless-tds SITE: the tornado debris detector over the lowest tilt of
// the newest volume.

#include <algorithm>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/radar_volume.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/detectors.hpp"

namespace gustline {

namespace {
constexpr std::size_t kClusterLines = 8;
}  // namespace

base::Status run_headless_tds(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto scan = fetch_todays_level2_volume(frame.runtime(), site);
    if (!scan) return base::fail(scan.error());
    auto reflectivity = dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
    if (!reflectivity) return base::fail(reflectivity.error());
    auto correlation = dezova::build_sweep_image(*scan, dezova::Moment::CorrelationCoefficient, 0, nullptr);
    if (!correlation) return base::fail(correlation.error());

    report("{}: Z {}x{} @ {}°, CC {}x{} @ {}°", site, reflectivity->az_bins, reflectivity->gate_count,
           base::fixed_number(reflectivity->elevation_deg, 2), correlation->az_bins, correlation->gate_count,
           base::fixed_number(correlation->elevation_deg, 2));
    const auto clusters = dezova::detect_tds(*reflectivity, *correlation);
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
