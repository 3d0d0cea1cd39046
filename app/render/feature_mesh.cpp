#include "app/render/feature_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/mercator.hpp"
#include "app/tiles/path_tessellator.hpp"
#include "app/tiles/vector_style.hpp"

namespace gustline {
namespace {

using Ring = std::vector<PathPoint>;

// The ring's places in pixels of the build zoom's world, without repeats and
// without the closing copy of the first place that GeoJSON rings carry.
Ring placed_ring(const dezova::Ring& ring, double world_px) {
  Ring out;
  out.reserve(ring.size());
  for (const auto& [lon, lat] : ring) {
    if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
    const PathPoint p{mercator_x(lon) * world_px, mercator_y(lat) * world_px};
    if (out.empty() || out.back() != p) out.push_back(p);
  }
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

PathPoint unit(PathPoint from, PathPoint to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::hypot(dx, dy);
  return {dx / len, dy / len};
}

struct PathWriter {
  TessellatedPath& path;
  std::uint32_t point(double x, double y) {
    path.points.push_back({x, y});
    return static_cast<std::uint32_t>(path.points.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    path.indices.insert(path.indices.end(), {a, b, c});
  }
};

// The closed outline of one ring: a quad along every side, and at every corner
// the gap on the outer side closed by a mitre, or by a bevel where the mitre
// would reach past the limit.
void outline(const Ring& pts, double half, TessellatedPath& out) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  PathWriter w{out};
  for (std::size_t i = 0; i < n; ++i) {
    const PathPoint& a = pts[i];
    const PathPoint& b = pts[(i + 1) % n];
    const auto d = unit(a, b);
    const double nx = -d.y * half, ny = d.x * half;
    const auto a0 = w.point(a.x + nx, a.y + ny), a1 = w.point(a.x - nx, a.y - ny);
    const auto b0 = w.point(b.x + nx, b.y + ny), b1 = w.point(b.x - nx, b.y - ny);
    w.triangle(a0, a1, b0);
    w.triangle(a1, b1, b0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PathPoint& v = pts[i];
    const auto d1 = unit(pts[(i + n - 1) % n], v);
    const auto d2 = unit(v, pts[(i + 1) % n]);
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (std::abs(cross) < 1e-12 && dot > 0) continue;  // straight on: the quads already meet
    // The outer side of the corner, and the two offset corners there.
    const double side = cross > 0 ? -1.0 : 1.0;
    const PathPoint n1{-d1.y * side, d1.x * side}, n2{-d2.y * side, d2.x * side};
    const auto centre = w.point(v.x, v.y);
    const auto p1 = w.point(v.x + n1.x * half, v.y + n1.y * half);
    const auto p2 = w.point(v.x + n2.x * half, v.y + n2.y * half);
    // The mitre's tip lies along the bisector of the two normals, at half
    // width over the cosine of half the turn.
    const double bx = n1.x + n2.x, by = n1.y + n2.y;
    const double blen = std::hypot(bx, by);
    const double cos_half_turn = blen / 2;
    if (cos_half_turn > 1e-9 && 1.0 / cos_half_turn <= kFeatureMiterLimit) {
      const double reach = half / cos_half_turn;
      const auto tip = w.point(v.x + bx / blen * reach, v.y + by / blen * reach);
      w.triangle(centre, p1, tip);
      w.triangle(centre, tip, p2);
    } else {
      w.triangle(centre, p1, p2);
    }
  }
}

// Pixel-space triangles into the mesh, in world units, in one colour.
void append(OverlayGeometry& mesh, const TessellatedPath& path, double world_px, const dezova::Rgba& rgba) {
  const float colour[4] = {srgb_to_linear(rgba[0]), srgb_to_linear(rgba[1]), srgb_to_linear(rgba[2]),
                           static_cast<float>(rgba[3]) / 255.0f};
  const double inv = 1.0 / world_px;
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (const PathPoint& p : path.points) {
    ColorVertex v;
    v.world[0] = static_cast<float>(p.x * inv);
    v.world[1] = static_cast<float>(p.y * inv);
    std::copy(std::begin(colour), std::end(colour), v.color);
    mesh.vertices.push_back(v);
  }
  for (std::uint32_t i : path.indices) mesh.indices.push_back(base + i);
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
    TessellatedPath fill;
    if (tessellate_fill_even_odd(rings, fill)) append(mesh, fill, world_px, feature.fill);
    TessellatedPath line;
    for (const auto& ring : rings) outline(ring, half, line);
    append(mesh, line, world_px, feature.stroke);
  }
  return mesh;
}

}  // namespace gustline
