// The GPU wind particles: advection steps read back from the position
// textures, the dt clamp, per-view state, trails and their composite.

#include <gtest/gtest.h>

#include "app/render/wind_gpu.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

// Every texel: u = +40 m/s (byte 255), v = (128 / 255 x 2 - 1) x 40 = +0.157 m/s.
WindGridUpload eastward_grid() {
  WindGridUpload g;
  g.pixels.resize(kWindGridBytes);
  for (std::size_t i = 0; i < g.pixels.size(); i += 4) {
    g.pixels[i] = 255;
    g.pixels[i + 1] = 128;
    g.pixels[i + 3] = 255;
  }
  g.bbox_min = {0.4f, 0.4f};
  g.bbox_max = {0.6f, 0.6f};
  return g;
}

// A 128-pixel view showing exactly the wind box (0.2 world units).
WindParams box_view(float dt, std::uint32_t width = 128) {
  WindParams p;
  p.bbox_min = {0.4f, 0.4f};
  p.bbox_max = {0.6f, 0.6f};
  p.center = {0.5f, 0.5f};
  p.scale = {10, -10};
  p.width_px = width;
  p.height_px = 128;
  p.dt = dt;
  p.world_per_px = 0.2f / 128;
  p.opacity = 1;
  return p;
}

std::vector<std::array<double, 2>> positions(const WindView& v) {
  std::vector<std::uint8_t> px(kWindParticleCount * 4);
  glBindTexture(GL_TEXTURE_2D, v.position_textures[v.position_index].id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  std::vector<std::array<double, 2>> out;
  for (std::size_t i = 0; i < px.size(); i += 4)
    out.push_back({px[i] / 255.0 + px[i + 1] / 65025.0, px[i + 2] / 255.0 + px[i + 3] / 65025.0});
  return out;
}

// Particles that moved by (dx, dy) within the position texture's precision.
std::size_t moved_by(const std::vector<std::array<double, 2>>& a, const std::vector<std::array<double, 2>>& b,
                     double dx, double dy) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::abs(b[i][0] - a[i][0] - dx) < 4e-5 && std::abs(b[i][1] - a[i][1] - dy) < 4e-5) ++n;
  return n;
}

MapFrame wind_frame(std::int32_t view, float dt) {
  MapFrame f;
  f.view_id = view;
  f.camera = {0.5f, 0.5f, 10, -10};
  f.wind_params = box_view(dt);
  return f;
}

TEST(WindGpu, ParticlesDriftWithTheWindAndStepsAreClamped) {
  GUSTLINE_OFFSCREEN(off, 128);
  MapFrame first = wind_frame(0, 1.0f / 60);
  first.wind_grid_upload = eastward_grid();
  off.prepare_with_wind(first);
  ASSERT_TRUE(off.renderer().wind);
  const WindView& v = off.renderer().wind->views.at(0);
  EXPECT_EQ(v.frame_counter, 1u);
  // From the box's north-west corner the slight northward wind carries every
  // particle out of the box: all are respawned inside it in the first step.
  const auto p1 = positions(v);
  for (const auto& p : p1) {
    ASSERT_GE(p[0], 0.0);
    ASSERT_LT(p[0], 1.0);
  }
  EXPECT_LT(std::count_if(p1.begin(), p1.end(), [](auto p) { return p[0] == 0 && p[1] == 0; }), 5);

  // 40 m/s x 16 px/s x 1/60 s = 10.67 px east = 10.67 / 128 of the box; 0.157 m/s north
  // gives 0.0419 px, 0.000327 of the box northward (negative y).
  off.prepare_with_wind(wind_frame(0, 1.0f / 60));
  const auto p2 = positions(v);
  const double dx = 40.0 * 16 / 60 / 128, dy = -(128.0 / 255 * 2 - 1) * 40 * 16 / 60 / 128;
  // Some leave the box east and 2 % are respawned at random each step.
  EXPECT_GT(moved_by(p1, p2, dx, dy), kWindParticleCount * 7 / 10);

  // A frame dt of 0.5 s is used as 0.25 s: 160 px, clamped to 20 px along the wind.
  off.prepare_with_wind(wind_frame(0, 0.5f));
  const auto p3 = positions(v);
  const double len = std::hypot(40.0, 40.0 * (128.0 / 255 * 2 - 1));
  EXPECT_GT(moved_by(p2, p3, 20.0 * 40 / len / 128, -20.0 * 40 * (128.0 / 255 * 2 - 1) / len / 128),
            kWindParticleCount * 5 / 10);
  // A negative dt is 0: nothing moves but the respawned share.
  off.prepare_with_wind(wind_frame(0, -1));
  const auto p4 = positions(v);
  EXPECT_GT(moved_by(p3, p4, 0, 0), kWindParticleCount * 9 / 10);
}

