/*
 * Traces isolines one level at a time. trace_field_contours finds the multiples of the interval
 * that lie within the finite values, level_segments cuts each grid cell into at most two short
 * segments, and join_level chains those into polylines by matching end points. Matching goes
 * through rounded integer keys, while the lines keep the unrounded coordinates.
 */
#include "dezova/analysis/contours.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/numeric.hpp"

namespace dezova {

namespace {

using Point = std::pair<double, double>;
struct Segment {
  Point a, b;
};

struct Key {
  std::int64_t x, y;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    // Multiplying one half keeps the two from cancelling: where std::hash returns the integer
    // itself, a plain xor would send every point with x equal to y to zero.
    return std::hash<std::int64_t>{}(k.x) ^ (std::hash<std::int64_t>{}(k.y) * 0x9E3779B97F4A7C15ull);
  }
};

// Points within half of 0.0001° in both coordinates are the same point.
Key key_of(const Point& p) {
  return {base::sat_cast<std::int64_t>(std::round(p.first * 10000.0)),
          base::sat_cast<std::int64_t>(std::round(p.second * 10000.0))};
}

// Places the crossing by linear interpolation: from 10 to 20, level 15 lies halfway. Nearly equal
// ends take the midpoint instead of dividing by almost nothing, and the clamp keeps the point on
// the edge.
Point edge_point(Point p0, float a, Point p1, float b, float level) {
  float t = std::fabs(b - a) < 1.1920929e-7f ? 0.5f : (level - a) / (b - a);
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  return {p0.first + t * (p1.first - p0.first), p0.second + t * (p1.second - p0.second)};
}

enum Edge { Top, Right, Bottom, Left };

// Segments of each marching-squares case as (first edge, second edge); -1 ends the list.
constexpr int kCases[16][4] = {
    {-1, -1, -1, -1},      {Left, Bottom, -1, -1},     {Bottom, Right, -1, -1},    {Left, Right, -1, -1},
    {Top, Right, -1, -1},  {Top, Left, Bottom, Right}, {Top, Bottom, -1, -1},      {Top, Left, -1, -1},
    {Top, Left, -1, -1},   {Top, Bottom, -1, -1},      {Top, Right, Left, Bottom}, {Top, Right, -1, -1},
    {Left, Right, -1, -1}, {Bottom, Right, -1, -1},    {Left, Bottom, -1, -1},     {-1, -1, -1, -1},
};

// Needs at least two nodes each way and a full value list, which trace_field_contours checks
// first. The spacing divides by the count less one because the bounds lie on the outer nodes.
std::vector<Segment> level_segments(const ModelGrid& g, float level) {
  const std::size_t nx = g.nx, ny = g.ny;
  const double dx = (g.east - g.west) / static_cast<double>(nx - 1);
  const double dy = (g.south - g.north) / static_cast<double>(ny - 1);
  auto node = [&](std::size_t r, std::size_t c) {
    return Point{g.west + static_cast<double>(c) * dx, g.north + static_cast<double>(r) * dy};
  };
  std::vector<Segment> segs;
  for (std::size_t r = 0; r + 1 < ny; ++r) {
    for (std::size_t c = 0; c + 1 < nx; ++c) {
      const float tl = g.values[r * nx + c], tr = g.values[r * nx + c + 1];
      const float br = g.values[(r + 1) * nx + c + 1], bl = g.values[(r + 1) * nx + c];
      // One missing corner drops the whole cell, so lines stop at the border of a data gap.
      if (!std::isfinite(tl) || !std::isfinite(tr) || !std::isfinite(br) || !std::isfinite(bl)) continue;
      // The corners form a bit mask, and a corner exactly at the level counts as inside. If only
      // the top left reaches it, the case is 8 and one segment runs from the top edge to the left
      // edge.
      const int cs = 8 * (tl >= level) + 4 * (tr >= level) + 2 * (br >= level) + (bl >= level);
      if (cs == 0 || cs == 15) continue;
      const Point ptl = node(r, c), ptr = node(r, c + 1), pbr = node(r + 1, c + 1), pbl = node(r + 1, c);
      // Horizontal edges are passed left to right and vertical ones top to bottom. Two cells
      // sharing an edge therefore compute the same crossing, which join_level needs to connect
      // them.
      auto point = [&](int e) {
        switch (e) {
          case Top:
            return edge_point(ptl, tl, ptr, tr, level);
          case Right:
            return edge_point(ptr, tr, pbr, br, level);
          case Bottom:
            return edge_point(pbl, bl, pbr, br, level);
          default:
            return edge_point(ptl, tl, pbl, bl, level);
        }
      };
      // Cases 5 and 10, with opposite corners inside, give two segments. Each one cuts off an
      // outside corner, so the two inside corners stay connected through the cell.
      for (int k = 0; k < 4 && kCases[cs][k] >= 0; k += 2)
        segs.push_back({point(kCases[cs][k]), point(kCases[cs][k + 1])});
    }
  }
  return segs;
}

// Grows each line from its first free segment, forwards and then backwards, until no free segment
// touches the end. The taken flags are shared by all lines of the level, so a segment is used once
// even though it is indexed under both its ends.
void join_level(const std::vector<Segment>& segs, float level, std::vector<ContourLine>& out) {
  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> index;
  index.reserve(segs.size() * 2);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    index[key_of(segs[i].a)].push_back(i);
    index[key_of(segs[i].b)].push_back(i);
  }
  std::vector<char> taken(segs.size(), 0);
  // The first free segment at `k`, taken; its far end is returned.
  auto take_next = [&](const Key& k) -> std::optional<Point> {
    auto it = index.find(k);
    if (it == index.end()) return std::nullopt;
    for (auto i : it->second) {
      if (taken[i]) continue;
      taken[i] = 1;
      // Segments have no fixed direction, so the end that does not match the key is the one to
      // continue from.
      return key_of(segs[i].a) == k ? segs[i].b : segs[i].a;
    }
    return std::nullopt;
  };
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (taken[i]) continue;
    taken[i] = 1;
    std::vector<Point> fwd = {segs[i].a, segs[i].b};
    while (auto p = take_next(key_of(fwd.back()))) fwd.push_back(*p);
    std::vector<Point> back;  // points before the first, nearest first
    while (auto p = take_next(key_of(back.empty() ? fwd.front() : back.back()))) back.push_back(*p);
    // Only a lone segment has fewer than three points, so this drops isolated pieces. A closed
    // loop is consumed by the forward pass and ends near its starting point.
    if (fwd.size() + back.size() < 3) continue;
    ContourLine line;
    line.points.assign(back.rbegin(), back.rend());
    line.points.insert(line.points.end(), fwd.begin(), fwd.end());
    constexpr double big = std::numeric_limits<double>::max();
    line.min = {big, big};
    line.max = {-big, -big};
    for (const auto& p : line.points) {
      line.min = {std::min(line.min.first, p.first), std::min(line.min.second, p.second)};
      line.max = {std::max(line.max.first, p.first), std::max(line.max.second, p.second)};
    }
    line.level = level;
    out.push_back(std::move(line));
  }
}

}  // namespace

// Works with integer multiples: values from 3 to 17 at interval 5 give k from 1 to 3, hence levels
// 5, 10 and 15. When there are more levels than the cap, the lowest ones are kept. The negated
// test on the interval also rejects NaN.
std::vector<ContourLine> trace_field_contours(const ModelGrid& g, float interval) {
  std::vector<ContourLine> out;
  if (!(interval > 0) || g.nx < 2 || g.ny < 2 || g.values.size() < g.nx * g.ny) return out;
  float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < g.nx * g.ny; ++i) {
    const float v = g.values[i];
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The limits are still crossed only when no finite value was found.
  if (lo > hi) return out;
  const auto k_low = base::sat_cast<std::int64_t>(std::ceil(lo / interval));
  const auto k_high = base::sat_cast<std::int64_t>(std::floor(hi / interval));
  std::size_t levels = 0;
  for (std::int64_t k = k_low; k <= k_high && levels < kMaxContourLevels; ++k, ++levels) {
    const float level = static_cast<float>(k) * interval;
    join_level(level_segments(g, level), level, out);
    // Stops before the increment would overflow, since a saturated k_high can equal the largest
    // integer.
    if (k == std::numeric_limits<std::int64_t>::max()) break;
  }
  return out;
}

}  // namespace dezova
