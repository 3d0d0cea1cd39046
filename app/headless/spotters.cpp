// --headless-spotters [SITE]: the Spotter Network positions within 230 km of
// a radar site, how many of them are moving, the first five of them, and a
// check that no e-mail address came through the feed's reader.

#include <cmath>

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/clock.hpp"
#include "base/number_text.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/reports/spotters.hpp"

namespace gustline {
namespace {

constexpr double kRangeKm = 230.0;
constexpr int kSpottersListed = 5;

}  // namespace

base::Status run_headless_spotters(const std::string& site) {
  const dezova::RadarSite* found = dezova::find_radar_site(site);
  if (!found) return base::fail(fmt::format("unknown site {}", site));
  const double site_lat = found->lat, site_lon = found->lon;

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto spotters = dezova::fetch_spotter_positions(frame.client());
    if (!spotters) return base::fail(spotters.error());
    const auto now = std::chrono::floor<std::chrono::seconds>(base::clock().now());

    std::uint32_t within = 0, moving = 0, listed = 0;
    for (const auto& s : *spotters) {
      if (!(dezova::great_circle_km(site_lon, site_lat, s.lon, s.lat) <= kRangeKm)) continue;
      ++within;
      if (s.heading) ++moving;
      if (listed >= kSpottersListed) continue;
      const std::int64_t age_min = (now - s.reported).count() / 60;
      const std::string heading =
          s.heading ? fmt::format(", heading {}\u00b0", base::plain_number(*s.heading)) : "";
      report("  {} @ {},{} \u2014 {} ({} min ago){}", s.name, base::fixed_number(s.lat, 2),
             base::fixed_number(s.lon, 2), s.detail, age_min, heading);
      ++listed;
    }
    report("Spotter Network: {} total, {} within 230 km of {} ({} moving)", spotters->size(), within, site,
           moving);

    // The reader drops the feed's "Email:" lines; an address in what is left
    // (numbers and times cannot hold an "@") means the feed changed its form.
    for (const auto& s : *spotters)
      if (s.name.find('@') != std::string::npos || s.detail.find('@') != std::string::npos)
        return base::fail("email leaked into parsed spotters");
    return {};
  });
}

}  // namespace gustline
