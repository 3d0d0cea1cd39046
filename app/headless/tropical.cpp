// --headless-tropical: the hurricane centre's active storms, one line each,
// with intensity and category, position, track points and cone vertices.

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/tropical/tropical.hpp"

namespace gustline {

base::Status run_headless_tropical() {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto products = dezova::fetch_tropical_products(frame.client(), false, 0, false);
    if (!products) return base::fail(products.error());
    if (products->storms.empty()) {
      report("no active tropical storms");
      return {};
    }
    report("{} active storm(s), {} cone polygon(s)", products->storms.size(), products->cones.size());
    std::uint64_t vertices = 0;
    for (const auto& cone : products->cones)
      for (const auto& ring : cone.rings) vertices += ring.size();
    for (const auto& s : products->storms) {
      const auto category = s.intensity_kt ? dezova::storm_category_label(*s.intensity_kt) : std::nullopt;
      // A storm whose strength the list does not give is not ranked on the scale.
      const std::string intensity =
          category ? fmt::format("{} kt {}", base::plain_number(*s.intensity_kt), *category)
                   : std::string("intensity unknown");
      report("  {} ({}) {} \u2014 {} at {},{}  {} track pts, {} cone verts", s.name, s.id, s.classification,
             intensity, base::fixed_number(s.lat, 1), base::fixed_number(s.lon, 1), s.forecast_points.size(),
             vertices);
    }
    return {};
  });
}

}  // namespace gustline
