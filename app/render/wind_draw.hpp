#pragma once
// The CPU wind particles: per-view sets of particles in main memory, stepped
// once per frame and drawn by the map pane as short ribbons, for when
// GUSTLINE_CPU_WIND asks for them instead of the GPU layer. Also the wind grid
// the GPU layer reads, built from the model's u and v fields.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/render/map_frame.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

inline constexpr std::size_t kWindTrailPoints = 12;

struct WindParticle {
  std::array<std::array<double, 2>, kWindTrailPoints> trail{};  // world positions, newest first
  std::size_t trail_len = 0;                                    // 0 never placed, 1 right after a respawn
  std::uint32_t age = 0;
  std::uint32_t lifetime = 0;  // 30..89 steps
  float speed = 0;             // m/s at the last step
};

struct WindParticleSet {
  std::vector<WindParticle> particles;
  std::uint64_t rng = 0x2545F4914F6CDD1Dull;  // xorshift64 state, never 0
  std::array<float, 2> view_size{0, 0};
};

// A new set seeded from the sub-second nanoseconds of `now`, plus 1.
WindParticleSet new_wind_particle_set(
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// One xorshift64 draw (13, 7, 17): replaces the state and returns it.
std::uint64_t xorshift64(std::uint64_t& state);

// The view particles are placed in: centre (world), zoom (one world unit is
// 256 x 2^zoom pixels) and size in logical pixels.
struct WindView2d {
  double center_x = 0.5, center_y = 0.5;
  double zoom = 0;
  float width = 0, height = 0;
};

// Places particles[index] at a uniformly random point of the view; three draws.
void respawn_wind_particle(WindParticleSet& set, std::size_t index, const WindView2d& view);

// The wind (u east, v north, m/s) at a world point, or nothing where either is missing.
using WindSampler = std::function<std::optional<std::array<float, 2>>(double x, double y)>;

// The pane's per-frame step of its view's set (created on first use).
void step_wind_particles(std::map<std::int32_t, WindParticleSet>& sets, std::int32_t view_id,
                         const WindView2d& view, float dt, const WindSampler& wind);

struct WindRibbon {
  std::vector<std::array<double, 2>> points;  // newest first
  std::uint8_t color_index = 0;               // into the speed ramp table
};

// Every particle with at least two trail points, coloured by speed over 0..50 kt.
std::vector<WindRibbon> wind_ribbons(const WindParticleSet& set);

// False when GUSTLINE_CPU_WIND is set to any valid UTF-8 text, the empty text included.
bool use_gpu_wind_from_env();

// The 256 x 256 grid of the GPU layer over the u field's extent, row 0 at the north.
WindGridUpload build_wind_grid_upload(const dezova::ModelGrid& u, const dezova::ModelGrid& v);

}  // namespace gustline
