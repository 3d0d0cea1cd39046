// --headless-3d SITE OUTPUT [--threshold DBZ]: the newest volume of a site as
// a ray-marched maximum-intensity picture from a fixed orbit camera.

#include "app/headless/volume3d.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/headless/frame.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/radar_volume.hpp"
#include "app/headless/raymarch.hpp"
#include "app/render/gl.hpp"
#include "base/numeric.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {

namespace {

constexpr std::uint32_t kEdge = 1000;
// These are linear values. The echo count at the end of the job compares against their stored sRGB
// form, so a new clear colour needs new numbers there too.
constexpr float kClear[4] = {0.03f, 0.03f, 0.05f, 1.0f};
constexpr std::uint32_t kSamplesPerRay = 256;

using Mat4 = std::array<float, 16>;  // column-major

// Computes a times b, so b acts on a vector first. Element (row r, column c) sits at index c * 4 +
// r.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  return out;
}

struct Vec3 {
  float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not have zero length, since the division has no guard.
Vec3 normalized(Vec3 v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

}  // namespace

RaymarchUniforms volume3d_uniforms(float lowest_code) {
  const Vec3 target{0, 0, 0.25f};
  const float az = 60 * static_cast<float>(base::kRadPerDeg), el = 25 * static_cast<float>(base::kRadPerDeg),
              distance = 3.0f;
  // Spherical coordinates around the target: the horizontal radius is 3 cos 25° = 2.72, which puts
  // the eye near (1.36, 2.35, 1.52).
  const Vec3 eye{target.x + distance * std::cos(el) * std::cos(az),
                 target.y + distance * std::cos(el) * std::sin(az), target.z + distance * std::sin(el)};
  const Vec3 forward = normalized(target - eye);
  // The cross product with +z vanishes for a camera looking straight up or down. The 25-degree
  // elevation keeps it well away from that.
  const Vec3 right = normalized(cross(forward, {0, 0, 1}));
  // Both inputs are perpendicular unit vectors, so the result already has length one.
  const Vec3 up = cross(right, forward);
  // Camera to world: the view's rotation transposed, then the eye.
  const Mat4 inv_view{right.x,    right.y,    right.z,    0, up.x,  up.y,  up.z,  0,
                      -forward.x, -forward.y, -forward.z, 0, eye.x, eye.y, eye.z, 1};
  // The half angle is used because the 45 degrees span the whole height; f comes to about 2.41.
  const float f = 1.0f / std::tan(45 * static_cast<float>(base::kRadPerDeg) / 2), near = 0.01f, far = 100.0f,
              aspect = 1.0f;
  const float a = far / (near - far), b = near * far / (near - far);
  // Inverse of the right-handed perspective that maps view depth -near..-far to 0..1.
  const Mat4 inv_proj{aspect / f, 0, 0, 0, 0, 1 / f, 0, 0, 0, 0, 0, 1 / b, 0, 0, -1, a / b};
  // Read right to left: clip space goes to view space, then to world space. The shader's rays need
  // this direction, and swapping the factors would break it.
  const Mat4 m = multiply(inv_view, inv_proj);

  // Value-initialised, so the control entries that are not set below stay zero.
  RaymarchUniforms u{};
  std::copy(m.begin(), m.end(), u.inv_view_proj);
  // The fourth entry of dims carries the number of samples along a ray, not a texture size.
  const float cam[4] = {eye.x, eye.y, eye.z, 1}, lo[4] = {-1, -1, 0, 0}, hi[4] = {1, 1, 0.5f, 0},
              dims[4] = {static_cast<float>(dezova::kVolumeTextureSize),
                         static_cast<float>(dezova::kVolumeTextureSize),
                         static_cast<float>(dezova::kVolumeTextureLayers),
                         static_cast<float>(kSamplesPerRay)},
              clip_max[4] = {1, 1, 1, 0};
  std::copy(cam, cam + 4, u.cam_pos);
  std::copy(lo, lo + 4, u.box_min);
  std::copy(hi, hi + 4, u.box_max);
  std::copy(dims, dims + 4, u.dims);
  u.ctl[0] = lowest_code;
  std::copy(clip_max, clip_max + 4, u.clip_max);
  return u;
}

Lut256 volume3d_lut(const ColorTable& table, float value_min, float value_max) {
  // Starts all zero, so entry 0 and each code without a colour stay fully transparent.
  Lut256 lut{};
  lut[4] = table.range_fold_color[0];
  lut[5] = table.range_fold_color[1];
  lut[6] = table.range_fold_color[2];
  lut[7] = 179;
  const float span = dezova::sweep_code_span(value_min, value_max);
  for (int c = 2; c < 256; ++c) {
    // Codes 2 to 255 spread evenly over the span: code 2 is value_min and code 255 is value_min
    // plus the span. volume3d_lowest_code inverts this formula, so the two must change together.
    const float v = static_cast<float>(c - 2) / 253.0f * span + value_min;
    const auto colour = color_table_lookup(table.stops, v);
    if (!colour) continue;
    lut[4 * c] = (*colour)[0];
    lut[4 * c + 1] = (*colour)[1];
    lut[4 * c + 2] = (*colour)[2];
    // The product is computed as an int, so it cannot overflow a byte before the division. Alpha
    // 255 becomes 217 and 128 becomes 108.
    lut[4 * c + 3] = static_cast<std::uint8_t>((*colour)[3] * 217 / 255);
  }
  return lut;
}

float volume3d_lowest_code(std::optional<float> threshold, float value_min, float value_max) {
  if (!threshold) return 2.0f;
  const float span = dezova::sweep_code_span(value_min, value_max);
  // A threshold halfway through the span gives 0.5 * 253 + 2 = 128.5; the fraction is kept.
  // Clamping keeps a low threshold from reaching down to codes 0 and 1, which hold no values.
  return std::clamp((*threshold - value_min) / span * 253.0f + 2.0f, 2.0f, 255.0f);
}

base::Status run_headless_3d(const std::string& site, const std::string& out,
                             std::optional<float> threshold) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    std::vector<dezova::SweepImage> images;
    {
      // The inner block frees the decoded volume as soon as its tilts are extracted, before the 3D
      // texture is built.
      auto scan = fetch_recent_level2_volume(frame.runtime(), site);
      if (!scan) return base::fail(scan.error());
      images = tilt_images(*scan, dezova::Moment::Reflectivity);
    }
    auto texture = dezova::build_volume_texture(images);
    if (!texture) return base::fail("no sweeps for 3D volume");
    const std::size_t filled = static_cast<std::size_t>(
        std::count_if(texture->codes.begin(), texture->codes.end(), [](std::uint8_t c) { return c >= 2; }));
    report("3D volume {} tilts, {}x{}x{}, filled voxels {}/{}", images.size(), texture->size, texture->size,
           texture->layers, filled, texture->codes.size());
    // The tilt count has been reported by now, so the sweeps can be released before the GPU work.
    images.clear();

