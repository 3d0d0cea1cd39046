/*
 * Turns shapes given in pixels of one zoom's world into coloured triangles of an overlay mesh.
 * Arcs and fills both place their points through MeshWriter::vertex and build triangles from the
 * indices it returns. An arc lays out its own fan, while fill_even_odd feeds its rings to the GLU
 * tessellator, whose callbacks gather corner indices in a FillState; these join the mesh only once
 * the whole shape has succeeded.
 */
#include "app/render/mesh_builder.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace gustline {

// The sRGB curve is linear near black: byte 10 (0.0392) is divided by 12.92 to give about 0.003,
// and from byte 11 (0.0431) on the power branch applies.
float srgb_byte_to_linear(std::uint8_t v) {
  const double c = v / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

MeshColour linear_colour(const std::array<std::uint8_t, 4>& rgba, float opacity) {
  return {{srgb_byte_to_linear(rgba[0]), srgb_byte_to_linear(rgba[1]), srgb_byte_to_linear(rgba[2]),
           static_cast<float>(rgba[3]) / 255.0f * opacity}};
}

std::uint32_t MeshWriter::vertex(double x_px, double y_px) {
  ColorVertex v;
  v.world[0] = static_cast<float>(x_px * inv_);
  v.world[1] = static_cast<float>(y_px * inv_);
  for (int i = 0; i < 4; ++i) v.color[i] = colour_.c[i];
  mesh_.vertices.push_back(v);
  return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshWriter::arc(double cx, double cy, double r, double a0, double sweep, double tolerance_px) {
  // A chord spanning angle s lies r * (1 - cos(s / 2)) inside the circle, which is solved here for
  // s. With r 8 and a tolerance of 0.25 the step is about 0.501 radians, so a full circle takes 13
  // triangles. The cap at 1 keeps acos in its domain when the radius is smaller than the
  // tolerance.
  const double ratio = std::min(tolerance_px / r, 1.0);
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

namespace {

// The GLU tessellator's callbacks, with the shape's writer as their data.
struct FillState {
  MeshWriter* writer;
  std::deque<std::array<double, 3>> coords;  // stable addresses for gluTessVertex
  // GLU holds pointers to these until the polygon ends, and on_combine adds more meanwhile, so
  // growth must not move the earlier ones.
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
  // GLU asks for a new vertex where edges cross or points merge. Its blend weights can be ignored
  // because the writer gives every vertex the same colour.
  s->ids.push_back(s->writer->vertex(coords[0], coords[1]));
  *out = &s->ids.back();
}
void GLAPIENTRY on_error(GLenum, void* state) {
  static_cast<FillState*>(state)->failed = true;
}

}  // namespace

void fill_even_odd(MeshWriter& w, const std::vector<std::vector<PixelPoint>>& rings) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  FillState state{&w, {}, {}, {}, false};
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&on_vertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&on_edge_flag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&on_combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&on_error));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  // Vertices enter the mesh while the rings are being fed, so this count is what a failed shape is
  // rolled back to; no index refers to them until the final insert.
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

}  // namespace gustline
