#pragma once
// The inputs of the 3D ray march apart from the GPU work, shared by the
// window's 3D view and the headless job: the orbit camera, the colour of each
// code, the lowest code drawn, and the volume build.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "app/render/colormap.hpp"
#include "app/render/raymarch.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace gustline {

// The 3D view's camera and what it draws: yaw round the box from north
// towards east, pitch above the ground (2..88 degrees), distance from the
// box centre (1.3..6), the lowest value drawn (not finite: every value), the
// part of each axis drawn (E-W, N-S, up: low and high fractions) and the
// samples a ray.
struct Volume3dCamera {
  float yaw_deg = 30.0f;
  float pitch_deg = 25.0f;
  float distance = 3.0f;
  float threshold = std::numeric_limits<float>::quiet_NaN();
  std::array<float, 6> crop{0, 1, 0, 1, 0, 1};
  std::uint32_t samples = 256;
};

// Looking at (0, 0, 0.25) from the camera, +z up, 45-degree vertical field,
// the x factor by `aspect` (at least 0.1), depth 0..1 between 0.01 and 100;
// the box (-1, -1, 0)..(1, 1, 0.5).
RaymarchUniforms volume3d_camera_uniforms(const Volume3dCamera& camera, float aspect, float lowest_code);

// A drag turns the camera (yaw by -0.4 and pitch by 0.3 degrees a point),
// the wheel and a zoom factor move it nearer or farther, within range.
void orbit_volume3d_camera(Volume3dCamera& camera, float drag_dx, float drag_dy, float scroll, float zoom);

// The default camera at aspect 1: looking at (0, 0, 0.25) from 3.0 away, 60 degrees
// round from +x towards +y and 25 degrees up, +z up, 45-degree vertical field,
// square, depth 0..1 between 0.01 and 100; the box (-1, -1, 0)..(1, 1, 0.5),
// 256 samples a ray, the whole box marched.
RaymarchUniforms volume3d_uniforms(float lowest_code);

// Entry c the table's colour of code c with its alpha scaled to 217/255;
// entry 1 the range-folded colour at 179; codes below the first stop clear.
Lut256 volume3d_lut(const ColorTable& table, float value_min, float value_max);

// The lowest code drawn for a threshold in dBZ: code 2 without a finite one.
float volume3d_lowest_code(std::optional<float> threshold, float value_min, float value_max);

// A finished build: the volume's codes with the colour of each code, and the
// value range the codes span.
struct Volume3dBuilt {
  VolumeUpload upload;
  float value_min = 0;
  float value_max = 0;
};

// The sweeps of one moment, lowest tilt first, as the 3D view's texture
// coloured by `table`; none without sweeps.
std::optional<Volume3dBuilt> build_volume3d(dezova::SweepImageRefs images, const ColorTable& table);

}  // namespace gustline
