// Even-odd fills checked by what their triangles cover: every sample point
// is covered once inside the rings and never outside, and the triangles'
// areas add up to the rings' own.

#include "app/tiles/path_tessellator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

using namespace gustline;
using Rings = std::vector<std::vector<PathPoint>>;

// Inside by the even-odd rule: a ray to the east crosses the rings an odd number of times.
bool even_odd(const Rings& rings, double x, double y) {
  bool inside = false;
  for (const auto& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const PathPoint& a = ring[i];
      const PathPoint& b = ring[j];
      if ((a.y > y) != (b.y > y) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y)) inside = !inside;
    }
  return inside;
}

double cross(const PathPoint& o, const PathPoint& a, const PathPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int coverage(const TessellatedPath& m, double x, double y) {
  const PathPoint p{x, y};
  int n = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const PathPoint& a = m.points.at(m.indices[t]);
    const PathPoint& b = m.points.at(m.indices[t + 1]);
    const PathPoint& c = m.points.at(m.indices[t + 2]);
    const double s1 = cross(a, b, p), s2 = cross(b, c, p), s3 = cross(c, a, p);
    n += (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  }
  return n;
}

// Sample points on a grid offset so that none lies on an edge of the cases below.
void expect_even_odd_coverage(const Rings& rings, const TessellatedPath& m, double x0, double y0, double x1,
                              double y1, int steps, const std::string& name) {
  int wrong = 0;
  for (int i = 0; i < steps; ++i)
    for (int j = 0; j < steps; ++j) {
      const double x = x0 + (x1 - x0) * (i + 0.4142) / steps, y = y0 + (y1 - y0) * (j + 0.7321) / steps;
      const int want = even_odd(rings, x, y);
      if (coverage(m, x, y) != want && ++wrong <= 3)
        ADD_FAILURE() << name << ": (" << x << ", " << y << ") covered " << coverage(m, x, y) << " times, not "
                      << want;
    }
  EXPECT_EQ(wrong, 0) << name;
}

double triangle_area(const TessellatedPath& m, bool absolute) {
  double sum = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const double a = cross(m.points[m.indices[t]], m.points[m.indices[t + 1]], m.points[m.indices[t + 2]]) / 2;
    sum += absolute ? std::abs(a) : a;
  }
  return sum;
}

double ring_area(const std::vector<PathPoint>& ring) {
  double sum = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return std::abs(sum) / 2;
}

