#include "app/headless/placefile_mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/render/mercator.hpp"
#include "app/render/mesh_builder.hpp"

namespace gustline {
namespace {

namespace ps = dezova::placefile_shape;
using dezova::PlacefilePoint;

// Arcs of caps and joins are flattened to within a tenth of a pixel.
constexpr double kArcTolerancePx = 0.1;

MeshColour vertex_colour(const dezova::Rgba& rgba, float opacity) {
  return linear_colour(rgba, opacity);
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

using Px = PixelPoint;

void stroke(MeshWriter& w, std::vector<Px> pts, double half) {
  std::erase_if(pts, [](const Px& p) { return !std::isfinite(p.first) || !std::isfinite(p.second); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.empty()) return;
  if (pts.size() == 1) {  // a line of one place: its two round caps make a dot
    w.arc(pts[0].first, pts[0].second, half, 0, 2 * std::numbers::pi, kArcTolerancePx);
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
    w.arc(pts[i].first, pts[i].second, half, start, turn, kArcTolerancePx);
  }
  // Round caps: half circles beyond both ends.
  const auto [sx, sy] = dir(0);
  w.arc(pts.front().first, pts.front().second, half, std::atan2(sx, -sy), std::numbers::pi, kArcTolerancePx);
  const auto [ex, ey] = dir(pts.size() - 2);
  w.arc(pts.back().first, pts.back().second, half, std::atan2(-ex, ey), std::numbers::pi, kArcTolerancePx);
}

}  // namespace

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
      fill_even_odd(w, rings);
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
