#include "dezova/analysis/contours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dezova {
namespace {

ModelGrid grid(std::size_t nx, std::size_t ny, std::vector<float> v) {
  ModelGrid g;
  g.nx = nx;
  g.ny = ny;
  g.values = std::move(v);
  g.west = 0;
  g.east = static_cast<double>(nx - 1);  // one degree per node
  g.north = static_cast<double>(ny - 1);
  g.south = 0;
  return g;
}

std::vector<float> levels_of(const std::vector<ContourLine>& lines) {
  std::vector<float> out;
  for (const auto& l : lines)
    if (out.empty() || out.back() != l.level) out.push_back(l.level);
  return out;
}

TEST(Contours, UnusableInputGivesNothing) {
  EXPECT_TRUE(trace_field_contours(grid(3, 3, std::vector<float>(9, 1)), 0).empty());
  EXPECT_TRUE(trace_field_contours(grid(3, 3, std::vector<float>(9, 1)), -1).empty());
  EXPECT_TRUE(trace_field_contours(grid(3, 3, std::vector<float>(9, 1)), NAN).empty());
  EXPECT_TRUE(trace_field_contours(grid(1, 3, {1, 2, 3}), 1).empty());
  EXPECT_TRUE(trace_field_contours(grid(2, 2, {NAN, NAN, INFINITY, NAN}), 1).empty());
  EXPECT_TRUE(trace_field_contours(grid(3, 3, {1, 2, 3}), 1).empty());  // fewer values than nodes
}

TEST(Contours, ClosedRingAroundAPeak) {
  auto g = grid(3, 3, {0, 0, 0, 0, 10, 0, 0, 0, 0});
  auto lines = trace_field_contours(g, 5);
  // Level 0 has every corner at or above it; level 10 touches only the peak node.
  ASSERT_EQ(lines.size(), 2u);
  const auto& ring = lines[0];
  EXPECT_EQ(ring.level, 5.0f);
  ASSERT_EQ(ring.points.size(), 5u);
  EXPECT_EQ(ring.points.front(), ring.points.back());
  for (const auto& p : ring.points) {
    // Each point lies halfway between the peak and a neighbour.
    EXPECT_DOUBLE_EQ(std::fabs(p.first - 1) + std::fabs(p.second - 1), 0.5);
  }
  EXPECT_EQ(ring.min, (std::pair<double, double>{0.5, 0.5}));
  EXPECT_EQ(ring.max, (std::pair<double, double>{1.5, 1.5}));
  EXPECT_EQ(lines[1].level, 10.0f);
  for (const auto& p : lines[1].points) EXPECT_EQ(p, (std::pair<double, double>{1, 1}));
}

TEST(Contours, Levels) {
  std::vector<float> cols;
  for (int r = 0; r < 3; ++r)
    for (float v : {3.2f, 8.0f, 13.0f, 17.9f}) cols.push_back(v);
  EXPECT_EQ(levels_of(trace_field_contours(grid(4, 3, cols), 5)), (std::vector<float>{5, 10, 15}));

  // Only 40 levels from 0 upward, whatever the range; level 0 draws nothing
  // because every corner is at or above it.
  std::vector<float> ramp;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 101; ++c) ramp.push_back(static_cast<float>(c));
  auto lines = trace_field_contours(grid(101, 3, ramp), 1);
  auto lv = levels_of(lines);
  ASSERT_EQ(lv.size(), 39u);
  EXPECT_EQ(lv.front(), 1.0f);
  EXPECT_EQ(lv.back(), 39.0f);
  // Each level of the ramp is one straight line down the grid through its node column.
  for (const auto& l : lines) {
    ASSERT_EQ(l.points.size(), 3u) << l.level;
    for (const auto& p : l.points) EXPECT_DOUBLE_EQ(p.first, l.level);
  }
}

TEST(Contours, SingleSegmentIsDropped) {
  EXPECT_TRUE(trace_field_contours(grid(2, 2, {0, 0, 0, 10}), 5).empty());
}

TEST(Contours, EqualValueCountsAsAboveAndNearPointsJoin) {
  // The node at exactly the level is at or above it: both cells beside it give a
  // segment ending on that node. The two cells compute the node from different
  // edges, so rounding may part the copies; the point key joins them.
  ModelGrid g = grid(3, 2, {0, 5, 0, 0, 0, 0});
  g.west = 0.1;
  g.east = 0.7;
  g.north = 0.3;
  g.south = -0.4;
  auto lines = trace_field_contours(g, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 5.0f);
  ASSERT_EQ(lines[0].points.size(), 3u);
  for (const auto& p : lines[0].points) {
    EXPECT_NEAR(p.first, 0.4, 1e-12);
    EXPECT_NEAR(p.second, 0.3, 1e-12);
  }
}

TEST(Contours, FlatEdgeUsesTheMiddle) {
  // Across the top-left edge the values differ by less than 2^-23: the crossing
  // is mid-edge, not where the division would put it (at the right end).
  const float a = 0.99999994f, b = 1.0f;
  auto g = grid(3, 3, {a, b, 10, 0, 10, 10, 0, 10, 10});
  bool mid = false;
  for (const auto& l : trace_field_contours(g, 1.0f))
    for (const auto& p : l.points) mid |= l.level == 1.0f && p == std::pair<double, double>{0.5, 2.0};
  EXPECT_TRUE(mid);
}

TEST(Contours, NanBreaksLines) {
  // A straight valley down a 7-row grid: one line either side of it at level 5.
  std::vector<float> v;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 3; ++c) v.push_back(c == 1 ? 0.0f : 9.0f);
  auto whole = trace_field_contours(grid(3, 7, v), 5);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0].points.size(), 7u);
  EXPECT_NEAR(whole[0].points.front().first, 4.0 / 9, 1e-6);  // t is single precision
  EXPECT_NEAR(whole[1].points.front().first, 1 + 5.0 / 9, 1e-6);
  // A NaN node in the middle removes the four cells around it: four pieces.
  v[3 * 3 + 1] = NAN;
  auto broken = trace_field_contours(grid(3, 7, v), 5);
  ASSERT_EQ(broken.size(), 4u);
  for (const auto& l : broken) EXPECT_EQ(l.points.size(), 3u);
}

}  // namespace
}  // namespace dezova
