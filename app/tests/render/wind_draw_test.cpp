/*
 * Checks the CPU side of the wind animation: the random generator, the seeding, respawning and
 * stepping of particles, the ribbons made from their trails, the choice between GPU and CPU, and
 * the packing of wind grids into texture bytes. Particle sets live in a map keyed by an id; a step
 * creates or resizes the set, then moves or respawns its particles. Tests overwrite particle
 * fields between steps to single out one cause of respawning at a time.
 */
#include "app/render/wind_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace gustline {
namespace {

// The generator updates the state through its reference and returns the new state. Zero would map
// to itself for ever, so the state must start non-zero, and then it stays so.
TEST(Xorshift64, StandardSequenceNeverReachingZero) {
  std::uint64_t x = 1;
  EXPECT_EQ(xorshift64(x), 1082269761u);  // 1 ^ 1<<13 = 8193; ^ >>7 = 8257; ^ <<17
  EXPECT_EQ(x, 1082269761u);
  std::uint64_t y = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < 100000; ++i) ASSERT_NE(xorshift64(y), 0u);
}

TEST(WindParticleSet, SeedFromTheSubSecondClock) {
  using namespace std::chrono;
  const auto t = system_clock::time_point(seconds(1'700'000'000) + nanoseconds(123'456'789));
  // The seed is the nanosecond part plus one, so a whole second gives 1 and not 0. A time before
  // the epoch gets a fixed non-zero seed.
  EXPECT_EQ(new_wind_particle_set(t).rng, 123'456'790u);
  EXPECT_EQ(new_wind_particle_set(system_clock::time_point(seconds(5))).rng, 1u);
  EXPECT_EQ(new_wind_particle_set(system_clock::time_point(seconds(-5))).rng, 0x2545F4914F6CDD1Dull);
  const auto s = new_wind_particle_set(t);
  EXPECT_TRUE(s.particles.empty());
  EXPECT_EQ(s.view_size, (std::array<float, 2>{0, 0}));
}

TEST(RespawnWindParticle, ThreeDrawsGivePositionAndLifetime) {
  WindParticleSet set;
  set.rng = 42;
  set.particles.resize(1);
  set.particles[0].trail[5] = {7, 7};
  std::uint64_t x = 42;
  // Declarators run left to right, so s1, s2 and s3 are the first, second and third draws.
  const std::uint64_t s1 = xorshift64(x), s2 = xorshift64(x), s3 = xorshift64(x);
  respawn_wind_particle(set, 0, {0.5, 0.5, 0, 256, 256});
  const WindParticle& p = set.particles[0];
  EXPECT_EQ(set.rng, s3);
  // The top 53 bits scaled by 2^-53 give a double in [0, 1). Narrowing it to float can round up to
  // 1, so the far edge of the view is reachable.
  const double u = static_cast<float>((s1 >> 11) * 0x1p-53), v = static_cast<float>((s2 >> 11) * 0x1p-53);
  // At zoom 0 the world is 256 pixels wide: a draw of 0.75 lies 64 pixels right of the centre, at
  // 0.5 + 64 / 256 = 0.75.
  EXPECT_DOUBLE_EQ(p.trail[0][0], 0.5 + (u * 256 - 128) / 256);
  EXPECT_DOUBLE_EQ(p.trail[0][1], 0.5 + (v * 256 - 128) / 256);
  EXPECT_EQ(p.lifetime, 30 + s3 % 60);
  EXPECT_EQ(p.trail_len, 1u);
  EXPECT_EQ(p.age, 0u);
  EXPECT_EQ(p.speed, 0.0f);
  EXPECT_EQ(p.trail[5], (std::array<double, 2>{7, 7}));  // older entries left as they were
}

TEST(RespawnWindParticle, PositionsStayInTheViewAndLifetimesIn30To89) {
  WindParticleSet set;
  set.rng = 99;
  set.particles.resize(1);
  std::uint32_t lo = 1000, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    respawn_wind_particle(set, 0, {0.5, 0.5, 0, 256, 256});
    const auto [x, y] = set.particles[0].trail[0];
    ASSERT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1);
    lo = std::min(lo, set.particles[0].lifetime);
    hi = std::max(hi, set.particles[0].lifetime);
    respawn_wind_particle(set, 0, {0.5, 0.5, 1, 256, 256});
    const auto [x1, y1] = set.particles[0].trail[0];
    // Zoom 1 doubles the world to 512 pixels, so the view reaches 128 / 512 = 0.25 either side of
    // the centre.
    ASSERT_TRUE(x1 >= 0.25 && x1 <= 0.75 && y1 >= 0.25 && y1 <= 0.75);
  }
  EXPECT_EQ(lo, 30u);
  EXPECT_EQ(hi, 89u);
}

// Gives the same wind at any position. The values are captured by copy, so the sampler can outlive
// this call.
WindSampler steady(float u, float v) {
  return [=](double, double) { return std::optional<std::array<float, 2>>({u, v}); };
}

