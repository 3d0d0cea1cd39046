#include "app/headless/placefile_mesh.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>
#include <optional>

#include "app/render/mercator.hpp"

namespace gustline {
namespace {

namespace ps = dezova::placefile_shape;
using dezova::PlacefilePoint;

// Arcs of caps and joins are flattened to within a tenth of a pixel.
constexpr double kArcTolerancePx = 0.1;

struct Colour {
  float c[4];
};

Colour vertex_colour(const dezova::Rgba& rgba, float opacity) {
  return {{srgb_byte_to_linear(rgba[0]), srgb_byte_to_linear(rgba[1]), srgb_byte_to_linear(rgba[2]),
           static_cast<float>(rgba[3]) / 255.0f * opacity}};
}

// Points of one item in pixels of the zoom's world (x east, y south), so
// strokes and the tessellator work at the scale they are drawn.
struct Placer {
  double world_px;  // W
  std::optional<std::pair<double, double>> anchor_px;

  std::optional<std::pair<double, double>> operator()(const PlacefilePoint& p) const {
    if (!std::isfinite(p.first) || !std::isfinite(p.second)) return std::nullopt;
    if (anchor_px) return std::pair{anchor_px->first + p.first, anchor_px->second - p.second};
    return std::pair{mercator_x(p.first) * world_px, mercator_y(p.second) * world_px};
  }
};

class MeshWriter {
 public:
  MeshWriter(OverlayGeometry& mesh, double world_px, Colour colour)
      : mesh_(mesh), inv_(1.0 / world_px), colour_(colour) {}

  std::uint32_t vertex(double x_px, double y_px) {
    ColorVertex v;
    v.world[0] = static_cast<float>(x_px * inv_);
    v.world[1] = static_cast<float>(y_px * inv_);
    for (int i = 0; i < 4; ++i) v.color[i] = colour_.c[i];
    mesh_.vertices.push_back(v);
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // A fan around (cx, cy) from angle a0 sweeping `sweep` radians.
  void arc(double cx, double cy, double r, double a0, double sweep) {
    const double ratio = std::min(kArcTolerancePx / r, 1.0);
    const double step = 2.0 * std::acos(1.0 - ratio);
    const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step)));
    const std::uint32_t centre = vertex(cx, cy);
    std::uint32_t prev = vertex(cx + r * std::cos(a0), cy + r * std::sin(a0));
    for (int i = 1; i <= n; ++i) {
      const double a = a0 + sweep * i / n;
      const std::uint32_t next = vertex(cx + r * std::cos(a), cy + r * std::sin(a));
      triangle(centre, prev, next);
      prev = next;
    }
  }
  OverlayGeometry& mesh() { return mesh_; }

 private:
  OverlayGeometry& mesh_;
  double inv_;
  Colour colour_;
};

using Px = std::pair<double, double>;

void stroke(MeshWriter& w, std::vector<Px> pts, double half) {
  std::erase_if(pts, [](const Px& p) { return !std::isfinite(p.first) || !std::isfinite(p.second); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.empty()) return;
  if (pts.size() == 1) {  // a line of one place: its two round caps make a dot
    w.arc(pts[0].first, pts[0].second, half, 0, 2 * std::numbers::pi);
    return;
  }
  auto dir = [&](std::size_t i) {
    const double dx = pts[i + 1].first - pts[i].first, dy = pts[i + 1].second - pts[i].second;
    const double len = std::hypot(dx, dy);
    return Px{dx / len, dy / len};
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto [dx, dy] = dir(i);
    const double nx = -dy * half, ny = dx * half;
    const auto& a = pts[i];
    const auto& b = pts[i + 1];
    const auto a0 = w.vertex(a.first + nx, a.second + ny), a1 = w.vertex(a.first - nx, a.second - ny);
    const auto b0 = w.vertex(b.first + nx, b.second + ny), b1 = w.vertex(b.first - nx, b.second - ny);
    w.triangle(a0, a1, b0);
    w.triangle(a1, b1, b0);
  }
  // Round joins on the outer side of each bend.
  for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
    const auto [d1x, d1y] = dir(i - 1);
    const auto [d2x, d2y] = dir(i);
    const double cross = d1x * d2y - d1y * d2x;
    const double dot = d1x * d2x + d1y * d2y;
    if (std::abs(cross) < 1e-12 && dot > 0) continue;
    const double turn = std::atan2(cross, dot);
    // The outer side's normal: right of the path for a left turn and back.
    const double side = cross > 0 ? -1.0 : 1.0;
    const double start = std::atan2(d1x * side, -d1y * side);
    w.arc(pts[i].first, pts[i].second, half, start, turn);
  }
  // Round caps: half circles beyond both ends.
  const auto [sx, sy] = dir(0);
  w.arc(pts.front().first, pts.front().second, half, std::atan2(sx, -sy), std::numbers::pi);
  const auto [ex, ey] = dir(pts.size() - 2);
  w.arc(pts.back().first, pts.back().second, half, std::atan2(-ex, ey), std::numbers::pi);
}

