#pragma once
// One GL context, map renderer and square sRGB target per test, and the maths
// the tests use to check rendered pixels: sRGB transfer, straight-alpha
// blending over the background, and pixel centres in world coordinates.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/headless/gpu_device.hpp"
#include "app/headless/offscreen.hpp"
#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"

namespace gustline::test {

using Rgba = std::array<std::uint8_t, 4>;
using Linear = std::array<float, 4>;  // straight alpha

inline float srgb_to_linear(std::uint8_t b) {
  const float c = b / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline std::uint8_t linear_to_srgb(float l) {
  l = std::clamp(l, 0.0f, 1.0f);
  const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

inline Linear decode_entry(const std::uint8_t* e) {
  return {srgb_to_linear(e[0]), srgb_to_linear(e[1]), srgb_to_linear(e[2]), e[3] / 255.0f};
}

// `src` laid over an sRGB-stored pixel as the pipelines blend it.
inline Rgba blend_over(const Linear& src, const Rgba& dst) {
  Rgba out;
  for (int i = 0; i < 3; ++i)
    out[i] = linear_to_srgb(src[i] * src[3] + srgb_to_linear(dst[i]) * (1 - src[3]));
  out[3] = static_cast<std::uint8_t>(std::lround((src[3] + dst[3] / 255.0f * (1 - src[3])) * 255.0f));
  return out;
}

inline constexpr Rgba kBackground = {63, 63, 80, 255};

inline int max_channel_diff(const Rgba& a, const Rgba& b) {
  int d = 0;
  for (int i = 0; i < 4; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

// World position of a point of the image (pixel units, top-left origin).
inline std::array<double, 2> image_to_world(const Camera& cam, std::uint32_t edge, double px, double py) {
  const double ndc_x = px / edge * 2.0 - 1.0;
  const double ndc_y = 1.0 - py / edge * 2.0;
  return {cam.center_x + ndc_x / cam.scale_x, cam.center_y + ndc_y / cam.scale_y};
}

class Offscreen {
 public:
  explicit Offscreen(std::uint32_t edge) : edge_(edge) {
    auto dev = create_headless_gpu_device();
    if (!dev) {
      error_ = dev.error();
      return;
    }
    device_.emplace(std::move(*dev));
    auto r = build_map_renderer(TargetFormat::rgba8_srgb);
    if (!r) {
      error_ = r.error();
      return;
    }
    renderer_.emplace(std::move(*r));
    target_ = gl::make_texture_2d(GL_SRGB8_ALPHA8, edge, edge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    fb_ = gl::make_framebuffer(target_);
  }
  ~Offscreen() {
    fb_.reset();
    target_.reset();
    renderer_.reset();
  }

  bool ok() const { return renderer_.has_value(); }
  const std::string& error() const { return error_; }
  MapRenderer& renderer() { return *renderer_; }
  std::uint32_t edge() const { return edge_; }

  void prepare(const MapFrame& f) { prepare_map_frame(*renderer_, f); }
  void prepare_with_wind(const MapFrame& f) { prepare_map_callback(*renderer_, f); }

  // Clears, paints the view and reads back top row first.
  std::vector<std::uint8_t> paint(std::int32_t view_id = 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, fb_.id());
    encode_headless_pass(*renderer_, edge_, view_id, kHeadlessClear);
    auto px = read_back_frame(edge_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(px) << px.error();
    return px ? std::move(*px) : std::vector<std::uint8_t>{};
  }

  // Clears as the off-screen pass does, runs `draw` into the target and reads back.
  template <class Draw>
  std::vector<std::uint8_t> paint_with(Draw&& draw) {
    glBindFramebuffer(GL_FRAMEBUFFER, fb_.id());
    glViewport(0, 0, static_cast<GLsizei>(edge_), static_cast<GLsizei>(edge_));
    glEnable(GL_FRAMEBUFFER_SRGB);
    glClearColor(kHeadlessClear[0], kHeadlessClear[1], kHeadlessClear[2], kHeadlessClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    auto px = read_back_frame(edge_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_TRUE(px) << px.error();
    return px ? std::move(*px) : std::vector<std::uint8_t>{};
  }

  std::vector<std::uint8_t> render(const MapFrame& f) {
    prepare(f);
    return paint(f.view_id);
  }

  Rgba at(const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * edge_ + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }

 private:
  std::uint32_t edge_;
  std::string error_;
  std::optional<HeadlessGpuDevice> device_;
  std::optional<MapRenderer> renderer_;
  gl::Handle target_, fb_;
};

#define GUSTLINE_OFFSCREEN(var, edge)    \
  ::gustline::test::Offscreen var(edge); \
  ASSERT_TRUE(var.ok()) << var.error()

}  // namespace gustline::test
