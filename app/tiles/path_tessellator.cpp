#include "app/tiles/path_tessellator.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>

namespace gustline {
namespace {

struct TessellationWriter {
  TessellatedPath& out;
  double tolerance;

  std::uint32_t vertex(double x, double y) {
    out.points.push_back({x, y});
    return static_cast<std::uint32_t>(out.points.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    out.indices.insert(out.indices.end(), {a, b, c});
  }
  // A fan around (cx, cy) from angle a0 sweeping `sweep` radians.
  void arc(double cx, double cy, double r, double a0, double sweep) {
    const double ratio = std::min(tolerance / r, 1.0);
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
};

// The GLU tessellator's callbacks, with the fill's state as their data.
struct FillState {
  TessellationWriter* writer;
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

}  // namespace

bool tessellate_fill_even_odd(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  TessellationWriter w{out, 0};
  FillState state{&w, {}, {}, {}, false};
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&on_vertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&on_edge_flag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&on_combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&on_error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  const std::size_t points_before = out.points.size();
  gluTessBeginPolygon(tess, &state);
  for (const auto& ring : rings) {
    if (ring.empty()) continue;
    gluTessBeginContour(tess);
    for (const PathPoint& p : ring) {
      state.coords.push_back({p.x, p.y, 0});
      state.ids.push_back(w.vertex(p.x, p.y));
      gluTessVertex(tess, state.coords.back().data(), &state.ids.back());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (state.failed || state.corners.size() % 3 != 0) {
    out.points.resize(points_before);
    return false;
  }
  out.indices.insert(out.indices.end(), state.corners.begin(), state.corners.end());
  return true;
}

void tessellate_stroke(std::span<const PathPoint> points, double half, double tolerance,
                       TessellatedPath& out) {
  std::vector<PathPoint> pts;
  pts.reserve(points.size());
  for (const PathPoint& p : points)
    if (std::isfinite(p.x) && std::isfinite(p.y) && (pts.empty() || !(pts.back() == p))) pts.push_back(p);
  if (pts.empty() || !(half > 0)) return;
  TessellationWriter w{out, tolerance};
  if (pts.size() == 1) {  // a line of one place: its two round caps make a dot
    w.arc(pts[0].x, pts[0].y, half, 0, 2 * std::numbers::pi);
    return;
  }
  auto dir = [&](std::size_t i) {
    const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
    const double len = std::hypot(dx, dy);
    return PathPoint{dx / len, dy / len};
  };
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const auto [dx, dy] = dir(i);
    const double nx = -dy * half, ny = dx * half;
    const PathPoint& a = pts[i];
    const PathPoint& b = pts[i + 1];
    const auto a0 = w.vertex(a.x + nx, a.y + ny), a1 = w.vertex(a.x - nx, a.y - ny);
    const auto b0 = w.vertex(b.x + nx, b.y + ny), b1 = w.vertex(b.x - nx, b.y - ny);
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
    w.arc(pts[i].x, pts[i].y, half, start, turn);
  }
  // Round caps: half circles beyond both ends.
  const auto [sx, sy] = dir(0);
  w.arc(pts.front().x, pts.front().y, half, std::atan2(sx, -sy), std::numbers::pi);
  const auto [ex, ey] = dir(pts.size() - 2);
  w.arc(pts.back().x, pts.back().y, half, std::atan2(-ex, ey), std::numbers::pi);
}

}  // namespace gustline