TEST(WindGpu, EachViewHasItsOwnUniformAndParticles) {
  GUSTLINE_OFFSCREEN(off, 64);
  MapFrame a = wind_frame(0, 1.0f / 60);
  a.wind_grid_upload = eastward_grid();
  off.prepare_with_wind(a);
  off.prepare_with_wind(wind_frame(0, 1.0f / 60));
  const WindGpu& g = *off.renderer().wind;
  const auto before = positions(g.views.at(0));
  MapFrame b = wind_frame(1, 1.0f / 60);
  b.wind_params->center = {0.45f, 0.45f};
  off.prepare_with_wind(b);
  // The second pane's step moves only its own particles.
  EXPECT_EQ(positions(g.views.at(0)), before);
  EXPECT_EQ(g.views.at(0).frame_counter, 2u);
  EXPECT_EQ(g.views.at(1).frame_counter, 1u);
  EXPECT_NE(g.views.at(0).uniform.id(), g.views.at(1).uniform.id());
}

TEST(WindGpu, UniformClampsDtAndCarriesTheConstants) {
  const Wind u = wind_uniform(box_view(0.5f), 4097);
  EXPECT_FLOAT_EQ(u.dt, 0.25f);
  EXPECT_FLOAT_EQ(u.seed, 1 * 0.7913f);  // the seed repeats every 4096 steps
  EXPECT_FLOAT_EQ(u.px_per_sec_per_ms, 16);
  EXPECT_FLOAT_EQ(u.max_step_px, 20);
  EXPECT_FLOAT_EQ(u.respawn, 0.02f);
  EXPECT_FLOAT_EQ(u.point_px, 2);
  EXPECT_FLOAT_EQ(wind_uniform(box_view(-3), 1).dt, 0);
  EXPECT_FLOAT_EQ(wind_uniform(box_view(std::nanf("")), 1).dt, 0);
}

std::size_t non_background(const test::Offscreen& off, const std::vector<std::uint8_t>& px) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < off.edge(); ++y)
    for (std::uint32_t x = 0; x < off.edge(); ++x) n += off.at(px, x, y) != test::kBackground;
  return n;
}

TEST(WindGpu, TrailsAreCompositedAndDroppedWithTheInputs) {
  GUSTLINE_OFFSCREEN(off, 128);
  MapFrame f = wind_frame(0, 1.0f / 60);
  f.wind_grid_upload = eastward_grid();
  off.prepare_with_wind(f);
  off.prepare_with_wind(wind_frame(0, 1.0f / 60));
  auto px = off.paint(0);
  // 4096 particles of 2 x 2 pixels inside the 128 x 128 view.
  EXPECT_GT(non_background(off, px), 2000u);

  // Without inputs the view draws no wind in the same frame.
  MapFrame off_frame;
  off_frame.camera = f.camera;
  off.prepare_with_wind(off_frame);
  EXPECT_FALSE(off.renderer().wind->views.at(0).trails->composite.has_value());
  px = off.paint(0);
  EXPECT_EQ(non_background(off, px), 0u);

  // A new size makes new trail textures.
  MapFrame wide = wind_frame(0, 1.0f / 60);
  wide.wind_params = box_view(1.0f / 60, 129);
  off.prepare_with_wind(wide);
  EXPECT_EQ(off.renderer().wind->views.at(0).trails->width, 129u);
  // A zero-sized view still gets 1 x 1 textures.
  wide.wind_params = box_view(1.0f / 60, 0);
  off.prepare_with_wind(wide);
  EXPECT_EQ(off.renderer().wind->views.at(0).trails->width, 1u);
}

TEST(WindGpu, NoInputsMakeNoWindBlock) {
  GUSTLINE_OFFSCREEN(off, 8);
  off.prepare_with_wind(MapFrame{});
  EXPECT_FALSE(off.renderer().wind);
}

}  // namespace
}  // namespace gustline
