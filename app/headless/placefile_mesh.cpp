/*
 * Turns placefile shapes into coloured triangles for the map overlay. Each item's points are
 * placed in pixels of the zoom's world, tessellated there so that widths and tolerances are in
 * pixels, then scaled back to world units and appended to the mesh. Triangle lists skip the
 * tessellator, and shapes other than lines, polygons and triangles add nothing.
 */
#include "app/headless/placefile_mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/render/mercator.hpp"
#include "app/tiles/path_tessellator.hpp"
#include "app/tiles/vector_style.hpp"

namespace gustline {
namespace {

namespace ps = dezova::placefile_shape;
using dezova::PlacefilePoint;

// Arcs of caps and joins are flattened to within a tenth of a pixel.
constexpr double kPlacefileMeshArcTolerancePx = 0.1;

struct Colour {
  float c[4];
};

Colour vertex_colour(const dezova::Rgba& rgba, float opacity) {
  return {{srgb_byte_to_linear(rgba[0]), srgb_byte_to_linear(rgba[1]), srgb_byte_to_linear(rgba[2]),
           static_cast<float>(rgba[3]) / 255.0f * opacity}};
}

using Px = PathPoint;

// Points of one item in pixels of the zoom's world (x east, y south), so
// strokes and the tessellator work at the scale they are drawn.
struct Placer {
  double world_px;  // W
  // Set only for anchored items, whose points are then pixel offsets instead of longitude and
  // latitude.
  std::optional<Px> anchor_px;

  std::optional<Px> operator()(const PlacefilePoint& p) const {
    if (!std::isfinite(p.first) || !std::isfinite(p.second)) return std::nullopt;
    // Offsets count y upwards while pixel y grows southwards, hence the minus: anchor (1000, 2000)
    // with offset (10, 5) gives (1010, 1995).
    if (anchor_px) return Px{anchor_px->x + p.first, anchor_px->y - p.second};
    return Px{mercator_x(p.first) * world_px, mercator_y(p.second) * world_px};
  }
};

ColorVertex colour_vertex(const Px& p, double inv, Colour colour) {
  ColorVertex v;
  // Scaled in double and narrowed last; at zoom 8, x = 32768 becomes 0.5.
  v.world[0] = static_cast<float>(p.x * inv);
  v.world[1] = static_cast<float>(p.y * inv);
  for (int i = 0; i < 4; ++i) v.color[i] = colour.c[i];
  return v;
}

// Pixel-space triangles into the mesh, in world units.
void append_path(OverlayGeometry& mesh, const TessellatedPath& path, double world_px, Colour colour) {
  const double inv = 1.0 / world_px;
  // Taken before the vertices are pushed: with 10 already in the mesh, path index 2 becomes 12.
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  for (const Px& p : path.points) mesh.vertices.push_back(colour_vertex(p, inv, colour));
  for (std::uint32_t i : path.indices) mesh.indices.push_back(base + i);
}

}  // namespace

float srgb_byte_to_linear(std::uint8_t v) {
  return srgb_to_linear(v);
}

void build_placefile_mesh(OverlayGeometry& mesh, std::span<const PlacefileOverlayEntry> entries,
                          double zoom) {
  // Zoom 8 gives 256 x 256 = 65536 pixels.
  const double world_px = 256.0 * std::exp2(zoom);
  for (const auto& entry : entries) {
    if (!entry.item) continue;
    const auto& item = *entry.item;
    Placer place{world_px, std::nullopt};
    if (item.anchor) {
      // Every point hangs on the anchor, so a non-finite one drops the whole item, not just a
      // point.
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
      // Lines are at least one pixel wide: 0.4 becomes 1, and the stroker gets 0.5 for each side.
      // The finite test is needed because std::max would pass a NaN width through.
      const double width = std::isfinite(line->width) ? std::max<double>(line->width, 1.0) : 1.0;
      TessellatedPath path;
      tessellate_stroke(placed(line->points), width / 2, kPlacefileMeshArcTolerancePx, path);
      append_path(mesh, path, world_px, vertex_colour(line->color, entry.opacity));
    } else if (const auto* poly = std::get_if<ps::Polygon>(&item.shape)) {
      std::vector<std::vector<Px>> rings;
      for (const auto& ring : poly->rings) rings.push_back(placed(ring));
      TessellatedPath path;
      // A polygon that can't be filled adds nothing, and the remaining entries are still built.
      if (tessellate_fill_even_odd(rings, path))
        append_path(mesh, path, world_px, vertex_colour(poly->color, entry.opacity));
    } else if (const auto* tri = std::get_if<ps::Triangles>(&item.shape)) {
      for (const auto& v : tri->vertices) {
        const auto px = place(v.position);
        if (!px) continue;
        mesh.vertices.push_back(colour_vertex(*px, 1.0 / world_px, vertex_colour(v.color, entry.opacity)));
        // Each vertex gets its own index, counted from the whole mesh, so earlier geometry needs
        // no separate offset.
        mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size() - 1));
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
