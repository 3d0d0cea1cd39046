/*
 * Turns each shape of an overlay list into calls on the toolkit's draw list. `paint_shapes`
 * settles the text scale and visits the shapes one by one with `ShapePainter`, whose overloads
 * cover the kinds of shape. Colours go through `straight_colour` on the way, apart from an
 * image's, which is drawn untinted. Nothing is kept between calls: the draw list and the text
 * scale are the painter's only state.
 */
#include "app/ui/map_pane/shape_paint.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ui/ui_glyphs.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {

// Divides each channel by alpha, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) / 128
// = 128. Alpha 0 must return early, as it would divide by zero; at 255 there is nothing to undo.
std::array<std::uint8_t, 4> straight_colour(ShapeColour c) {
  if (c.a == 0 || c.a == 255) return {c.r, c.g, c.b, c.a};
  const auto back = [a = unsigned{c.a}](std::uint8_t v) {
    // A channel larger than its alpha would overflow the byte, so it is capped: 200 at alpha 100
    // works out at 510 and becomes 255.
    return static_cast<std::uint8_t>(std::min(255u, (unsigned{v} * 255 + a / 2) / a));
  };
  return {back(c.r), back(c.g), back(c.b), c.a};
}

namespace {

// Vertices one reservation of the painter can address with 16-bit indices.
constexpr std::size_t kShapePaintMaxVertices = 65536;

ImU32 shape_paint_colour(ShapeColour c) {
  const auto s = straight_colour(c);
  return IM_COL32(s[0], s[1], s[2], s[3]);
}

// `std::visit` needs an overload for every alternative of `Shape`, so a new kind of shape does not
// compile until it is handled here.
struct ShapePainter {
  ImDrawList& draw;
  float text_scale = 1.0f;

  void operator()(const RectShape& r) const {
    const ImU32 col = shape_paint_colour(r.colour);
    if (r.thickness <= 0) {
      draw.AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, col, r.rounding);
      return;
    }
    // The stroke lies inside the edge.
    const float h = r.thickness / 2;
    // The toolkit centres a stroke on its path, so each side moves in by half the thickness: a
    // stroke of 4 moves them by 2.
    draw.AddRect({r.min_x + h, r.min_y + h}, {r.max_x - h, r.max_y - h}, col, r.rounding, 0, r.thickness);
  }
  void operator()(const CircleShape& c) const {
    if (c.thickness <= 0)
      draw.AddCircleFilled({c.x, c.y}, c.radius, shape_paint_colour(c.colour), 0);
    else
      draw.AddCircle({c.x, c.y}, c.radius, shape_paint_colour(c.colour), 0, c.thickness);
  }
  void operator()(const PolylineShape& p) const {
    ImVector<ImVec2> points;
    // Coordinates lie flat as x, y pairs. An odd one at the end is dropped, so five values give
    // two points, and fewer than two points draw nothing.
    for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) points.push_back({p.points[i], p.points[i + 1]});
    if (points.Size < 2) return;
    draw.AddPolyline(points.Data, points.Size, shape_paint_colour(p.colour),
                     p.closed ? ImDrawFlags_Closed : 0, p.thickness);
  }
  void operator()(const TextShape& t) const {
    // A name's pictographs reach the toolkit as their slots or stand-ins.
    std::optional<std::string> shown;
    if (!drawable_as_is(t.text)) shown = drawable_text(t.text);
    // `begin` and `end` point into this string, so `shown` has to live until the text is drawn.
    const std::string& text = shown ? *shown : t.text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    ImFont* font = ImGui::GetFont();
    // Only the letter size is scaled; the anchor stays in layout pixels. The text is measured at
    // the scaled size, so a centred or right-hand anchor still holds when zoomed.
    const float points = t.size * text_scale;
    const ImVec2 size = font->CalcTextSizeA(points, FLT_MAX, 0, begin, end);
    const auto [ax, ay] = text_top_left(t.anchor, t.x, t.y, size.x, size.y);
    const ImVec2 at{ax, ay};
    draw.AddText(font, points, at, shape_paint_colour(t.colour), begin, end);
    // Recorded as the toolkit's own texts are, so what the map says is read
    // where its pixels cannot tell.
    note_text_at(t.text, at, {at.x + size.x, at.y + size.y});
  }
  void operator()(const ImageShape& i) const {
    draw.AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(i.texture)),
                         {i.min_x, i.min_y}, {i.max_x, i.max_y}, {0, 0}, {1, 1}, IM_COL32_WHITE, i.rounding);
  }
  void operator()(const ShapeMesh& m) const {
    if (m.indices.empty()) return;
    const bool textured = m.texture != 0;
    if (textured) draw.PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m.texture)));
    // Untextured meshes sample the font atlas's white pixel, which leaves the vertex colours as
    // they are.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const auto uv_of = [&](const ShapeVertex& v) { return textured ? ImVec2{v.u, v.v} : white; };
    if (m.vertices.size() < kShapePaintMaxVertices) {
      draw.PrimReserve(static_cast<int>(m.indices.size()), static_cast<int>(m.vertices.size()));
      // The base is read after the reservation, which may restart the vertex numbering, and before
      // the writes, which advance the counter. The mesh's own indices count from 0 and are shifted
      // by it.
      const auto base = static_cast<ImDrawIdx>(draw._VtxCurrentIdx);
      for (const ShapeVertex& v : m.vertices) draw.PrimWriteVtx({v.x, v.y}, uv_of(v), shape_paint_colour(v.colour));
      for (const std::uint32_t i : m.indices) draw.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    } else {
      // The toolkit's indices are 16 bits: a mesh this large goes a triangle
      // at a time, each reservation small enough to be addressed.
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        // A triangle naming a vertex outside the mesh is skipped before anything is reserved,
        // since reserved space must be filled completely.
        if (m.indices[t] >= m.vertices.size() || m.indices[t + 1] >= m.vertices.size() ||
            m.indices[t + 2] >= m.vertices.size())
          continue;
        draw.PrimReserve(3, 3);
        const auto base = static_cast<ImDrawIdx>(draw._VtxCurrentIdx);
        for (int k = 0; k < 3; ++k) {
          const ShapeVertex& v = m.vertices[m.indices[t + static_cast<std::size_t>(k)]];
          draw.PrimWriteVtx({v.x, v.y}, uv_of(v), shape_paint_colour(v.colour));
        }
        // The three corners were just copied in order, so the indices are simply base, base + 1
        // and base + 2; shared vertices are repeated.
        for (int k = 0; k < 3; ++k) draw.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
      }
    }
    if (textured) draw.PopTextureID();
  }
};

}  // namespace

void paint_shapes(ImDrawList& draw, const ShapeList& shapes, float text_scale) {
  // A scale that is zero, negative or not finite falls back to 1.
  const ShapePainter painter{draw, std::isfinite(text_scale) && text_scale > 0 ? text_scale : 1.0f};
  // List order is painting order: later shapes cover earlier ones.
  for (const Shape& shape : shapes) std::visit(painter, shape);
}

}  // namespace gustline
