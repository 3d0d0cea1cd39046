/*
 * Turns weather fronts, pressure centres and contour lines into screen shapes. Each front is
 * projected, dropped if it misses the pane, and drawn either as dashes or as a line with evenly
 * spaced symbols; pressure centres follow. Contours become paths, labelled on their longest
 * segment, and their caption is built separately. The two picture functions rebuild a camera from
 * a stored view and call the same builders, so they need no live pane. Symbol and dash positions
 * are counted from the geometry rather than from the pane's edge, so clipping does not shift them.
 */
#include "app/pane/overlays/fronts_contours.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace gustline {
namespace {

struct FrontStyle {
  ShapeColour colour;
  float width;
};

FrontStyle front_style(dezova::FrontKind kind) {
  switch (kind) {
    case dezova::FrontKind::Cold:
      return {{60, 120, 240, 255}, 2.0f};
    case dezova::FrontKind::Warm:
      return {{225, 70, 70, 255}, 2.0f};
    case dezova::FrontKind::Stationary:
      return {{180, 60, 160, 255}, 2.0f};
    case dezova::FrontKind::Occluded:
      return {{160, 80, 210, 255}, 2.0f};
    case dezova::FrontKind::Trough:
      break;
  }
  return {{200, 160, 60, 255}, 1.6f};
}

// Latitude is held within the limits of the square Web Mercator map, so a point at the pole is
// placed at 85.05 degrees rather than running off towards infinity.
ScreenPoint front_project(const Pane& pane, const PaneRect& rect, double lon, double lat) {
  return project_to_screen(pane, rect, lon, std::clamp(lat, -85.05112878, 85.05112878));
}

// (dx, dy) is the unit direction along the front and (nx, ny) the unit normal, so the base lies on
// the line, 8.4 pixels long, with the tip 7.8 pixels to the side. Indices start from the current
// vertex count because all symbols of a front share one mesh.
void front_triangle(ShapeMesh& mesh, ScreenPoint c, float dx, float dy, float nx, float ny, ShapeColour colour) {
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({c.x - 4.2f * dx, c.y - 4.2f * dy, 0, 0, colour});
  mesh.vertices.push_back({c.x + 4.2f * dx, c.y + 4.2f * dy, 0, 0, colour});
  mesh.vertices.push_back({c.x + 7.8f * nx, c.y + 7.8f * ny, 0, 0, colour});
  mesh.indices.insert(mesh.indices.end(), {n, n + 1, n + 2});
}

void front_half_disc(ShapeMesh& mesh, ScreenPoint c, float dx, float dy, float nx, float ny, ShapeColour colour) {
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back({c.x, c.y, 0, 0, colour});
  // Eight rim points sweep from one side of the centre, over the normal, to the other; seven
  // triangles fan out from the centre vertex n, the last using n + 7 and n + 8.
  for (int k = 0; k <= 7; ++k) {
    const float t = static_cast<float>(k) * static_cast<float>(M_PI) / 7.0f;
    mesh.vertices.push_back(
        {c.x + 5.7f * (std::cos(t) * dx + std::sin(t) * nx), c.y + 5.7f * (std::cos(t) * dy + std::sin(t) * ny), 0, 0,
         colour});
  }
  for (std::uint32_t k = 0; k < 7; ++k) mesh.indices.insert(mesh.indices.end(), {n, n + 1 + k, n + 2 + k});
}

// The stretch of a segment (distances from a) within the pane grown by the
// symbols' size, none when it misses it (Liang-Barsky).
std::optional<std::pair<float, float>> front_visible_stretch(const PaneRect& rect, ScreenPoint a, ScreenPoint b,
                                                             float len) {
  // Must exceed the farthest reach of a symbol from the line, 7.8 pixels, or symbols would vanish
  // while still partly in view.
  constexpr float grow = 12;
  float t0 = 0, t1 = 1;
  const float dx = b.x - a.x, dy = b.y - a.y;
  // One entry for each edge, left, right, top and bottom: q is how far a lies inside that edge, p
  // how fast the segment moves towards it. A negative p means the segment is coming in, so it
  // raises t0; a positive one lowers t1.
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.x - (rect.min_x - grow), (rect.max_x + grow) - a.x, a.y - (rect.min_y - grow),
                      (rect.max_y + grow) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const float t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (!(t0 <= t1)) return std::nullopt;
  // For a level 500-pixel segment from x = -112, crossing a pane that spans x from 0 to 200, t
  // runs from 0.2 to 0.648, giving 100 to 324.
  return std::pair<float, float>{t0 * len, t1 * len};
}

// Moves the marker past the symbols that would stand before `until` without
// placing them, keeping the alternation.
void front_skip_symbols(float& next, bool& odd, float until) {
  if (!(next < until)) return;
  // From next = 17 to until = 100, 83 / 34 rounds up to 3: the symbols at 17, 51 and 85 are
  // passed, next becomes 119 and the odd count flips the alternation. A symbol exactly at until is
  // kept.
  const float k = std::ceil((until - next) / 34.0f);
  if (std::fmod(k, 2.0f) == 1.0f) odd = !odd;
  next += k * 34.0f;
}

void dashed_segment(ShapeList& shapes, const PaneRect& rect, ScreenPoint a, ScreenPoint b, ShapeColour colour,
                    float width) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0)) return;
  // Dashes only where the pane can show them; the pattern keeps its phase.
  const auto seen = front_visible_stretch(rect, a, b, len);
  if (!seen) return;
  const float dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
  // Starts on a multiple of 10 from a, at or before the visible part: entering at 37 starts at 30.
  // Each dash is 6 long with a gap of 4, and the last is cut at the segment's end.
  for (float s = std::floor(seen->first / 10.0f) * 10.0f; s < len && s <= seen->second; s += 10.0f) {
    const float e = std::min(s + 6.0f, len);
    shapes.push_back(PolylineShape{{a.x + dx * s, a.y + dy * s, a.x + dx * e, a.y + dy * e}, colour, width});
  }
}

}  // namespace

