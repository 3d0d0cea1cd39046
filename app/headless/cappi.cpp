// --headless-cappi SITE HEIGHT PATH: a constant-altitude reflectivity slice
// of the newest volume, summed up in one line and written as 256 x 256 pixels.

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/render/xsection_image.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {

base::Status run_headless_cappi(const std::string& site, float altitude_km, const std::string& out) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    std::vector<dezova::SweepImage> images;
    {
      auto scan = fetch_recent_level2_volume(frame.runtime(), site);
      if (!scan) return base::fail(scan.error());
      images = tilt_images(*scan, dezova::Moment::Reflectivity);
    }
    const auto grid = dezova::build_cappi_grid(images, altitude_km);
    if (!grid) return base::fail("no sweeps for CAPPI");
    std::size_t filled = 0;
    for (const auto& cell : grid->cells) filled += cell.has_value();
    report("CAPPI {} @ {} km  {}x{}  filled {}/{}", site, base::fixed_number(altitude_km, 1), grid->size,
           grid->size, filled, grid->cells.size());
    // The cell-list renderer of the section panel: table colours as they are
    // (straight alpha, as PNG stores it), empty cells opaque dark grey.
    const auto n = static_cast<std::size_t>(grid->size);
    const RgbaImage picture = render_xsection_image(grid->cells, n, n, builtin_reflectivity_table().stops);
    if (auto written = encode_png(out, picture.pixels, picture.width, picture.height); !written)
      return written;
    report("wrote {}", out);
    return {};
  });
}

}  // namespace gustline
