// --headless-multipane SITE: the two-pane render self-test.

#include "app/headless/multipane.hpp"

#include <epoxy/gl.h>

#include "app/headless/frame.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/render/colormap.hpp"
#include "app/render/gl.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "dezova/radar/archive_fetch.hpp"

namespace gustline {
namespace {

// Checks that one renderer can hold two panes without the second disturbing the first. A single
// sweep is framed with two cameras, both frames are prepared on one renderer, and only then are
// the panes drawn. Pane 0 is drawn again on a second renderer that has not been given pane 1, and
// the images are compared. The entry function supplies the sweep and the GPU device that the check
// needs.
MapFrame pane_frame(const dezova::SweepImage& sweep, const ColorTable& table, std::int32_t pane,
                    std::uint32_t edge) {
  MapFrame f;
  f.view_id = pane;
  f.radar = build_radar_uniform_and_lut(sweep, table, std::nullopt, false, std::nullopt, nullptr);
  f.draw_radar = true;
  // Zoom 7; pane 1 looks 2.5 degrees of longitude further east.
  const double lon = sweep.radar_lon + (pane == 1 ? 2.5 : 0.0);
  // Keeps the map scale per pixel constant whatever the image size. With an edge of 1024 the scale
  // is 64, so the picture spans 2 / 64 of the Mercator world, and 1024 x 32 gives the 256 x 2^7
  // pixels a world of zoom 7.
  const float scale = 65536.0f / static_cast<float>(edge);
  f.camera = Camera{static_cast<float>(mercator_x(lon)), static_cast<float>(mercator_y(sweep.radar_lat)),
                    scale, -scale};
  return f;
}

}  // namespace

base::Status multipane_check(const dezova::SweepImage& sweep, const PanePrepare& prepare,
                             const std::filesystem::path& folder) {
  const ColorTable table = builtin_color_tables().front().table;
  const std::uint32_t edge = headless_image_size();
  auto a = build_map_renderer(TargetFormat::rgba8_srgb);
  if (!a) return base::fail(a.error());
  // Both prepares must come before the first draw. If pane 0 were drawn before pane 1 is prepared,
  // state overwritten by the second prepare would not show in its image.
  prepare(*a, pane_frame(sweep, table, 0, edge));
  prepare(*a, pane_frame(sweep, table, 1, edge));
  auto image0 = render_pane_image(*a, 0, edge);
  if (!image0) return base::fail(image0.error());
  auto image1 = render_pane_image(*a, 1, edge);
  if (!image1) return base::fail(image1.error());
  // Written before the comparison, so the two images are there to look at when the check fails.
  for (const auto& [name, image] : {std::pair{"pane0.png", &*image0}, std::pair{"pane1.png", &*image1}}) {
    if (auto st = encode_png(folder / name, *image, edge, edge); !st) return st;
    report("wrote {}", name);
  }
  // The reference comes from a fresh renderer given the same pane 0 frame and nothing else, so a
  // difference from the first image points to the extra prepare.
  auto b = build_map_renderer(TargetFormat::rgba8_srgb);
  if (!b) return base::fail(b.error());
  prepare(*b, pane_frame(sweep, table, 0, edge));
  auto reference = render_pane_image(*b, 0, edge);
  if (!reference) return base::fail(reference.error());

  // An exact comparison without tolerance: one differing pixel value counts as a change.
  const bool unaffected = *image0 == *reference;
  // Guards against an empty success: two blank images, or two panes sharing one camera, would pass
  // the first test but fail this one.
  const bool different = *image0 != *image1;
  report("pane0 unaffected by pane1 prepare: {}; pane0 != pane1: {}", unaffected, different);
  if (!unaffected) return base::fail("FAIL: pane 0 was clobbered by pane 1's prepare");
  if (!different) return base::fail("FAIL: panes with different cameras rendered identically");
  report("multi-pane render PASS");
  return {};
}

base::Status run_headless_multipane(const std::string& site) {
  if (auto ok = check_site_text(site); !ok) return ok;
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    // The volume lives only inside this lambda; just the lowest reflectivity sweep is carried on
    // to the render.
    auto sweep = [&]() -> base::Result<dezova::SweepImage> {
      auto scan = fetch_recent_level2_volume(frame.runtime(), site);
      if (!scan) return base::fail(scan.error());
      return dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
    }();
    if (!sweep) return base::fail(sweep.error());
    // Created before the check builds its renderers and held in this scope until the check has
    // returned.
    auto device = create_headless_gpu_device();
    if (!device) return base::fail(device.error());
    return multipane_check(*sweep, prepare_map_frame, ".");
  });
}

}  // namespace gustline
