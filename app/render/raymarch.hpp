#pragma once
// The 3D view's GPU side: a radar volume as a 3-D texture of codes, drawn as
// a maximum-intensity projection by one full-screen triangle.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/render/gl_handle.hpp"
#include "app/render/uploads.hpp"

namespace gustline {

// 176 bytes: a column-major matrix and seven vectors.
struct RaymarchUniforms {
  float inv_view_proj[16];  // inverse view-projection, column-major
  float cam_pos[4];
  float box_min[4];
  float box_max[4];
  float dims[4];  // nx, ny, nz, samples per ray
  float ctl[4];   // x: the lowest code drawn
  float clip_min[4];
  float clip_max[4];
};
static_assert(sizeof(RaymarchUniforms) == 176);

struct VolumeUpload {
  std::vector<std::uint8_t> codes;  // n x n x m, x fastest, then y, then z
  Lut256 lut{};                     // entry i the colour of code i, bytes used as they are
  std::uint32_t n = 0;              // voxels along x and y
  std::uint32_t m = 0;              // levels
};

struct RaymarchResources {
  gl::Handle uniform;  // "raymarch_uniform"
  std::optional<gl::Handle> pipeline;
  gl::Handle vertex_array;
  gl::Handle volume;  // "volume3d_tex"
  gl::Handle lut;     // "volume3d_lut"
};

RaymarchResources create_raymarch_resources();

// Builds the pipeline on first use, then replaces the volume and table. An
// upload whose codes do not fill n x n x m, or that no 3-D texture can hold,
// is refused (logged) and the previous volume stays.
void create_raymarch_pipeline(RaymarchResources& res, const VolumeUpload& upload);

// The 3D view's prepare step: uploads the volume when one is given, then the uniforms.
void prepare_raymarch(RaymarchResources& res, const VolumeUpload* upload, const RaymarchUniforms& uniforms);

// Draws into the bound framebuffer; nothing before the first upload.
void paint_raymarch(const RaymarchResources& res);

}  // namespace gustline
