#pragma once
// The GPU wind particle layer: 4096 particles in two 64 x 64 RGBA8 position
// textures (ping-pong), advected by a full-screen pass over a 256 x 256 wind
// grid, drawn into a per-view screen-space trail texture that fades by 0.94
// each frame, and composited over the map between the grid layers above the
// radar and the overlay.
//
// Each view has its own uniform, particle state and trails: with several panes
// a shared uniform would leave every pass of a frame with the camera of the
// pane prepared last, and the shared particles would step once per pane.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "app/render/gl_handle.hpp"
#include "app/render/map_frame.hpp"

namespace gustline {

class MapRenderer;

inline constexpr std::uint32_t kWindPositionEdge = 64;  // 4096 particles
inline constexpr std::uint32_t kWindParticleCount = kWindPositionEdge * kWindPositionEdge;

// The 64-byte uniform, written once per prepared frame.
struct Wind {
  float bbox_min[2];
  float bbox_max[2];
  float center[2];
  float scale[2];
  float dt;  // clamped to 0 ..= 0.25
  float world_per_px;
  float px_per_sec_per_ms;  // 16
  float max_step_px;        // 20
  float respawn;            // 0.02
  float seed;               // (frame counter & 4095) * 0.7913
  float opacity;
  float point_px;  // 2
};
static_assert(sizeof(Wind) == 64);

struct WindTrails {
  std::array<gl::Handle, 2> textures;  // "wind_trail_a", "wind_trail_b"
  std::array<gl::Handle, 2> framebuffers;
  std::uint64_t trail_index = 0;  // which texture holds the latest trails
  std::uint32_t width = 0, height = 0;
  // What the composite draw binds: the trail texture to read. Absent until the
  // view's first step, and dropped when its frame carries no wind inputs.
  std::optional<std::uint64_t> composite;
};

struct WindView {
  gl::Handle uniform;                           // "wind_uni"
  std::array<gl::Handle, 2> position_textures;  // "wind_pos_a", "wind_pos_b"
  std::array<gl::Handle, 2> position_framebuffers;
  std::uint64_t position_index = 0;
  std::uint64_t frame_counter = 0;
  std::optional<WindTrails> trails;
};

struct WindGpu {
  gl::Handle advect, fade, points, composite;  // the four programs
  gl::Handle vertex_array;
  gl::Handle sampler;  // "wind_sampler": linear, clamp to edge
  gl::Handle lut;      // "wind_lut", the speed ramp, RGBA8 unorm
  gl::Handle grid;     // "wind_grid", 256 x 256 RGBA8 unorm
  std::map<std::int32_t, WindView> views;
};

// Builds the programs, sampler, lookup table and an empty grid. Nullopt when
// the driver refuses a shader (logged).
std::optional<WindGpu> create_wind_gpu();

// The wind step of one view's preparation (after prepare_map_frame).
void prepare_wind_layer(MapRenderer& renderer, const MapFrame& frame);

// Draws the view's trails over what is below (called by paint_map_view).
void draw_wind_composite(const MapRenderer& renderer, std::int32_t view_id);

// The uniform of a step: dt clamped, the fixed constants, the seed.
Wind wind_uniform(const WindParams& params, std::uint64_t frame_counter);

}  // namespace gustline
