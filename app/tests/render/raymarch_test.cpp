// The ray-march pipeline against the fragment maths and a few hand-worked pixels.

#include "app/render/raymarch.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

// Camera at (0.5, 0.5, 5) looking down -z; the far point of NDC (x, y) is
// (0.5 + 2x, 0.5 + 2y, -5), so the matrix maps (x, y, 1, 1) there.
RaymarchUniforms looking_down(std::uint32_t n, std::uint32_t m, float steps, float threshold) {
  RaymarchUniforms u{};
  const float mat[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, -5, 1};
  std::copy(std::begin(mat), std::end(mat), u.inv_view_proj);
  const float cam[4] = {0.5f, 0.5f, 5, 0}, lo[4] = {0, 0, 0, 0}, hi[4] = {1, 1, 1, 0};
  std::copy(cam, cam + 4, u.cam_pos);
  std::copy(lo, lo + 4, u.box_min);
  std::copy(hi, hi + 4, u.box_max);
  u.dims[0] = u.dims[1] = static_cast<float>(n);
  u.dims[2] = static_cast<float>(m);
  u.dims[3] = steps;
  u.ctl[0] = threshold;
  std::copy(hi, hi + 4, u.clip_max);
  return u;
}

VolumeUpload flat_volume(std::uint8_t code) {
  VolumeUpload v;
  v.n = 8;
  v.m = 4;
  v.codes.assign(8 * 8 * 4, code);
  for (int i = 0; i < 256; ++i) {
    v.lut[4 * i] = 255;
    v.lut[4 * i + 1] = static_cast<std::uint8_t>(i);
    v.lut[4 * i + 3] = 255;
  }
  return v;
}

struct Raymarch : ::testing::Test {
  std::vector<std::uint8_t> draw(test::Offscreen& off, const VolumeUpload* up, const RaymarchUniforms& u) {
    prepare_raymarch(res, up, u);
    return off.paint_with([&] { paint_raymarch(res); });
  }
  RaymarchResources res;
};

TEST_F(Raymarch, HandWorkedAlphaAtTheThresholdAndAtTheTop) {
  GUSTLINE_OFFSCREEN(off, 33);
  res = create_raymarch_resources();
  // Every voxel 45 with the threshold 45: alpha 0.15, colour (1, 45/255, 0) premultiplied.
  // Over (63, 63, 80) in linear light: R 0.15 + 0.0497 x 0.85 = 0.192 -> 121;
  // G 0.1765 x 0.15 + 0.0497 x 0.85 = 0.0687 -> 74; B 0.0802 x 0.85 = 0.0682 -> 74.
  auto up = flat_volume(45);
  auto px = draw(off, &up, looking_down(8, 4, 16, 45));
  EXPECT_LE(test::max_channel_diff(off.at(px, 16, 16), Rgba{121, 74, 74, 255}), 1);
  // The corner rays miss the box: at the box top (z = 1) they are 0.5 + 1.6 x 0.97 out.
  EXPECT_EQ(off.at(px, 0, 0), test::kBackground);

  // Code 255 with the threshold 45: alpha (210 / 210) x 1.6 + 0.15 -> 1, the table's colour.
  up = flat_volume(255);
  px = draw(off, &up, looking_down(8, 4, 16, 45));
  EXPECT_EQ(off.at(px, 16, 16), (Rgba{255, 255, 0, 255}));
}

TEST_F(Raymarch, DiscardsWithoutSamplesBelowCodeTwoAndBehindTheCamera) {
  GUSTLINE_OFFSCREEN(off, 17);
  res = create_raymarch_resources();
  // Before any upload nothing is drawn.
  auto px = off.paint_with([&] { paint_raymarch(res); });
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);

  auto up = flat_volume(200);
  px = draw(off, &up, looking_down(8, 4, 0, 45));  // no samples
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);

  up = flat_volume(1);  // range folded everywhere, threshold 0 acts as 2
  px = draw(off, &up, looking_down(8, 4, 16, 0));
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);

  up = flat_volume(200);
  auto u = looking_down(8, 4, 16, 45);
  u.cam_pos[2] = -5;  // the box lies behind: the camera looks away from it
  u.inv_view_proj[14] = -15;
  px = draw(off, &up, u);
  EXPECT_EQ(off.at(px, 8, 8), test::kBackground);

  // Inside the box the march starts at the camera.
  u = looking_down(8, 4, 16, 45);
  u.cam_pos[2] = 0.5f;
  px = draw(off, &up, u);
  EXPECT_NE(off.at(px, 8, 8), test::kBackground);
}

