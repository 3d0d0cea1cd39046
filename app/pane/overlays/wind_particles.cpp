/*
 * Moves a pane's wind particles on by one time step and turns their trails into coloured quads in
 * screen points. wind_particle_shapes leaves early when nothing would show; otherwise it steps the
 * view's set in the caller's map and passes it to wind_trail_meshes with the opacity from
 * wind_layer_opacity. That map is the only state kept between calls.
 */
#include "app/pane/overlays/wind_particles.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/field_ramps.hpp"

namespace gustline {

float wind_layer_opacity(double zoom, bool over_reflectivity, bool newest_frame) {
  // Falls in a straight line over the last zoom level: at zoom 12.25 it is 0.75, and over
  // reflectivity on an older frame 0.75 x 0.7 x 0.4 = 0.21.
  float o = static_cast<float>(std::min(1.0, std::max(0.0, 13.0 - zoom)));
  if (over_reflectivity) o *= 0.7f;
  o *= newest_frame ? 1.0f : 0.4f;
  return o;
}

ShapeList wind_trail_meshes(const WindParticleSet& set, const Pane& pane, const PaneRect& rect, float opacity) {
  ShapeList pieces;
  const Lut256& lut = speed_ramp_lut();
  const double world = world_points(pane.zoom);
  const float cx = rect.min_x + rect.width() / 2, cy = rect.min_y + rect.height() / 2;
  ShapeMesh mesh;
  const auto flush = [&] {
    if (!mesh.vertices.empty()) pieces.push_back(std::move(mesh));
    mesh = ShapeMesh{};
  };
  for (const WindRibbon& r : wind_ribbons(set)) {
    const std::size_t i0 = static_cast<std::size_t>(r.color_index) * 4;
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
      const float ax = cx + static_cast<float>((r.points[i][0] - pane.center_x) * world);
      const float ay = cy + static_cast<float>((r.points[i][1] - pane.center_y) * world);
      const float bx = cx + static_cast<float>((r.points[i + 1][0] - pane.center_x) * world);
      const float by = cy + static_cast<float>((r.points[i + 1][1] - pane.center_y) * world);
      const float len = std::hypot(bx - ax, by - ay);
      // The negated test drops NaN lengths as well as tiny ones, so the division by `len` below
      // stays finite.
      if (!(len >= 0.01f)) continue;
      // Segment 0 gets the full opacity and width 2; one starting at point 11 (t = 1) gets 15% of
      // that opacity and width 0.7.
      const float t = static_cast<float>(i) / 11.0f;
      const int alpha = static_cast<int>(std::clamp(255.0f * (1.0f - 0.85f * t) * opacity, 0.0f, 255.0f));
      if (alpha == 0) continue;
      const ShapeColour c = premultiplied(lut[i0], lut[i0 + 1], lut[i0 + 2], static_cast<std::uint8_t>(alpha));
      const float half = 0.5f * (2.0f - 1.3f * t);
      const float nx = (by - ay) / len * half, ny = -(bx - ax) / len * half;
      // A quad is never split: its indices count from its own piece's first vertex, and 65532 is 4
      // x 16383, so the highest index is 65531.
      if (mesh.vertices.size() + 4 > kWindMeshPieceVertices) flush();
      const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
      mesh.vertices.push_back({ax - nx, ay - ny, 0, 0, c});
      mesh.vertices.push_back({ax + nx, ay + ny, 0, 0, c});
      mesh.vertices.push_back({bx + nx, by + ny, 0, 0, c});
      mesh.vertices.push_back({bx - nx, by - ny, 0, 0, c});
      mesh.indices.insert(mesh.indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
    }
  }
  flush();
  return pieces;
}

ShapeList wind_particle_shapes(const WindParticleInput& in, std::map<std::int32_t, WindParticleSet>& sets) {
  if (!in.pane || !in.wind_on || in.gpu_wind || !in.u) return {};
  const float opacity = wind_layer_opacity(in.pane->zoom, in.over_reflectivity, in.newest_frame);
  // Returning here also leaves the particles unstepped while the layer is too faint to see.
  if (!(opacity > 0.01f)) return {};
  const WindView2d view{in.pane->center_x, in.pane->center_y, in.pane->zoom, in.rect.width(), in.rect.height()};
  const dezova::ModelGrid* u = in.u;
  const dezova::ModelGrid* v = in.v;
  const WindSampler sample = [u, v](double x, double y) -> std::optional<std::array<float, 2>> {
    if (!v) return std::nullopt;
    const double lon = 360.0 * x - 180.0;
    // Inverse Web Mercator: y = 0.5 gives latitude 0, y = 0 about 85.05 north.
    const double lat = std::atan(std::sinh(M_PI * (1.0 - 2.0 * y))) * 180.0 / M_PI;
    const auto su = dezova::sample_mrms_grid_at(*u, lon, lat);
    if (!su) return std::nullopt;
    const auto sv = dezova::sample_mrms_grid_at(*v, lon, lat);
    if (!sv) return std::nullopt;
    return std::array<float, 2>{*su, *sv};
  };
  step_wind_particles(sets, in.view_id, view, in.dt, sample);
  return wind_trail_meshes(sets.at(in.view_id), *in.pane, in.rect, opacity);
}

}  // namespace gustline
