// The 3D view's ray-march inputs apart from the GPU work: the orbit camera,
// the colour table of codes, the lowest code drawn, and the volume build the
// window and the headless job share.

#include "app/render/volume3d.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.hpp"
#include "dezova/analysis/volume_products.hpp"

namespace gustline {

namespace {

using Volume3dMat4 = std::array<float, 16>;  // column-major

// Gives a times b, so b acts on a vector first. Element (row r, column c) sits at c * 4 + r.
Volume3dMat4 volume3d_multiply(const Volume3dMat4& a, const Volume3dMat4& b) {
  Volume3dMat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  return out;
}

struct Volume3dVec {
  float x, y, z;
};
Volume3dVec operator-(Volume3dVec a, Volume3dVec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Volume3dVec volume3d_cross(Volume3dVec a, Volume3dVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Needs a vector of non-zero length, as it divides by that length.
Volume3dVec volume3d_normalized(Volume3dVec v) {
  const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}

}  // namespace

RaymarchUniforms volume3d_camera_uniforms(const Volume3dCamera& camera, float aspect, float lowest_code) {
  // The middle of the volume box set below, which runs from -1 to 1 across and from 0 to 0.5 in
  // height.
  const Volume3dVec target{0, 0, 0.25f};
  const float yaw = camera.yaw_deg * static_cast<float>(base::kRadPerDeg),
              pitch = camera.pitch_deg * static_cast<float>(base::kRadPerDeg), distance = camera.distance;
  // Yaw 0 puts the eye on the +y side of the target and yaw 90 on the +x side; pitch raises it
  // towards +z.
  const Volume3dVec eye{target.x + distance * std::cos(pitch) * std::sin(yaw),
                        target.y + distance * std::cos(pitch) * std::cos(yaw),
                        target.z + distance * std::sin(pitch)};
  const Volume3dVec forward = volume3d_normalized(target - eye);
  const Volume3dVec right = volume3d_normalized(volume3d_cross(forward, {0, 0, 1}));
  // Right and forward are perpendicular unit vectors, so this product already has length 1.
  const Volume3dVec up = volume3d_cross(right, forward);
  // Camera to world: the view's rotation transposed, then the eye.
  const Volume3dMat4 inv_view{right.x,    right.y,    right.z,    0, up.x,  up.y,  up.z,  0,
                              -forward.x, -forward.y, -forward.z, 0, eye.x, eye.y, eye.z, 1};
  const float f = 1.0f / std::tan(45 * static_cast<float>(base::kRadPerDeg) / 2), near = 0.01f, far = 100.0f;
  // The lower limit keeps a very narrow view from collapsing the horizontal scale to zero, and a
  // non-finite aspect counts as square.
  const float wide = std::isfinite(aspect) ? std::max(aspect, 0.1f) : 1.0f;
  // Clip depth is a * z + b over w = -z. With these planes a is about -1.0001 and b about
  // -0.010001, so z = -0.01 gives 0 and z = -100 gives 1.
  const float a = far / (near - far), b = near * far / (near - far);
  // Inverse of the right-handed perspective that maps view depth -near..-far to 0..1.
  const Volume3dMat4 inv_proj{wide / f, 0, 0, 0, 0, 1 / f, 0, 0, 0, 0, 0, 1 / b, 0, 0, -1, a / b};
  // Clip space goes to view space first and then to the world, hence this order of factors.
  const Volume3dMat4 m = volume3d_multiply(inv_view, inv_proj);

  RaymarchUniforms u{};
  std::copy(m.begin(), m.end(), u.inv_view_proj);
  const float cam[4] = {eye.x, eye.y, eye.z, 1}, lo[4] = {-1, -1, 0, 0}, hi[4] = {1, 1, 0.5f, 0},
              dims[4] = {static_cast<float>(dezova::kVolumeTextureSize),
                         static_cast<float>(dezova::kVolumeTextureSize),
                         static_cast<float>(dezova::kVolumeTextureLayers), static_cast<float>(camera.samples)};
  const auto& c = camera.crop;
  // The crop alternates low and high limits axis by axis, so the even entries form the lower
  // corner and the odd ones the upper.
  const float clip_min[4] = {c[0], c[2], c[4], 0}, clip_max[4] = {c[1], c[3], c[5], 0};
  std::copy(cam, cam + 4, u.cam_pos);
  std::copy(lo, lo + 4, u.box_min);
  std::copy(hi, hi + 4, u.box_max);
  std::copy(dims, dims + 4, u.dims);
  u.ctl[0] = lowest_code;
  std::copy(clip_min, clip_min + 4, u.clip_min);
  std::copy(clip_max, clip_max + 4, u.clip_max);
  return u;
}

RaymarchUniforms volume3d_uniforms(float lowest_code) {
  return volume3d_camera_uniforms(Volume3dCamera{}, 1.0f, lowest_code);
}

// Non-finite input is skipped for each control separately, so one bad value cannot spoil the
// camera. Yaw may grow without wrapping because it is only used through sine and cosine. Pitch
// stops at 88 degrees: at 90 the view direction would be parallel to the z axis and its cross
// product would have no length to normalise.
void orbit_volume3d_camera(Volume3dCamera& camera, float drag_dx, float drag_dy, float scroll, float zoom) {
  if (std::isfinite(drag_dx)) camera.yaw_deg += drag_dx * -0.4f;
  if (std::isfinite(drag_dy)) camera.pitch_deg = std::clamp(camera.pitch_deg + drag_dy * 0.3f, 2.0f, 88.0f);
  if (std::isfinite(scroll) && scroll != 0)
    camera.distance = std::clamp(camera.distance + scroll * -0.003f, 1.3f, 6.0f);
  // Zoom is a factor: 2 brings a camera at distance 3 to 1.5. Zero and negative factors are
  // ignored, as is 1, which means no change.
  if (std::isfinite(zoom) && zoom > 0 && std::fabs(zoom - 1.0f) > 1.1920929e-7f)
    camera.distance = std::clamp(camera.distance / zoom, 1.3f, 6.0f);
}

// Code 0 keeps its zero bytes and is transparent, and code 1 takes the range-fold colour. Codes 2
// to 255 are spread evenly over the span, code 2 standing for value_min and code 255 for value_min
// plus the whole span. A value without a colour also stays transparent.
Lut256 volume3d_lut(const ColorTable& table, float value_min, float value_max) {
  Lut256 lut{};
  lut[4] = table.range_fold_color[0];
  lut[5] = table.range_fold_color[1];
  lut[6] = table.range_fold_color[2];
  lut[7] = 179;
  const float span = dezova::sweep_code_span(value_min, value_max);
  for (int c = 2; c < 256; ++c) {
    const float v = static_cast<float>(c - 2) / 253.0f * span + value_min;
    const auto colour = color_table_lookup(table.stops, v);
    if (!colour) continue;
    lut[4 * c] = (*colour)[0];
    lut[4 * c + 1] = (*colour)[1];
    lut[4 * c + 2] = (*colour)[2];
    // Scales the stop's own alpha with truncation: 255 becomes 217 and 128 becomes 108.
    lut[4 * c + 3] = static_cast<std::uint8_t>((*colour)[3] * 217 / 255);
  }
  return lut;
}

// Inverts the code-to-value step of the colour table so that both agree on where a threshold lies.
// With value_min 0 and a span of 100, a threshold of 50 gives 128.5; the fraction is kept. The
// result is never under 2, which leaves codes 0 and 1 below it whatever the threshold.
float volume3d_lowest_code(std::optional<float> threshold, float value_min, float value_max) {
  if (!threshold || !std::isfinite(*threshold)) return 2.0f;
  const float span = dezova::sweep_code_span(value_min, value_max);
  return std::clamp((*threshold - value_min) / span * 253.0f + 2.0f, 2.0f, 255.0f);
}


std::optional<Volume3dBuilt> build_volume3d(dezova::SweepImageRefs images, const ColorTable& table) {
  auto texture = dezova::build_volume_texture(images);
  if (!texture) return std::nullopt;
  Volume3dBuilt out;
  out.value_min = texture->value_min;
  out.value_max = texture->value_max;
  // The table must be built from the texture's own value range, the one returned with it, or
  // colours and thresholds would not line up with the codes.
  out.upload.lut = volume3d_lut(table, texture->value_min, texture->value_max);
  out.upload.n = static_cast<std::uint32_t>(texture->size);
  out.upload.m = static_cast<std::uint32_t>(texture->layers);
  out.upload.codes = std::move(texture->codes);
  return out;
}

}  // namespace gustline