ShapeList surface_front_shapes(const Pane& pane, const PaneRect& rect, const dezova::SurfaceAnalysis& analysis) {
  ShapeList shapes;
  for (const dezova::SurfaceFront& front : analysis.fronts) {
    if (front.points.size() < 2) continue;
    std::vector<ScreenPoint> pts;
    pts.reserve(front.points.size());
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [lon, lat] : front.points) {
      const ScreenPoint p = front_project(pane, rect, lon, lat);
      pts.push_back(p);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // The 12 pixels match the margin in front_visible_stretch, so a front just outside still shows
    // symbols reaching in.
    if (!(x1 + 12 >= rect.min_x && x0 - 12 <= rect.max_x && y1 + 12 >= rect.min_y && y0 - 12 <= rect.max_y))
      continue;
    const FrontStyle style = front_style(front.kind);
    if (front.kind == dezova::FrontKind::Trough) {
      for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        dashed_segment(shapes, rect, pts[i], pts[i + 1], style.colour, style.width);
      continue;
    }
    PolylineShape line{{}, style.colour, style.width};
    for (const ScreenPoint& p : pts) line.points.insert(line.points.end(), {p.x, p.y});
    shapes.push_back(std::move(line));
    ShapeMesh mesh;
    // Distance from the start of the current segment to the next symbol, carried over from segment
    // to segment so the spacing runs round corners. The first stands half a spacing in.
    float next = 17.0f;
    bool odd = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const ScreenPoint a = pts[i], b = pts[i + 1];
      const float dx0 = b.x - a.x, dy0 = b.y - a.y, len = std::hypot(dx0, dy0);
      if (!(len >= 0.001f)) continue;
      const auto seen = front_visible_stretch(rect, a, b, len);
      if (!seen) {
        // An unseen segment still counts its symbols; otherwise spacing and alternation in view
        // would change as the map pans. With len 100 and next 17, next ends at 119 - 100 = 19.
        front_skip_symbols(next, odd, len);
        next -= len;
        continue;
      }
      front_skip_symbols(next, odd, seen->first);
      // For a segment running right the normal is (0, -1), up on the screen, so the order of the
      // points decides which side the symbols stand on.
      const float dx = dx0 / len, dy = dy0 / len, nx = dy, ny = -dx;
      while (next < len && next <= seen->second) {
        const ScreenPoint c{a.x + dx * next, a.y + dy * next};
        switch (front.kind) {
          case dezova::FrontKind::Cold:
            front_triangle(mesh, c, dx, dy, nx, ny, style.colour);
            break;
          case dezova::FrontKind::Warm:
            front_half_disc(mesh, c, dx, dy, nx, ny, style.colour);
            break;
          case dezova::FrontKind::Stationary:
            if (odd)
              front_half_disc(mesh, c, dx, dy, -nx, -ny, style.colour);
            else
              front_triangle(mesh, c, dx, dy, nx, ny, style.colour);
            break;
          // Occluded fronts land here, troughs having left the loop earlier: both symbols
          // alternate on one side, where stationary fronts put them on opposite sides.
          default:
            if (odd)
              front_half_disc(mesh, c, dx, dy, nx, ny, style.colour);
            else
              front_triangle(mesh, c, dx, dy, nx, ny, style.colour);
            break;
        }
        odd = !odd;
        next += 34.0f;
      }
      // Passes the symbols beyond the visible part, so next is at least len and does not turn
      // negative for the following segment.
      front_skip_symbols(next, odd, len);
      next -= len;
    }
    if (!mesh.vertices.empty()) shapes.push_back(std::move(mesh));
  }
  for (const dezova::PressureCentre& c : analysis.centres) {
    const ScreenPoint p = front_project(pane, rect, c.position.first, c.position.second);
    if (!(p.x >= rect.min_x - 20 && p.x <= rect.max_x + 20 && p.y >= rect.min_y - 20 && p.y <= rect.max_y + 20))
      continue;
    const std::string letter = c.is_high ? "H" : "L";
    const ShapeColour colour = c.is_high ? ShapeColour{80, 140, 245, 255} : ShapeColour{235, 70, 70, 255};
    const ShapeColour halo = premultiplied(0, 0, 0, 210);
    for (const auto& o : std::array<std::array<float, 2>, 4>{{{-1.5f, 0}, {1.5f, 0}, {0, -1.5f}, {0, 1.5f}}})
      shapes.push_back(TextShape{p.x + o[0], p.y + o[1], letter, halo, 20, TextAnchor::Centre});
    shapes.push_back(TextShape{p.x, p.y, letter, colour, 20, TextAnchor::Centre});
    shapes.push_back(
        TextShape{p.x, p.y + 13, fmt::format("{}", c.pressure), {235, 235, 235, 255}, 10, TextAnchor::Centre});
  }
  return shapes;
}

