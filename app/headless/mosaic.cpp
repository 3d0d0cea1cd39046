// --headless-mosaic SITE: the Level III reflectivity mosaic around a site,
// what went into it and how much of the grid it covers.

#include "app/headless/mosaic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/chrono.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/mosaic.hpp"

namespace gustline {

// Chooses the radar sites for a box around one site, has their Level III reflectivity merged into
// one grid, and reports the plan, the contributors and the coverage. The bracketed site list
// serves both the plan line and the message for a failed build, and an empty list comes out as [].
// Nothing is drawn: the result is the printed text and the returned status.
std::string quoted_site_list(const std::vector<std::string>& sites) {
  std::string out = "[";
  for (std::size_t i = 0; i < sites.size(); ++i) out += fmt::format("{}\"{}\"", i ? ", " : "", sites[i]);
  return out + "]";
}

base::Status run_headless_mosaic(const std::string& site) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const dezova::RadarSite* found = dezova::find_radar_site(site);
    if (!found) return base::fail(fmt::format("unknown radar site {}", site));
    // Longitudes come before latitudes in this box: a site at 35, -97 gives -99.5, -94.5, 32.5,
    // 37.5.
    const dezova::ViewBox box{found->lon - 2.5, found->lon + 2.5, found->lat - 2.5, found->lat + 2.5};
    const auto sites = choose_mosaic_sites(site, box);
    report("{}: mosaic over {}", site, quoted_site_list(sites));

    const auto mosaic = dezova::build_level3_mosaic(frame.client(), sites);
    if (!mosaic)
      return base::fail(
          fmt::format("no N0B came back for any of {}: {}", quoted_site_list(sites), mosaic.error()));
    std::string contributed;
    for (const auto& s : mosaic->sites) contributed += (contributed.empty() ? "" : ", ") + s;
    report("  contributed: {}", contributed);
    report("  grid {}x{}  lon {}..{}  lat {}..{}", mosaic->nx, mosaic->ny,
           base::fixed_number(mosaic->lon_west, 2), base::fixed_number(mosaic->lon_east, 2),
           base::fixed_number(mosaic->lat_south, 2), base::fixed_number(mosaic->lat_north, 2));
    std::size_t with_data = 0;
    // Starting at minus infinity lets the first filled cell win even when its dBZ value is
    // negative.
    float max = -std::numeric_limits<float>::infinity();
    for (float v : mosaic->values) {
      if (std::isnan(v)) continue;
      ++with_data;
      max = std::max(max, v);
    }
    // Both grid sides are widened to double before they are multiplied, so the cell count cannot
    // overflow an integer. With 5000 filled cells on a 200 by 100 grid the share is 25.0 percent.
    const double share = static_cast<double>(with_data) * 100.0 /
                         (static_cast<double>(mosaic->nx) * static_cast<double>(mosaic->ny));
    // With no cell filled the running maximum is still its starting value;
    // the line then leaves the maximum out rather than print it.
    const std::string strongest =
        with_data == 0 ? std::string() : fmt::format("max {} dBZ, ", base::fixed_number(max, 1));
    report("  {} cells with data ({}%), {}oldest scan {:%Y-%m-%d %H:%M:%S}Z", with_data,
           base::fixed_number(share, 1), strongest, std::chrono::floor<std::chrono::seconds>(mosaic->oldest));
    // Decided only after the report, so an empty composite still prints its coverage line and the
    // oldest scan time before the job fails.
    if (with_data == 0) return base::fail("composite is entirely empty");
    return {};
  });
}

}  // namespace gustline
