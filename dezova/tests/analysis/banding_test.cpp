#include "dezova/analysis/banding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dezova {
namespace {

ModelGrid banding_blank(std::size_t nx, std::size_t ny) {
  ModelGrid g;
  g.nx = nx;
  g.ny = ny;
  g.values.assign(nx * ny, NAN);
  g.west = -100;
  g.east = -100 + 0.1 * static_cast<double>(nx);
  g.north = 45;
  g.south = 45 - 0.1 * static_cast<double>(ny);
  g.valid_time = GridTime(std::chrono::seconds(1700000000));
  return g;
}

void set(ModelGrid& g, std::size_t r, std::size_t c, float v) {
  g.values[r * g.nx + c] = v;
}
float banding_at(const ModelGrid& g, std::size_t r, std::size_t c) {
  return g.values[r * g.nx + c];
}
std::size_t kept(const ModelGrid& g) {
  std::size_t n = 0;
  for (float v : g.values) n += !std::isnan(v);
  return n;
}

TEST(Banding, EmptyGridGivesNothing) {
  EXPECT_FALSE(compute_banding_layer(banding_blank(0, 5)));
  EXPECT_FALSE(compute_banding_layer(banding_blank(5, 0)));
}

TEST(Banding, LinesSurviveBlocksDoNot) {
  auto g = banding_blank(60, 20);
  for (std::size_t c = 5; c < 45; ++c) set(g, 2, c, 20.0f);  // 40-cell line at exactly the floor
  for (std::size_t r = 10; r < 17; ++r)
    for (std::size_t c = 10; c < 17; ++c) set(g, r, c, 50.0f);  // 7 × 7 block
  for (std::size_t c = 0; c < 39; ++c) set(g, 19, c, 40.0f);    // 39-cell line
  set(g, 5, 5, INFINITY);
  auto out = compute_banding_layer(g);
  ASSERT_TRUE(out);
  EXPECT_EQ(kept(*out), 40u);
  EXPECT_EQ(banding_at(*out, 2, 5), 20.0f);
  EXPECT_TRUE(std::isnan(banding_at(*out, 12, 12)));
  EXPECT_TRUE(std::isnan(banding_at(*out, 19, 0)));
  EXPECT_TRUE(std::isnan(banding_at(*out, 5, 5)));
  // Geometry and descriptive fields are the input's.
  EXPECT_EQ(out->nx, g.nx);
  EXPECT_EQ(out->ny, g.ny);
  EXPECT_EQ(out->west, g.west);
  EXPECT_EQ(out->south, g.south);
  EXPECT_EQ(out->valid_time, g.valid_time);
  EXPECT_EQ(out->values.size(), g.values.size());
}

TEST(Banding, ElongationThreshold) {
  // A w × h rectangle has axis ratio sqrt(((w²-1)/12) / ((h²-1)/12)).
  struct Case {
    std::size_t w, h;
    bool band;
  };
  const std::vector<Case> cases = {{20, 2, true},    // ratio ~11.5
                                   {9, 5, false},    // ratio ~1.83
                                   {14, 4, true},    // ratio ~3.6
                                   {11, 4, false}};  // ratio ~2.83
  for (const auto& c : cases) {
    auto g = banding_blank(30, 10);
    for (std::size_t r = 0; r < c.h; ++r)
      for (std::size_t col = 0; col < c.w; ++col) set(g, r, col, 30.0f);
    auto out = compute_banding_layer(g);
    EXPECT_EQ(kept(*out), c.band ? c.w * c.h : 0u) << c.w << "x" << c.h;
  }
}

TEST(Banding, DiagonalTouchSplitsRegionsAndRowsDoNotWrap) {
  // Two 25-cell lines meeting only at a corner: two regions of 25, both too small.
  auto g = banding_blank(60, 3);
  for (std::size_t c = 0; c < 25; ++c) set(g, 0, c, 30.0f);
  for (std::size_t c = 25; c < 50; ++c) set(g, 1, c, 30.0f);
  EXPECT_EQ(kept(*compute_banding_layer(g)), 0u);
  // The last column of a row and the first of the next are not neighbours:
  // joined they would make a 40-cell band.
  auto w = banding_blank(40, 3);
  for (std::size_t c = 20; c < 40; ++c) set(w, 0, c, 30.0f);
  for (std::size_t c = 0; c < 20; ++c) set(w, 1, c, 30.0f);
  EXPECT_EQ(kept(*compute_banding_layer(w)), 0u);
  // Sharing an edge, the same cells are one band.
  set(w, 1, 20, 30.0f);
  EXPECT_EQ(kept(*compute_banding_layer(w)), 41u);
}

TEST(Banding, ClassFilter) {
  auto g = banding_blank(50, 4);
  for (std::size_t c = 0; c < 45; ++c) set(g, 1, c, 30.0f);
  // A class grid over the western half only, at the same resolution.
  ModelGrid k = banding_blank(25, 4);
  for (auto& v : k.values) v = 3.0f;
  k.values[1 * 25 + 10] = 7.0f;  // excludes one cell of the line
  k.values[1 * 25 + 11] = 4.4f;  // rounds to 4: passes
  k.values[1 * 25 + 12] = NAN;   // no class: passes
  const std::int32_t codes[] = {3, 4};
  auto out = compute_banding_layer(g, BandingClassFilter{k, codes});
  ASSERT_TRUE(out);
  // Column 10 splits the line into 10 and 34 cells: both below 40.
  EXPECT_EQ(kept(*out), 0u);
  k.values[1 * 25 + 10] = 3.0f;
  out = compute_banding_layer(g, BandingClassFilter{k, codes});
  EXPECT_EQ(kept(*out), 45u);  // cells east of the class grid pass
  EXPECT_TRUE(std::isnan(banding_at(*out, 1, 46)));
}

}  // namespace
}  // namespace dezova