ViewPicture fronts_picture(const FrontsSnapshot& in) {
  ViewPicture out{.view = in.view};
  if (!in.analysis) return out;
  Pane camera;
  camera.center_x = in.view.center_x;
  camera.center_y = in.view.center_y;
  camera.zoom = in.view.zoom;
  out.shapes = surface_front_shapes(camera, in.view.rect, *in.analysis);
  fade_shapes(out.shapes, 0, in.strength);
  return out;
}

ShapeColour contour_colour(dezova::ContourKind kind) {
  using K = dezova::ContourKind;
  static constexpr std::array<std::array<std::uint8_t, 3>, 14> kColours{{{0, 0, 0},
                                                                         {235, 235, 235},
                                                                         {240, 120, 60},
                                                                         {90, 200, 120},
                                                                         {240, 160, 40},
                                                                         {190, 110, 230},
                                                                         {230, 60, 90},
                                                                         {250, 120, 50},
                                                                         {150, 110, 235},
                                                                         {240, 200, 90},
                                                                         {210, 170, 70},
                                                                         {120, 190, 250},
                                                                         {200, 130, 240},
                                                                         {250, 70, 110}}};
  // The table follows the enum's numeric order, and a value past the end takes the last colour.
  // Off is transparent whatever its row holds.
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(kind), kColours.size() - 1);
  if (kind == K::Off) return {0, 0, 0, 0};
  return {kColours[i][0], kColours[i][1], kColours[i][2], 255};
}

ShapeList contour_shapes(const ContourOverlayInput& in) {
  if (!in.pane) return {};
  ShapeList shapes = contour_line_shapes(*in.pane, in.rect, in.kind, in.lines);
  ShapeList caption = contour_caption_shapes(in);
  shapes.insert(shapes.end(), std::make_move_iterator(caption.begin()), std::make_move_iterator(caption.end()));
  return shapes;
}

