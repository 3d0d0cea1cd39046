// --headless-xsection SITE START END OUTPUT: a vertical reflectivity section
// through the newest volume of a site, summed up in one line and written as a
// 300 x 120 picture.

#include <limits>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/render/xsection_image.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/cross_section.hpp"

namespace gustline {

base::Status run_headless_xsection(const std::string& site, double start_lon, double start_lat,
                                   double end_lon, double end_lat, const std::string& out) {
  // The site is not checked here: the archive layer refuses anything but four
  // letters or digits before it builds a key, and that reads as no volume.
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    std::vector<dezova::SweepImage> images;
    {
      auto scan = fetch_recent_level2_volume(frame.runtime(), site);
      if (!scan) return base::fail(scan.error());
      images = tilt_images(*scan, dezova::Moment::Reflectivity);
    }
    const auto section = dezova::build_cross_section(images, start_lon, start_lat, end_lon, end_lat);
    if (!section) return base::fail("no sweeps to build cross-section");

    std::size_t filled = 0;
    float max = std::numeric_limits<float>::lowest();
    for (const auto& cell : section->cells) {
      if (!cell) continue;
      ++filled;
      max = std::max(max, *cell);
    }
    // Without one filled cell there is no strongest value to report: a path
    // outside the radar's reach is an error, not a panel of sentinels.
    if (filled == 0)
      return base::fail("no reflectivity along the path: every cell of the cross-section is empty");
    report("cross-section {} tilts, {}x{} panel, length {} km, filled {}/{}, max {} dBZ", images.size(),
           section->columns, section->rows, base::fixed_number(section->length_km, 1), filled,
           section->columns * section->rows, base::fixed_number(max, 1));

    const RgbaImage picture = render_xsection_image(*section, builtin_reflectivity_table().stops);
    if (auto written = encode_png(out, picture.pixels, picture.width, picture.height); !written)
      return written;
    report("wrote {}", out);
    return {};
  });
}

}  // namespace gustline