TEST_F(Raymarch, RefusedUploadKeepsThePreviousVolume) {
  GUSTLINE_OFFSCREEN(off, 17);
  res = create_raymarch_resources();
  auto up = flat_volume(255);
  auto px = draw(off, &up, looking_down(8, 4, 16, 45));
  const Rgba before = off.at(px, 8, 8);
  auto bad = flat_volume(100);
  bad.codes.pop_back();
  px = draw(off, &bad, looking_down(8, 4, 16, 45));
  EXPECT_EQ(off.at(px, 8, 8), before);
}

// The fragment maths in floats, on the CPU.
std::optional<test::Linear> reference(const RaymarchUniforms& u, const VolumeUpload& v, float nx, float ny) {
  const float* m = u.inv_view_proj;
  float h[4];
  for (int r = 0; r < 4; ++r) h[r] = m[r] * nx + m[4 + r] * ny + m[8 + r] + m[12 + r];
  float dir[3], len = 0;
  for (int i = 0; i < 3; ++i) dir[i] = h[i] / h[3] - u.cam_pos[i], len += dir[i] * dir[i];
  for (float& d : dir) d /= std::sqrt(len);
  float near_t = 0, far_t = INFINITY, span[3];
  for (int i = 0; i < 3; ++i) {
    span[i] = u.box_max[i] - u.box_min[i];
    const float lo = u.box_min[i] + u.clip_min[i] * span[i], hi = u.box_min[i] + u.clip_max[i] * span[i];
    const float t0 = (lo - u.cam_pos[i]) / dir[i], t1 = (hi - u.cam_pos[i]) / dir[i];
    near_t = std::max(near_t, std::min(t0, t1));
    far_t = std::min(far_t, std::max(t0, t1));
  }
  if (!(far_t > near_t)) return std::nullopt;
  const int floor_code = static_cast<int>(std::max(u.ctl[0], 2.0f)), steps = static_cast<int>(u.dims[3]);
  int best = -1;
  for (int s = 0; s < steps; ++s) {
    const float t = near_t + (far_t - near_t) * (s + 0.5f) / steps;
    int vox[3];
    for (int i = 0; i < 3; ++i) {
      const float uvw = (u.cam_pos[i] + dir[i] * t - u.box_min[i]) / span[i];
      vox[i] = static_cast<int>(std::clamp(uvw * u.dims[i], 0.0f, u.dims[i] - 1));
    }
    const int code = v.codes[(std::size_t(vox[2]) * v.n + vox[1]) * v.n + vox[0]];
    if (code >= floor_code) best = std::max(best, code);
  }
  if (best < 0) return std::nullopt;
  const float head = std::max(255.0f - floor_code, 1.0f);
  const float a = std::clamp((best - floor_code) / head * 1.6f + 0.15f, 0.0f, 1.0f);
  return test::Linear{v.lut[4 * best] / 255.0f, v.lut[4 * best + 1] / 255.0f, v.lut[4 * best + 2] / 255.0f,
                      a};
}

TEST_F(Raymarch, MatchesTheFragmentMathsWithAClippedSlab) {
  GUSTLINE_OFFSCREEN(off, 64);
  res = create_raymarch_resources();
  VolumeUpload v = flat_volume(0);
  v.n = 16;
  v.m = 6;
  v.codes.resize(16 * 16 * 6);
  for (std::size_t i = 0; i < v.codes.size(); ++i)
    v.codes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  auto u = looking_down(16, 6, 24, 60);
  u.cam_pos[0] = 0.3f;  // an oblique view
  u.clip_min[0] = 0.2f;
  u.clip_max[1] = 0.7f;
  u.clip_max[2] = 0.8f;
  const auto px = draw(off, &v, u);
  std::size_t stable = 0, drawn = 0, wrong = 0;
  auto ref_at = [&](double x, double y) {
    const auto c = reference(u, v, float(x / 64 * 2 - 1), float(1 - y / 64 * 2));
    // Premultiplied over the background.
    if (!c) return test::kBackground;
    Rgba out;
    for (int i = 0; i < 3; ++i)
      out[i] = test::linear_to_srgb((*c)[i] * (*c)[3] +
                                    test::srgb_to_linear(test::kBackground[i]) * (1 - (*c)[3]));
    out[3] = 255;
    return out;
  };
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) {
      const Rgba c = ref_at(x + 0.5, y + 0.5);
      if (ref_at(x + 0.35, y + 0.35) != c || ref_at(x + 0.65, y + 0.65) != c) continue;
      ++stable;
      drawn += c != test::kBackground;
      wrong += test::max_channel_diff(off.at(px, x, y), c) > 1;
    }
  EXPECT_GT(stable, 64u * 64u / 2);
  EXPECT_GT(drawn, 100u);
  EXPECT_LE(wrong, stable / 200);
}

}  // namespace
}  // namespace gustline