TEST(StepWindParticles, CountFollowsTheViewArea) {
  std::map<std::int32_t, WindParticleSet> sets;
  step_wind_particles(sets, 3, {0.5, 0.5, 4, 800, 600}, 0.016f, steady(10, 0));
  // One particle per 1200 square pixels, held between 400 and 3000: 1920 x 1080 gives 1728, while
  // 4000 x 4000 would give 13333 and 10 x 10 none.
  EXPECT_EQ(sets.at(3).particles.size(), 400u);
  step_wind_particles(sets, 3, {0.5, 0.5, 4, 1920, 1080}, 0.016f, steady(10, 0));
  EXPECT_EQ(sets.at(3).particles.size(), 1728u);
  step_wind_particles(sets, 3, {0.5, 0.5, 4, 4000, 4000}, 0.016f, steady(10, 0));
  EXPECT_EQ(sets.at(3).particles.size(), 3000u);
  step_wind_particles(sets, 4, {0.5, 0.5, 4, 10, 10}, 0.016f, steady(10, 0));
  EXPECT_EQ(sets.at(4).particles.size(), 400u);
}

TEST(StepWindParticles, TenMetresASecondMoveTwoAndTwoThirdPixels) {
  std::map<std::int32_t, WindParticleSet> sets;
  const WindView2d view{0.5, 0.5, 6, 800, 600};
  step_wind_particles(sets, 0, view, 1.0f / 60, steady(10, 0));  // sizes the set, then steps
  // Map elements keep their address, so the reference still holds after the next step on the same
  // id.
  auto& set = sets.at(0);
  // With a full life ahead, no particle respawns from old age in the measured step.
  for (auto& p : set.particles) p.lifetime = 89, p.age = 0;
  const auto before = set.particles;
  step_wind_particles(sets, 0, view, 1.0f / 60, steady(10, 0));
  const double s = 256.0 * 64;
  std::size_t moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto& a = before[i];
    const auto& b = set.particles[i];
    // Selects the particles that drifted 10 x 16 / 60 = 2.67 pixels east; respawned ones fall out
    // here.
    if (std::abs((b.trail[0][0] - a.trail[0][0]) * s - 10.0 * 16 / 60) < 1e-6 &&
        b.trail[0][1] == a.trail[0][1]) {
      ++moved;
      EXPECT_EQ(b.trail[1], a.trail[0]);  // the trail shifts, newest first
      EXPECT_EQ(b.trail_len, std::min<std::size_t>(a.trail_len + 1, 12));
      EXPECT_EQ(b.age, a.age + 1);
      EXPECT_FLOAT_EQ(b.speed, 10);
    }
  }
  EXPECT_GT(moved, before.size() * 9 / 10);  // the rest crossed the widened view edge
}

TEST(StepWindParticles, StrongWindIsClampedToTwentyPixelsNorthUp) {
  std::map<std::int32_t, WindParticleSet> sets;
  const WindView2d view{0.5, 0.5, 6, 800, 600};
  step_wind_particles(sets, 0, view, 0.25f, steady(0, 60));
  auto& set = sets.at(0);
  // The centre is 300 pixels from the top edge, so a 20-pixel step can't leave the view and cause
  // a respawn.
  for (auto& p : set.particles) p.lifetime = 89, p.age = 0, p.trail[0] = {0.5, 0.5};
  step_wind_particles(sets, 0, view, 0.25f, steady(0, 60));
  // 60 m/s x 16 x 0.25 = 240 px, held to 20, northward (y falls).
  EXPECT_NEAR((0.5 - set.particles[0].trail[0][1]) * 256 * 64, 20.0, 1e-6);
  EXPECT_EQ(set.particles[0].trail[0][0], 0.5);
}

TEST(StepWindParticles, StillAirMissingWindAndOldAgeRespawn) {
  std::map<std::int32_t, WindParticleSet> sets;
  const WindView2d view{0.5, 0.5, 6, 800, 600};
  step_wind_particles(sets, 0, view, 0.016f, steady(0.1f, 0.1f));
  // Respawning resets the length to 1, whereas a moved particle would reach 6, so the length tells
  // the two apart.
  for (auto& p : sets.at(0).particles) p.trail_len = 5, p.age = 0, p.lifetime = 89;
  step_wind_particles(sets, 0, view, 0.016f, steady(0.1f, 0.1f));  // 0.14 m/s: still air
  for (const auto& p : sets.at(0).particles) ASSERT_EQ(p.trail_len, 1u);

  // Ages are fresh from the last respawn and lifetimes are at least 30, so only the missing wind
  // can act.
  for (auto& p : sets.at(0).particles) p.trail_len = 5;
  step_wind_particles(sets, 0, view, 0.016f, [](double, double) { return std::nullopt; });
  for (const auto& p : sets.at(0).particles) ASSERT_EQ(p.trail_len, 1u);

  // An age equal to the lifetime is already too old, even in a steady 5 m/s wind.
  for (auto& p : sets.at(0).particles) p.trail_len = 5, p.age = p.lifetime;
  step_wind_particles(sets, 0, view, 0.016f, steady(5, 0));
  for (const auto& p : sets.at(0).particles) ASSERT_EQ(p.trail_len, 1u);

  // Far outside the view.
  for (auto& p : sets.at(0).particles) p.trail_len = 5, p.age = 0, p.trail[0] = {0.9, 0.9};
  // 0.9 is 0.4 x 16384 = 6554 pixels from the centre, against a half width of 400.
  step_wind_particles(sets, 0, view, 0.016f, steady(5, 0));
  for (const auto& p : sets.at(0).particles) ASSERT_EQ(p.trail_len, 1u);
}