// A star of `spikes` teeth with random depths, its centre at (cx, cy).
std::vector<PathPoint> jagged_star(int spikes, double cx, double cy, double r, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> depth(0.2, 0.95);
  std::vector<PathPoint> ring;
  for (int i = 0; i < 2 * spikes; ++i) {
    const double a = std::numbers::pi * i / spikes;
    const double radius = i % 2 ? r * depth(rng) : r;
    ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return ring;
}

// A comb: a spine along the top and `teeth` teeth of random length hanging from it.
std::vector<PathPoint> comb(int teeth, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> length(2, 40);
  std::vector<PathPoint> ring{{0, 0}};
  for (int i = 0; i < teeth; ++i) {
    const double x = 2.0 * i, y = 1 + length(rng);
    ring.insert(ring.end(), {{x, y}, {x + 1, y}, {x + 1, 1}, {x + 2, 1}});
  }
  ring.push_back({2.0 * teeth, 0});
  return ring;
}

TEST(PathTessellator, FillsCoverTheEvenOddInsideOnce) {
  struct Case {
    std::string name;
    Rings rings;
    double x0, y0, x1, y1;
  };
  const std::vector<Case> cases = {
      {"square", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, -1, -1, 5, 5},
      {"square with a hole", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, -1, -1, 5, 5},
      {"explicitly closed ring", {{{0, 0}, {4, 0}, {2, 3}, {0, 0}}}, -1, -1, 5, 5},
      {"hole touching the outer ring", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{0, 2}, {2, 1}, {2, 3}}}, -1, -1, 5, 5},
      {"ring touching itself at a point", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}}, -1, -1, 5, 5},
      {"two squares sharing a corner",
       {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}, -1, -1, 5, 5},
      {"a point on another ring's edge",
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{4, 2}, {6, 1}, {6, 3}}}, -1, -1, 7, 5},
      {"concave with level steps", {{{0, 0}, {6, 0}, {6, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}}, -1, -1, 7, 5},
      {"jagged star with a hole",
       {jagged_star(700, 50, 50, 45, 1), jagged_star(300, 50, 50, 8, 2)}, 0, 0, 100, 100},
      {"comb", {comb(300, 3)}, -1, -1, 601, 45},
      // Beyond the sweep: crossings are split and overlaps cancel.
      {"bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, -1, -1, 5, 5},
      {"overlapping squares", {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {4, 1}, {4, 4}, {1, 4}}}, -1, -1, 5, 5},
      // A level edge and a slanted one cross where a third edge ends: no two are neighbours before.
      {"crossing at another edge's end", {{{3, 2}, {0, 2}, {0, 3}}, {{3, 1}, {0, 0}, {2, 2}, {1, 3}}}, -1, -1, 4, 4},
      {"rings along one edge", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{2, 0}, {4, 0}, {4, 2}, {2, 2}}}, -1, -1, 5, 3},
  };
  // The first cases are within the sweep, which must take them; the rest it
  // may refuse, and the whole fill then goes to GLU.
  const std::size_t within_sweep = 10;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    TessellatedPath m;
    ASSERT_TRUE(tessellate_fill_even_odd(c.rings, m)) << c.name;
    expect_even_odd_coverage(c.rings, m, c.x0, c.y0, c.x1, c.y1, 120, c.name);
    TessellatedPath swept;
    const bool took = tessellate_fill_swept(c.rings, swept);
    if (i < within_sweep) EXPECT_TRUE(took) << c.name << ": refused by the sweep";
    if (took) expect_even_odd_coverage(c.rings, swept, c.x0, c.y0, c.x1, c.y1, 120, c.name + " (swept)");
    else EXPECT_TRUE(swept.points.empty() && swept.indices.empty()) << c.name << ": a refused sweep left points";
  }
}

TEST(PathTessellator, AJaggedRingsAreaIsKeptWithoutOverlaps) {
  const Rings rings{jagged_star(20000, 5000, 5000, 4000, 7), jagged_star(5000, 5000, 5000, 700, 8)};
  TessellatedPath m;
  ASSERT_TRUE(tessellate_fill_even_odd(rings, m));
  const double want = ring_area(rings[0]) - ring_area(rings[1]);
  EXPECT_NEAR(triangle_area(m, false), want, want * 1e-9);
  // One winding for every triangle: nothing is covered twice and cancelled.
  EXPECT_NEAR(triangle_area(m, true), want, want * 1e-9);
  const Rings teeth{comb(20000, 9)};
  TessellatedPath c;
  ASSERT_TRUE(tessellate_fill_even_odd(teeth, c));
  EXPECT_NEAR(triangle_area(c, true), ring_area(teeth[0]), 1e-6);
  EXPECT_NEAR(triangle_area(c, false), ring_area(teeth[0]), 1e-6);
}

TEST(PathTessellator, AFillIsAppendedAfterWhatThePathHeld) {
  for (const auto fill : {&tessellate_fill_even_odd, &tessellate_fill_swept}) {
    TessellatedPath m;
    m.points = {{100, 100}, {101, 100}, {100, 101}};
    m.indices = {0, 1, 2};
    const Rings rings{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
    ASSERT_TRUE(fill(rings, m));
    ASSERT_GT(m.indices.size(), 3u);
    EXPECT_EQ((std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 3)),
              (std::vector<std::uint32_t>{0, 1, 2}));
    for (std::size_t i = 3; i < m.indices.size(); ++i) EXPECT_GE(m.indices[i], 3u);
    EXPECT_NEAR(triangle_area(m, true), 16 + 0.5, 1e-9);
  }
}

}  // namespace
