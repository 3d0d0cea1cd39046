// --headless-gauges [SITE]: the river gauges within 2.5 degrees of a radar
// site, counted, and the three most severe listed.

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/river/river.hpp"

namespace gustline {
namespace {

constexpr double kGaugesBoxHalfDeg = 2.5;
constexpr std::size_t kGaugesListed = 3;

}  // namespace

base::Status run_headless_gauges(const std::string& site) {
  const dezova::RadarSite* found = dezova::find_radar_site(site);
  if (!found) return base::fail(fmt::format("unknown site {}", site));
  const double lat = found->lat, lon = found->lon;

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto gauges =
        dezova::fetch_river_gauges(frame.client(), lat - kGaugesBoxHalfDeg, lon - kGaugesBoxHalfDeg,
                                   lat + kGaugesBoxHalfDeg, lon + kGaugesBoxHalfDeg);
    if (!gauges) return base::fail(gauges.error());
    report("{}: {} river gauges within \u00b12.5\u00b0", site, gauges->size());
    for (std::size_t i = 0; i < gauges->size() && i < kGaugesListed; ++i) {
      const auto& g = (*gauges)[i];
      // The dash is one character wide but three bytes long: pad it by hand.
      const std::string stage = g.observed_primary
                                    ? fmt::format("{:>7}", base::fixed_number(*g.observed_primary, 1) + "ft")
                                    : std::string(6, ' ') + "\u2014";
      report("  {:<6} {:>6},{:>7}  {}  {}  {}", g.lid, base::fixed_number(g.lat, 2),
             base::fixed_number(g.lon, 2), stage, dezova::flood_category_name(g.observed_category), g.name);
    }
    return {};
  });
}

}  // namespace gustline
