#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dezova/products/model_grid.hpp"

namespace {

using dezova::ModelGrid;
constexpr float kModelGridOpsNaN = std::numeric_limits<float>::quiet_NaN();

// 4 x 2 cells of one degree over -100..-96 E, 40..42 N.
ModelGrid small(std::vector<float> v) {
  ModelGrid g;
  g.values = std::move(v);
  g.nx = 4;
  g.ny = 2;
  g.west = -100;
  g.east = -96;
  g.north = 42;
  g.south = 40;
  return g;
}

TEST(SampleMrmsGrid, BilinearOverTheFiniteNeighbours) {
  const auto g = small({1, 2, 3, 4, 5, 6, 7, 8});
  // Cell centres: column c at -99.5 + c, row r at 41.5 - r.
  EXPECT_EQ(dezova::sample_mrms_grid_at(g, -99.5, 41.5), 1.0f);
  EXPECT_EQ(dezova::sample_mrms_grid_at(g, -98.0, 41.0), 4.5f);  // between 2, 3, 6, 7
  // On the west and north bounds the weights fall on the first column and row.
  EXPECT_EQ(dezova::sample_mrms_grid_at(g, -100.0, 42.0), 1.0f);
  // A hair outside any bound, or an empty grid: no value.
  for (auto [lon, lat] :
       {std::pair{-100.000001, 41.0}, {-95.999999, 41.0}, {-98.0, 42.000001}, {-98.0, 39.99999}})
    EXPECT_FALSE(dezova::sample_mrms_grid_at(g, lon, lat)) << lon << " " << lat;
  EXPECT_FALSE(dezova::sample_mrms_grid_at(ModelGrid{}, 0, 0));
}

TEST(SampleMrmsGrid, MissingCellsDropOutAndTheRestAreRenormalised) {
  // Exactly on a NaN cell's centre: its neighbours have weight 0, so no value.
  EXPECT_FALSE(dezova::sample_mrms_grid_at(small({kModelGridOpsNaN, 2, 3, 4, 5, 6, 7, 8}), -99.5, 41.5));
  // Four NaN neighbours: none; one finite neighbour of positive weight: its value.
  EXPECT_FALSE(dezova::sample_mrms_grid_at(
      small({kModelGridOpsNaN, kModelGridOpsNaN, 3, 4, kModelGridOpsNaN, kModelGridOpsNaN, 7, 8}), -99.0,
      41.0));
  EXPECT_EQ(dezova::sample_mrms_grid_at(
                small({kModelGridOpsNaN, 9, 3, 4, kModelGridOpsNaN, kModelGridOpsNaN, 7, 8}), -99.2, 41.2),
            9.0f);
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(dezova::sample_mrms_grid_at(small({inf, 9, 3, 4, kModelGridOpsNaN, kModelGridOpsNaN, 7, 8}),
                                        -99.0, 41.0),
            9.0f);
}

TEST(ResampleMrmsGrid, BlockMaximumToTheLimit) {
  ModelGrid g;
  g.nx = 7000;
  g.ny = 3500;
  g.values.assign(g.nx * g.ny, kModelGridOpsNaN);
  g.west = -130, g.east = -60, g.north = 55, g.south = 20;
  g.valid_time = dezova::GridTime{std::chrono::hours{500000}};
  g.values[0] = 1;  // block (0,0) of 2 x 2 and of 3 x 3
  g.values[1] = 5;
  g.values[g.nx + 1] = 3;
  g.values[g.nx * 3 + 6999] = 7;  // last column, row 3
  const float* cells = g.values.data();

  auto same = dezova::resample_mrms_grid_parallel(g, 8192);
  EXPECT_EQ(same.nx, 7000u);
  const auto kept = dezova::resample_mrms_grid_parallel(std::move(same), 8192);
  (void)cells;
  EXPECT_EQ(kept.values.size(), 7000u * 3500u);

  const auto half = dezova::resample_mrms_grid_parallel(g, 4096);
  ASSERT_EQ(half.nx, 3500u);
  ASSERT_EQ(half.ny, 1750u);
  EXPECT_EQ(half.values[0], 5.0f);
  EXPECT_EQ(half.values[1 * 3500 + 3499], 7.0f);  // source row 3 is in new row 1
  EXPECT_TRUE(std::isnan(half.values[1]));        // all-NaN block
  EXPECT_EQ(half.west, g.west);
  EXPECT_EQ(half.south, g.south);
  EXPECT_EQ(half.valid_time, g.valid_time);

  const auto third = dezova::resample_mrms_grid_parallel(g, 3000);
  ASSERT_EQ(third.nx, 2334u);
  ASSERT_EQ(third.ny, 1167u);
  EXPECT_EQ(third.values[0], 5.0f);
  // 7000 = 3 x 2333 + 1: the last new column draws on source column 6999 alone.
  EXPECT_EQ(third.values[1 * 2334 + 2333], 7.0f);
}

TEST(ResampleMrmsGrid, AGridThatFitsIsHandedBackWithoutACopy) {
  ModelGrid g = small({1, 2, 3, 4, 5, 6, 7, 8});
  const float* before = g.values.data();
  const auto out = dezova::resample_mrms_grid_parallel(std::move(g), 4);
  EXPECT_EQ(out.values.data(), before);
  const auto one = dezova::resample_mrms_grid_parallel(
      small({1, kModelGridOpsNaN, 3, 4, kModelGridOpsNaN, kModelGridOpsNaN, 7, 8}), 1);
  ASSERT_EQ(one.values.size(), 1u);
  EXPECT_EQ(one.values[0], 8.0f);
}

}  // namespace