ViewPicture contour_lines_picture(const ContoursSnapshot& in) {
  ViewPicture out{.view = in.view};
  if (!in.lines) return out;
  Pane camera;
  camera.center_x = in.view.center_x;
  camera.center_y = in.view.center_y;
  camera.zoom = in.view.zoom;
  out.shapes = contour_line_shapes(camera, in.view.rect, in.kind, *in.lines);
  fade_shapes(out.shapes, 0, in.strength);
  return out;
}

ShapeList contour_line_shapes(const Pane& pane, const PaneRect& rect, dezova::ContourKind kind,
                              std::span<const dezova::ContourLine> lines) {
  ShapeList shapes;
  if (kind == dezova::ContourKind::Off || lines.empty()) return shapes;
  // Two opposite corners give the view's bounds; taking min and max frees the test from which
  // corner is north or west.
  const LonLatPoint a = screen_to_lonlat(pane, rect, rect.min_x, rect.min_y);
  const LonLatPoint b = screen_to_lonlat(pane, rect, rect.max_x, rect.max_y);
  const double west = std::min(a.lon, b.lon), east = std::max(a.lon, b.lon);
  const double south = std::min(a.lat, b.lat), north = std::max(a.lat, b.lat);
  const ShapeColour colour = contour_colour(kind);
  for (const dezova::ContourLine& line : lines) {
    if (north < line.min.second || west > line.max.first || east < line.min.first || south > line.max.second)
      continue;
    PolylineShape path{{}, colour, 1.2f};
    for (const auto& [lon, lat] : line.points) {
      const ScreenPoint p = front_project(pane, rect, lon, lat);
      path.points.insert(path.points.end(), {p.x, p.y});
    }
    // An offset into the flat x, y list, hence the steps of 2. Ties go to the later segment, and a
    // line of one point has none.
    std::optional<std::size_t> longest;
    float best = -1;
    for (std::size_t i = 0; i + 3 < path.points.size(); i += 2) {
      const float len = std::hypot(path.points[i + 2] - path.points[i], path.points[i + 3] - path.points[i + 1]);
      if (len >= best) best = len, longest = i;
    }
    // The label needs the coordinates after path has been moved into the list.
    const std::vector<float> pts = path.points;
    shapes.push_back(std::move(path));
    if (longest && best > 60.0f) {
      const float mx = (pts[*longest] + pts[*longest + 2]) / 2, my = (pts[*longest + 1] + pts[*longest + 3]) / 2;
      const std::string text = fmt::format("{:.0f}", line.level);
      const ShapeColour halo = premultiplied(0, 0, 0, 200);
      for (const auto& o : std::array<std::array<float, 2>, 4>{{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}})
        shapes.push_back(TextShape{mx + o[0], my + o[1], text, halo, 11, TextAnchor::Centre});
      shapes.push_back(TextShape{mx, my, text, colour, 11, TextAnchor::Centre});
    }
  }
  return shapes;
}

ShapeList contour_caption_shapes(const ContourOverlayInput& in) {
  ShapeList shapes;
  if (!in.pane || in.kind == dezova::ContourKind::Off || in.lines.empty()) return shapes;
  if (in.active) {
    const std::string text =
        fmt::format("HRRR {} contours — valid {}", dezova::contour_kind_label(in.kind), in.valid_text);
    // Without a measure callback the size is zero, leaving a box of 10 by 4 pixels behind the
    // text.
    const ScreenPoint size = in.measure ? in.measure(text, 12) : ScreenPoint{};
    const float x = in.rect.min_x + 8;
    float y = in.rect.min_y + 40;
    std::vector<PaneRect> clear = in.keep_clear;
    // Sorting by top edge makes one downward pass enough: an area already passed can't be hit
    // again as y grows. With y = 40, a text 14 high and areas at 30 to 60 and 65 to 90, y moves to
    // 66 and then 96.
    std::ranges::sort(clear, {}, &PaneRect::min_y);
    for (const PaneRect& r : clear)
      if (r.min_x < x + size.x + 10 && r.max_x > x && r.min_y < y + size.y + 4 && r.max_y > y) y = r.max_y + 6;
    shapes.push_back(RectShape{x, y, x + size.x + 10, y + size.y + 4, premultiplied(60, 90, 60, 200), 3});
    shapes.push_back(TextShape{x + 5, y + 2, text, {255, 255, 255, 255}, 12, TextAnchor::TopLeft});
  }
  return shapes;
}

}  // namespace gustline