TEST(WindRibbons, TwoPointsOrMoreColouredBySpeedInKnots) {
  WindParticleSet set;
  set.particles.resize(3);
  set.particles[0].trail_len = 1;
  set.particles[1].trail_len = 4;
  set.particles[1].speed = 12.86f;  // 25 kt: half the ramp
  set.particles[2].trail_len = 12;
  set.particles[2].speed = 40;  // beyond 50 kt
  // The single-point particle makes no ribbon, so r[0] belongs to particle 1.
  const auto r = wind_ribbons(set);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].points.size(), 4u);
  EXPECT_EQ(r[0].color_index, 2 + 126);  // 2 + 0.49997 x 253 = 128.49, truncated
  // 40 m/s is about 78 kt; the ramp ends at 50 kt, giving 2 + 253.
  EXPECT_EQ(r[1].color_index, 255);
}

TEST(UseGpuWind, AnyTextChoosesTheCpuPath) {
  const char* old = std::getenv("GUSTLINE_CPU_WIND");
  // Copied now, because changing the environment can invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  ::unsetenv("GUSTLINE_CPU_WIND");
  EXPECT_TRUE(use_gpu_wind_from_env());
  ::setenv("GUSTLINE_CPU_WIND", "", 1);
  EXPECT_FALSE(use_gpu_wind_from_env());
  ::setenv("GUSTLINE_CPU_WIND", "\xc3", 1);
  // A lone 0xC3 is an incomplete UTF-8 sequence and counts as unset, unlike the empty text above.
  EXPECT_TRUE(use_gpu_wind_from_env());
  if (old)
    ::setenv("GUSTLINE_CPU_WIND", saved.c_str(), 1);
  else
    ::unsetenv("GUSTLINE_CPU_WIND");
}

dezova::ModelGrid flat(double w, double e, double n, double s, float value) {
  dezova::ModelGrid g;
  g.nx = 8;
  g.ny = 4;
  // 32 is nx x ny; change them together.
  g.values.assign(32, value);
  g.west = w, g.east = e, g.north = n, g.south = s;
  return g;
}

TEST(WindGridUpload, BytesOfTheWindAndNoDataOutsideTheVGrid) {
  const auto u = flat(-100, -80, 45, 25, 10);
  auto v = flat(-100, -90, 45, 25, -20);  // covers only the west half
  v.values[0] = std::nanf("");
  const auto up = build_wind_grid_upload(u, v);
  ASSERT_EQ(up.pixels.size(), kWindGridBytes);
  EXPECT_FLOAT_EQ(up.bbox_min[0], static_cast<float>((-100 + 180) / 360.0));
  EXPECT_LT(up.bbox_min[1], up.bbox_max[1]);  // north-west corner first
  auto texel = [&](std::size_t i, std::size_t j) {
    const auto* t = &up.pixels[(j * 256 + i) * 4];
    return std::array<int, 4>{t[0], t[1], t[2], t[3]};
  };
  // u 10 m/s: (0.25 x 0.5 + 0.5) x 255 = 159.4 -> 159; v -20 m/s: 63.75 -> 64.
  EXPECT_EQ(texel(60, 128), (std::array<int, 4>{159, 64, 0, 255}));
  // In the corner the NaN north-west cell of v is the only sample in reach: no data.
  EXPECT_EQ(texel(1, 1), (std::array<int, 4>{128, 128, 0, 0}));
  // A little further in it is skipped and its neighbours still give -20.
  EXPECT_EQ(texel(8, 8), (std::array<int, 4>{159, 64, 0, 255}));
  // Column 200 is near 84.4 degrees west, where u has wind but v has none; one missing component
  // blanks the texel.
  EXPECT_EQ(texel(200, 128), (std::array<int, 4>{128, 128, 0, 0}));
  // A calm value of 0 lies exactly half way: 127.5 rounds away from zero to 128.
  const auto calm = build_wind_grid_upload(flat(-100, -80, 45, 25, 0), flat(-100, -80, 45, 25, 45));
  EXPECT_EQ(calm.pixels[4 * 1000], 128);
  // 45 m/s would encode as 270.9 and is held to 255, the byte for 40 m/s.
  EXPECT_EQ(calm.pixels[4 * 1000 + 1], 255);
  const auto empty = build_wind_grid_upload(u, dezova::ModelGrid{});
  EXPECT_EQ(empty.pixels[4 * 1000 + 3], 0);
}

}  // namespace
}  // namespace gustline
