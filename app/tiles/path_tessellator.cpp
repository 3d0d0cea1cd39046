#include "app/tiles/path_tessellator.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <set>
#include <unordered_map>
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

// The even-odd fill as trapezoids of a sweep from top to bottom. The active
// edges are kept in a balanced tree, so a ring of n points costs n log n
// however many edges a scanline meets (the GLU tessellator searches its
// active edges in a list, which is quadratic on a jagged ring). The sweep
// relies on edges never crossing; rings that cross, or that run along
// themselves, are left to the GLU tessellator, which splits crossings.
class TrapezoidSweep {
 public:
  TrapezoidSweep(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out) : out_(out) {
    for (const auto& ring : rings)
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const PathPoint& a = ring[i];
        const PathPoint& b = ring[(i + 1) % ring.size()];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) finite_ = false;
        if (a == b) continue;
        // Points are ordered by y, then x: a level edge runs from left to right.
        if (before(a, b)) edges_.push_back({a, b});
        else edges_.push_back({b, a});
      }
  }

  // False when the rings are beyond the sweep (crossings, overlaps, non-finite points).
  bool run() {
    if (!finite_) return false;
    std::vector<Event> events;
    events.reserve(edges_.size() * 2);
    for (std::uint32_t i = 0; i < edges_.size(); ++i) {
      events.push_back({edges_[i].top, i, true});
      events.push_back({edges_[i].bottom, i, false});
    }
    std::sort(events.begin(), events.end(), [](const Event& l, const Event& r) {
      if (!(l.at == r.at)) return before(l.at, r.at);
      return l.starts < r.starts;  // edges ending at a point leave before others start there
    });
    Active active{EdgeOrder{&edges_}};
    where_.assign(edges_.size(), active.end());
    points_.reserve(edges_.size() * 2);
    for (std::size_t i = 0; i < events.size();) {
      std::size_t j = i;
      while (j < events.size() && events[j].at == events[i].at) ++j;
      if (!at_point(active, std::span(events).subspan(i, j - i))) return false;
      i = j;
    }
    return true;
  }

 private:
  struct Edge {
    PathPoint top, bottom;
    double open_y = 0;  // top of the trapezoid open right of the edge
    bool inside_right = false;
    std::uint32_t last_point = 0;  // the point last written on the edge, and its y
    double last_y = std::numeric_limits<double>::quiet_NaN();
  };
  struct Event {
    PathPoint at;
    std::uint32_t edge;
    bool starts;
  };

  static bool before(const PathPoint& a, const PathPoint& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }
  // Positive when p is left of the edge run from top to bottom, negative right of it.
  static double side(const Edge& e, const PathPoint& p) {
    return (e.bottom.x - e.top.x) * (p.y - e.top.y) - (e.bottom.y - e.top.y) * (p.x - e.top.x);
  }

  // Active edges from left to right along the sweep. Two edges are compared
  // where the later of them begins, so the order holds while no two cross;
  // edges along one line compare equal and are refused by the tree.
  struct EdgeOrder {
    using is_transparent = void;
    const std::vector<Edge>* edges;
    bool operator()(std::uint32_t l, std::uint32_t r) const {
      const Edge& a = (*edges)[l];
      const Edge& b = (*edges)[r];
      if (before(b.top, a.top)) {
        const double s = side(b, a.top);
        return s != 0 ? s > 0 : side(b, a.bottom) > 0;
      }
      const double s = before(a.top, b.top) ? side(a, b.top) : 0;
      return s != 0 ? s < 0 : side(a, b.bottom) < 0;
    }
    bool operator()(std::uint32_t l, const PathPoint& p) const { return side((*edges)[l], p) < 0; }
    bool operator()(const PathPoint& p, std::uint32_t r) const { return side((*edges)[r], p) > 0; }
  };
  using Active = std::set<std::uint32_t, EdgeOrder>;

  static double x_at(const Edge& e, double y) {
    if (y <= e.top.y) return e.top.x;
    if (y >= e.bottom.y) return e.bottom.x;
    return e.top.x + (e.bottom.x - e.top.x) * ((y - e.top.y) / (e.bottom.y - e.top.y));
  }
  // One point for each place, shared by the trapezoids and edges that meet
  // there, so a trapezoid narrowed to a point gives one triangle, not two.
  std::uint32_t point_on(Edge& e, double y) {
    if (y == e.last_y) return e.last_point;
    const PathPoint at{x_at(e, y), y};
    const auto [it, fresh] = points_.try_emplace(at, static_cast<std::uint32_t>(out_.points.size()));
    if (fresh) out_.points.push_back(at);
    e.last_y = y;
    e.last_point = it->second;
    return e.last_point;
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (a != b && b != c && c != a) out_.indices.insert(out_.indices.end(), {a, b, c});
  }
  // Writes the inside trapezoid right of `left`, from where it opened down to y.
  void close(std::uint32_t left, std::uint32_t right, double y) {
    Edge& l = edges_[left];
    Edge& r = edges_[right];
    if (!l.inside_right || !(y > l.open_y)) return;
    const std::uint32_t tl = point_on(l, l.open_y), tr = point_on(r, l.open_y);
    const std::uint32_t br = point_on(r, y), bl = point_on(l, y);
    triangle(tl, tr, br);
    triangle(tl, br, bl);
  }

  bool crosses(std::uint32_t l, std::uint32_t r) const {
    const Edge& a = edges_[l];
    const Edge& b = edges_[r];
    const double s1 = side(a, b.top), s2 = side(a, b.bottom);
    const double s3 = side(b, a.top), s4 = side(b, a.bottom);
    return ((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0));
  }

  // Everything that changes where edges meet one point: the trapezoids
  // touching it close, its edges leave and enter, and the gaps between its
  // left and right neighbours open afresh.
  bool at_point(Active& active, std::span<const Event> events) {
    const PathPoint p = events.front().at;
    const auto [first, last] = active.equal_range(p);
    const bool has_left = first != active.begin();
    const auto left = has_left ? std::prev(first) : active.end();
    const auto right = last;  // stays put: only edges at p leave or enter
    // Two edges running on through p cross there (or lie along each other).
    int through = 0;
    for (auto it = first; it != last; ++it)
      if (!(edges_[*it].top == p) && !(edges_[*it].bottom == p) && ++through > 1) return false;
    for (auto it = has_left ? left : first; it != right; ++it)
      if (std::next(it) != active.end()) close(*it, *std::next(it), p.y);
    for (const Event& e : events)
      if (!e.starts) active.erase(where_[e.edge]);
    for (const Event& e : events) {
      if (!e.starts) continue;
      const auto [at, fresh] = active.insert(e.edge);
      if (!fresh) return false;
      where_[e.edge] = at;
    }
    bool inside = has_left && edges_[*left].inside_right;
    if (has_left) edges_[*left].open_y = p.y;
    for (auto it = has_left ? std::next(left) : active.begin(); it != right; ++it) {
      inside = !inside;
      edges_[*it].inside_right = inside;
      edges_[*it].open_y = p.y;
    }
    // The neighbours new to each other at the ends of the point's run.
    if (has_left && std::next(left) != active.end() && crosses(*left, *std::next(left))) return false;
    if (right != active.end() && right != active.begin() && crosses(*std::prev(right), *right)) return false;
    return true;
  }

  TessellatedPath& out_;
  std::vector<Edge> edges_;
  std::vector<Active::iterator> where_;
  struct PointHash {
    std::size_t operator()(const PathPoint& p) const {
      return std::hash<double>{}(p.x) * 31 + std::hash<double>{}(p.y);
    }
  };
  std::unordered_map<PathPoint, std::uint32_t, PointHash> points_;
  bool finite_ = true;
};

bool tessellate_fill_glu(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out) {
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

}  // namespace

bool tessellate_fill_swept(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out) {
  const std::size_t points_before = out.points.size(), indices_before = out.indices.size();
  if (TrapezoidSweep(rings, out).run()) return true;
  out.points.resize(points_before);
  out.indices.resize(indices_before);
  return false;
}

bool tessellate_fill_even_odd(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out) {
  // Below this the GLU tessellator is fast (about 3 ms at 1,000 points) and
  // gives fewer triangles (one per point against the sweep's one and a
  // half), so the tiles and placefiles of every day keep their meshes.
  constexpr std::size_t kSweepFromPoints = 2048;
  std::size_t points = 0;
  for (const auto& ring : rings) points += ring.size();
  if (points >= kSweepFromPoints && tessellate_fill_swept(rings, out)) return true;
  return tessellate_fill_glu(rings, out);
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