// The GLU tessellator's callbacks, with the polygon's writer as their data.
struct FillState {
  MeshWriter* writer;
  std::deque<std::array<double, 3>> coords;  // stable addresses for gluTessVertex
  std::deque<std::uint32_t> ids;
  std::vector<std::uint32_t> corners;
  bool failed = false;
};

void GLAPIENTRY on_vertex(void* data, void* state) {
  static_cast<FillState*>(state)->corners.push_back(*static_cast<std::uint32_t*>(data));
}
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}  // asking for it keeps the output to plain triangles
void GLAPIENTRY on_combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* state) {
  auto* s = static_cast<FillState*>(state);
  s->ids.push_back(s->writer->vertex(coords[0], coords[1]));
  *out = &s->ids.back();
}
void GLAPIENTRY on_error(GLenum, void* state) {
  static_cast<FillState*>(state)->failed = true;
}

void fill(MeshWriter& w, const std::vector<std::vector<Px>>& rings) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  FillState state{&w, {}, {}, {}, false};
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&on_vertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&on_edge_flag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&on_combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&on_error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  const std::size_t vertices_before = w.mesh().vertices.size();
  gluTessBeginPolygon(tess, &state);
  for (const auto& ring : rings) {
    if (ring.empty()) continue;
    gluTessBeginContour(tess);
    for (const auto& [x, y] : ring) {
      state.coords.push_back({x, y, 0});
      state.ids.push_back(w.vertex(x, y));
      gluTessVertex(tess, state.coords.back().data(), &state.ids.back());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (state.failed || state.corners.size() % 3 != 0) {
    w.mesh().vertices.resize(vertices_before);
    return;
  }
  w.mesh().indices.insert(w.mesh().indices.end(), state.corners.begin(), state.corners.end());
}

}  // namespace

float srgb_byte_to_linear(std::uint8_t v) {
  const double c = v / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

void build_placefile_mesh(OverlayGeometry& mesh, std::span<const PlacefileOverlayEntry> entries,
                          double zoom) {
  const double world_px = 256.0 * std::exp2(zoom);
  for (const auto& entry : entries) {
    if (!entry.item) continue;
    const auto& item = *entry.item;
    Placer place{world_px, std::nullopt};
    if (item.anchor) {
      if (!std::isfinite(item.anchor->first) || !std::isfinite(item.anchor->second)) continue;
      place.anchor_px =
          Px{mercator_x(item.anchor->first) * world_px, mercator_y(item.anchor->second) * world_px};
    }
    auto placed = [&](const std::vector<PlacefilePoint>& points) {
      std::vector<Px> out;
      for (const auto& p : points)
        if (auto px = place(p)) out.push_back(*px);
      return out;
    };
    if (const auto* line = std::get_if<ps::Line>(&item.shape)) {
      MeshWriter w(mesh, world_px, vertex_colour(line->color, entry.opacity));
      const double width = std::isfinite(line->width) ? std::max<double>(line->width, 1.0) : 1.0;
      stroke(w, placed(line->points), width / 2);
    } else if (const auto* poly = std::get_if<ps::Polygon>(&item.shape)) {
      MeshWriter w(mesh, world_px, vertex_colour(poly->color, entry.opacity));
      std::vector<std::vector<Px>> rings;
      for (const auto& ring : poly->rings) rings.push_back(placed(ring));
      fill(w, rings);
    } else if (const auto* tri = std::get_if<ps::Triangles>(&item.shape)) {
      for (const auto& v : tri->vertices) {
        const auto px = place(v.position);
        if (!px) continue;
        MeshWriter w(mesh, world_px, vertex_colour(v.color, entry.opacity));
        mesh.indices.push_back(w.vertex(px->first, px->second));
      }
    }
  }
}

OverlayGeometry build_placefile_overlay(std::span<const PlacefileOverlayEntry> entries, double zoom) {
  OverlayGeometry mesh;
  build_placefile_mesh(mesh, entries, zoom);
  return mesh;
}

}  // namespace gustline
