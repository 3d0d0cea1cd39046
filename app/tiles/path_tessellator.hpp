#pragma once
// Paths of straight segments to indexed triangles: fills by the even-odd
// rule (inner rings cut holes, crossings are split) and strokes with round
// caps and joins. Coordinates are whatever unit the caller works in; arcs
// are flattened to within `tolerance` of that unit.

#include <cstdint>
#include <span>
#include <vector>

namespace gustline {

struct PathPoint {
  double x = 0, y = 0;
  bool operator==(const PathPoint&) const = default;
};

struct TessellatedPath {
  std::vector<PathPoint> points;
  std::vector<std::uint32_t> indices;  // three per triangle, into `points`
};

// Appends the fill of all rings as one shape. A ring is closed implicitly;
// empty rings are passed over. When the tessellator fails, `out` is left as
// it was and false comes back.
bool tessellate_fill_even_odd(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out);

// The fill above as trapezoids of one sweep, n log n however jagged the
// rings; false (and `out` as it was) for rings that cross or run along each
// other. `tessellate_fill_even_odd` takes it for rings of many points.
bool tessellate_fill_swept(std::span<const std::vector<PathPoint>> rings, TessellatedPath& out);

// Appends a stroke of `half_width` either side of the open line through
// `points`. Non-finite points and repeats are dropped; a line of one place
// becomes a dot.
void tessellate_stroke(std::span<const PathPoint> points, double half_width, double tolerance,
                       TessellatedPath& out);

}  // namespace gustline
