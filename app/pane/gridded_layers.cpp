/*
 * Turns a pane's state into what its gridded layers need: field kinds paired with opacities, and
 * the wind layer's parameters. The wind layer works out its opacity first and returns early when
 * nothing would show. The caller keeps the texture key between frames; with a fresh key each frame
 * the wind upload would be rebuilt every time.
 */
#include "app/pane/gridded_layers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/pane/camera.hpp"
#include "app/render/mercator.hpp"
#include "app/render/wind_draw.hpp"

namespace gustline {
namespace {

std::uint32_t saturating_u32(float v) {
  // The negated test sends NaN to 0 as well, since converting NaN to an integer is undefined.
  if (!(v > 0)) return 0;
  // As a float the limit rounds up to 2^32, so whatever gets past this test fits.
  if (v >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

std::vector<std::pair<GridOverlayKind, float>> pane_field_layers(const Pane& pane,
                                                                 const FieldOpacity& opacity) {
  std::vector<std::pair<GridOverlayKind, float>> out;
  out.reserve(pane.fields_on.size());
  for (const GridOverlayKind kind : pane.fields_on) {
    const auto it = opacity.find(kind);
    out.emplace_back(kind, it != opacity.end() ? it->second : 1.0f);
  }
  return out;
}

float pane_wind_opacity(const Pane& pane) {
  // Fades over one zoom level: zoom 12.25 gives 0.75.
  float opacity = static_cast<float>(std::clamp(13.0 - pane.zoom, 0.0, 1.0));
  if (pane.radar_on && pane.product == dezova::Moment::Reflectivity && pane.scan) opacity *= 0.7f;
  opacity *= pane.live ? 1.0f : 0.4f;
  return opacity;
}

std::optional<PaneWind> pane_wind_layer(const Pane& pane, float width, float height,
                                        const WindLayerInputs& in, WindTextureKey& texture_key) {
  const float opacity = pane_wind_opacity(pane);
  if (!(opacity > 0.01f) || !in.overlay_on || !in.gpu_wind || !in.field || !in.field->u) return std::nullopt;
  const dezova::ModelGrid& u = *in.field->u;
  PaneWind out;
  WindParams& p = out.params;
  // North goes into the minimum corner because y grows southward here; the y scale below is
  // negative for the same reason.
  p.bbox_min = {static_cast<float>(mercator_x(u.west)), static_cast<float>(mercator_y(u.north))};
  p.bbox_max = {static_cast<float>(mercator_x(u.east)), static_cast<float>(mercator_y(u.south))};
  p.center = {static_cast<float>(pane.center_x), static_cast<float>(pane.center_y)};
  const double s = world_points(pane.zoom);
  p.scale = {static_cast<float>(2 * s / width), static_cast<float>(-(2 * s) / height)};
  p.width_px = saturating_u32(width);
  p.height_px = saturating_u32(height);
  p.dt = in.dt;
  p.world_per_px = static_cast<float>(1 / s);
  p.opacity = opacity;
  // Compares grid pointers, not contents. A field without V is uploaded with an empty grid in its
  // place.
  if (texture_key != in.field->u) {
    texture_key = in.field->u;
    static const dezova::ModelGrid kNoGrid;
    out.texture = build_wind_grid_upload(u, in.field->v ? *in.field->v : kNoGrid);
  }
  return out;
}

}  // namespace gustline
