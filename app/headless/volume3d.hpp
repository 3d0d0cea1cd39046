#pragma once
// The inputs of the 3D job's ray march, apart from the GPU work.

#include <optional>

#include "app/headless/raymarch.hpp"
#include "app/render/colormap.hpp"

namespace gustline {

// The fixed orbit camera: looking at (0, 0, 0.25) from 3.0 away, 60 degrees
// round from +x towards +y and 25 degrees up, +z up, 45-degree vertical field,
// square, depth 0..1 between 0.01 and 100; the box (-1, -1, 0)..(1, 1, 0.5),
// 256 samples a ray, the whole box marched.
RaymarchUniforms volume3d_uniforms(float lowest_code);

// Entry c the table's colour of code c with its alpha scaled to 217/255;
// entry 1 the range-folded colour at 179; codes below the first stop clear.
Lut256 volume3d_lut(const ColorTable& table, float value_min, float value_max);

// The lowest code drawn for a threshold in dBZ: code 2 without one.
float volume3d_lowest_code(std::optional<float> threshold, float value_min, float value_max);

}  // namespace gustline
