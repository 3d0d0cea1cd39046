#include "app/render/feature_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/mercator.hpp"
#include "app/render/mesh_builder.hpp"

namespace gustline {
namespace {

using Ring = std::vector<PixelPoint>;

// The ring's places in pixels, without repeats and without the closing copy of
// the first place that GeoJSON rings carry.
Ring placed_ring(const dezova::Ring& ring, double world_px) {
  Ring out;
  out.reserve(ring.size());
  for (const auto& [lon, lat] : ring) {
    if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
    const PixelPoint p{mercator_x(lon) * world_px, mercator_y(lat) * world_px};
    if (out.empty() || out.back() != p) out.push_back(p);
  }
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

PixelPoint unit(PixelPoint from, PixelPoint to) {
  const double dx = to.first - from.first, dy = to.second - from.second;
  const double len = std::hypot(dx, dy);
  return {dx / len, dy / len};
}

// The closed outline of one ring: a quad along every side, and at every corner
// the gap on the outer side closed by a mitre, or by a bevel where the mitre
// would reach past the limit.
void outline(MeshWriter& w, const Ring& pts, double half) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  for (std::size_t i = 0; i < n; ++i) {
    const PixelPoint& a = pts[i];
    const PixelPoint& b = pts[(i + 1) % n];
    const auto [dx, dy] = unit(a, b);
    const double nx = -dy * half, ny = dx * half;
    const auto a0 = w.vertex(a.first + nx, a.second + ny), a1 = w.vertex(a.first - nx, a.second - ny);
    const auto b0 = w.vertex(b.first + nx, b.second + ny), b1 = w.vertex(b.first - nx, b.second - ny);
    w.triangle(a0, a1, b0);
    w.triangle(a1, b1, b0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PixelPoint& v = pts[i];
    const auto d1 = unit(pts[(i + n - 1) % n], v);
    const auto d2 = unit(v, pts[(i + 1) % n]);
    const double cross = d1.first * d2.second - d1.second * d2.first;
    const double dot = d1.first * d2.first + d1.second * d2.second;
    if (std::abs(cross) < 1e-12 && dot > 0) continue;  // straight on: the quads already meet
    // The outer side of the corner, and the two offset corners there.
    const double side = cross > 0 ? -1.0 : 1.0;
    const PixelPoint n1{-d1.second * side, d1.first * side}, n2{-d2.second * side, d2.first * side};
    const auto centre = w.vertex(v.first, v.second);
    const auto p1 = w.vertex(v.first + n1.first * half, v.second + n1.second * half);
    const auto p2 = w.vertex(v.first + n2.first * half, v.second + n2.second * half);
    // The mitre's tip lies along the bisector of the two normals, at half
    // width over the cosine of half the turn.
    const double bx = n1.first + n2.first, by = n1.second + n2.second;
    const double blen = std::hypot(bx, by);
    const double cos_half_turn = blen / 2;
    if (cos_half_turn > 1e-9 && 1.0 / cos_half_turn <= kFeatureMiterLimit) {
      const double reach = half / cos_half_turn;
      const auto tip = w.vertex(v.first + bx / blen * reach, v.second + by / blen * reach);
      w.triangle(centre, p1, tip);
      w.triangle(centre, tip, p2);
    } else {
      w.triangle(centre, p1, p2);
    }
  }
}

}  // namespace

OverlayGeometry tessellate_polygon_features(const std::vector<dezova::GeoFeature>& features, double zoom) {
  OverlayGeometry mesh;
  const double world_px = 256.0 * std::exp2(zoom);
  const double half = kFeatureOutlinePx / 2;
  for (const auto& feature : features) {
    std::vector<Ring> rings;
    rings.reserve(feature.rings.size());
    for (const auto& ring : feature.rings) rings.push_back(placed_ring(ring, world_px));
    std::erase_if(rings, [](const Ring& r) { return r.empty(); });
    if (rings.empty()) continue;
    MeshWriter fill_writer(mesh, world_px, linear_colour(feature.fill));
    fill_even_odd(fill_writer, rings);
    MeshWriter line_writer(mesh, world_px, linear_colour(feature.stroke));
    for (const auto& ring : rings) outline(line_writer, ring, half);
  }
  return mesh;
}

}  // namespace gustline
