// --headless-3d SITE OUTPUT [--threshold DBZ]: the newest volume of a site as
// a ray-marched maximum-intensity picture from a fixed orbit camera.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "app/headless/frame.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/render/gl.hpp"
#include "app/render/raymarch.hpp"
#include "app/render/volume3d.hpp"

namespace gustline {

namespace {

constexpr std::uint32_t kEdge = 1000;
// Given in linear light. The echo count below relies on how the sRGB target stores these values.
constexpr float kClear[4] = {0.03f, 0.03f, 0.05f, 1.0f};

}  // namespace

// Downloads and builds the volume on the CPU first and creates the GPU device only once there is
// something to draw, so a site without sweeps fails before any GL work.
base::Status run_headless_3d(const std::string& site, const std::string& out,
                             std::optional<float> threshold) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    std::vector<dezova::SweepImage> images;
    {
      auto scan = fetch_recent_level2_volume(frame.runtime(), site);
      if (!scan) return base::fail(scan.error());
      images = tilt_images(*scan, dezova::Moment::Reflectivity);
    }
    // The build reads the sweeps through references, so the images must stay alive and unchanged
    // until it returns.
    auto built = build_volume3d(dezova::sweep_image_refs(images), builtin_reflectivity_table());
    if (!built) return base::fail("no sweeps for 3D volume");
    // A reference into the built volume, which therefore has to live until prepare_raymarch has
    // taken the upload.
    VolumeUpload& upload = built->upload;
    // Values start at code 2, so codes 0 and 1 are left out of the filled count.
    const std::size_t filled = static_cast<std::size_t>(
        std::count_if(upload.codes.begin(), upload.codes.end(), [](std::uint8_t c) { return c >= 2; }));
    report("3D volume {} tilts, {}x{}x{}, filled voxels {}/{}", images.size(), upload.n, upload.n, upload.m,
           filled, upload.codes.size());
    images.clear();
    // The threshold in dBZ is turned into a code with the range the volume was built with.
    const auto uniforms = volume3d_uniforms(volume3d_lowest_code(threshold, built->value_min, built->value_max));

    auto device = create_headless_gpu_device();
    if (!device) return base::fail(device.error());
    report("adapter: {}", device->adapter_name());

    auto resources = create_raymarch_resources();
    const gl::Handle target =
        gl::make_texture_2d(GL_SRGB8_ALPHA8, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const gl::Handle fb = gl::make_framebuffer(target);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // The default framebuffer is bound again before leaving, because fb is deleted on return.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return base::fail("the off-screen target cannot be rendered to");
    }
    prepare_raymarch(resources, &upload, uniforms);
    glViewport(0, 0, kEdge, kEdge);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    paint_raymarch(resources);
    // The read-back has to happen while the off-screen framebuffer is still bound.
    auto pixels = read_back_frame(kEdge);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!pixels) return base::fail(pixels.error());
    // The pixels are only read here and stay available for the count below.
    if (auto written = encode_png(out, *pixels, kEdge, kEdge); !written) return written;

    // (48, 48, 63) is the clear colour as the sRGB target stores it.
    std::size_t echoes = 0;
    for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) {
      const int d =
          std::abs((*pixels)[i] - 48) + std::abs((*pixels)[i + 1] - 48) + std::abs((*pixels)[i + 2] - 63);
      // The three channel differences are summed and compared with 31, which leaves room for
      // rounding. A pixel of (60, 58, 72) differs by 12 + 10 + 9 = 31 and counts, while (58, 58,
      // 73) reaches 30 and does not.
      echoes += d >= 31;
    }
    report("wrote {}  ({} echo pixels over background)", out, echoes);
    // With a threshold, zero echo pixels is a valid outcome and the job succeeds.
    if (!threshold && echoes == 0) return base::fail("raymarch produced no echo pixels");
    return {};
  });
}

}  // namespace gustline