    VolumeUpload upload;
    // The colours and the threshold code are derived from the same value range as the voxels. With
    // another range the picture would show wrong strengths.
    upload.lut = volume3d_lut(builtin_reflectivity_table(), texture->value_min, texture->value_max);
    upload.n = static_cast<std::uint32_t>(texture->size);
    upload.m = static_cast<std::uint32_t>(texture->layers);
    const auto uniforms =
        volume3d_uniforms(volume3d_lowest_code(threshold, texture->value_min, texture->value_max));
    // Moved only after the filled count and the size have been read, as the vector is given up
    // here.
    upload.codes = std::move(texture->codes);

    // The GL calls below need this device's context. It is declared before the GL handles, so they
    // are destroyed while it still exists.
    auto device = create_headless_gpu_device();
    if (!device) return base::fail(device.error());
    report("adapter: {}", device->adapter_name());

    auto resources = create_raymarch_resources();
    const gl::Handle target =
        gl::make_texture_2d(GL_SRGB8_ALPHA8, kEdge, kEdge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const gl::Handle fb = gl::make_framebuffer(target);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return base::fail("the off-screen target cannot be rendered to");
    }
    prepare_raymarch(resources, &upload, uniforms);
    glViewport(0, 0, kEdge, kEdge);
    // Scissor and colour mask both limit glClear, so they are reset first to let the clear reach
    // every pixel and channel.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Makes the target encode linear colour as sRGB. Without it the background would be stored as
    // about (8, 8, 13), which is 130 away from the expected colour, and the echo count would take
    // in the whole picture.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    paint_raymarch(resources);
    auto pixels = read_back_frame(kEdge);
    // Unbound before the result is checked, so a failed read-back leaves no binding behind either.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!pixels) return base::fail(pixels.error());
    if (auto written = encode_png(out, *pixels, kEdge, kEdge); !written) return written;

    // (48, 48, 63) is the clear colour as the sRGB target stores it.
    std::size_t echoes = 0;
    for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) {
      // The bytes widen to int before the subtraction, so a channel darker than the background
      // gives a negative difference and not a wrapped one.
      const int d =
          std::abs((*pixels)[i] - 48) + std::abs((*pixels)[i + 1] - 48) + std::abs((*pixels)[i + 2] - 63);
      echoes += d >= 31;
    }
    report("wrote {}  ({} echo pixels over background)", out, echoes);
    // An empty picture is an error only without a threshold, since a high threshold may rightly
    // hide everything. The PNG has been written by this point and stays on disk.
    if (!threshold && echoes == 0) return base::fail("raymarch produced no echo pixels");
    return {};
  });
}

}  // namespace gustline
