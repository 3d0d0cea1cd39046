#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dezova/analysis/contours.hpp"
#include "dezova/feeds/models/regrid.hpp"

namespace {

constexpr double kRegridNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Points {
  std::vector<double> lat, lon, v;
  void add(double la, double lo, double value) { lat.push_back(la), lon.push_back(lo), v.push_back(value); }
  auto regrid(double step, double floor = -std::numeric_limits<double>::infinity()) const {
    return dezova::regrid_model_field_latlon(lat, lon, v, dezova::GridTime{}, step, floor);
  }
};

TEST(RegridLatLon, GlobalQuarterDegreeOntoPointThree) {
  Points p;
  for (int j = 0; j <= 720; ++j)
    for (int i = 0; i < 1440; ++i) p.add(90.0 - 0.25 * j, 0.25 * i, j == 720 ? 1.0 : 0.0);
  const auto g = p.regrid(0.3);
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->west, -179.75);
  EXPECT_EQ(g->east, 180.0);
  EXPECT_EQ(g->south, -90.0);
  EXPECT_EQ(g->north, 90.0);
  EXPECT_EQ(g->nx, 1200u);
  EXPECT_EQ(g->ny, 600u);
  // The south pole's points fall into the last row by the clamp.
  EXPECT_EQ(g->values[599 * 1200 + 10], 1.0f);
  EXPECT_EQ(g->values[598 * 1200 + 10], 0.0f);
}

TEST(RegridLatLon, LargestValuePerCellFloorAndMissingPoints) {
  Points p;
  p.add(40.0, -100.0, 3.0);   // extent corner
  p.add(40.1, -99.9, 7.5);    // same cell (0.5 degree cells)
  p.add(41.5, -98.5, kRegridNaN);  // widens the extent, fills nothing
  p.add(41.0, -99.0, -31.0);  // below the floor
  p.add(41.2, -98.8, -30.0);  // exactly the floor: kept
  p.add(kRegridNaN, -98.0, 50.0);  // no position
  p.add(40.2, kInf, 50.0);
  const auto g = p.regrid(0.5, -30.0);
  ASSERT_TRUE(g) << g.error();
  // -100 .. -98.5 is exactly 3 steps: 3 columns; 40 .. 41.5 likewise 3 rows.
  ASSERT_EQ(g->nx, 3u);
  ASSERT_EQ(g->ny, 3u);
  EXPECT_EQ(g->east, -98.5);
  EXPECT_EQ(g->north, 41.5);
  EXPECT_EQ(g->values[2 * 3 + 0], 7.5f);  // bottom-left
  // (41.2, -98.8): row trunc(0.3 / 0.5) = 0, column trunc(1.2 / 0.5) = 2.
  EXPECT_EQ(g->values[0 * 3 + 2], -30.0f);
  int filled = 0;
  for (float v : g->values) filled += !std::isnan(v);
  EXPECT_EQ(filled, 2);
}

TEST(RegridLatLon, LongitudeWrapAndNoExtent) {
  Points p;
  p.add(10, 180.0, 1);
  p.add(11, 179.0, 2);
  auto g = p.regrid(0.5);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->east, 180.0);  // 180 stays 180
  p.add(12, 180.25, 3);       // becomes -179.75
  g = p.regrid(0.5);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->west, -179.75);

  Points line;
  for (int i = 0; i < 5; ++i) line.add(30 + i, -97.0, i);
  EXPECT_EQ(line.regrid(0.1).error(), "hrrr grid has no finite extent");
  EXPECT_EQ(Points{}.regrid(0.1).error(), "hrrr grid has no finite extent");
}

}  // namespace

// Points 0.03 degrees apart binned on 0.04-degree cells, as the regional
// models' are, carrying a field that rises ten units a degree eastward: the
// contours of the grid in its cell-centre form stand where the field
// crosses each level, within the third of a cell that a cell's largest
// value may lie from its centre, in both directions (one field runs east,
// the other south). Traced with the bounds at the points' extent they
// stand half a cell off and more.
TEST(RegridLatLon, TheCellCentreFormPutsContoursWhereTheFieldCrossesItsLevels) {
  for (const bool eastward : {true, false}) {
    SCOPED_TRACE(eastward ? "eastward" : "southward");
    Points p;
    for (int j = 0; j <= 100; ++j)
      for (int i = 0; i <= 100; ++i) {
        const double lat = 40.0 - 0.03 * j, lon = -100.0 + 0.03 * i;
        p.add(lat, lon, eastward ? 10 * (lon + 100) : 10 * (40 - lat));
      }
    const auto g = p.regrid(0.04);
    ASSERT_TRUE(g) << g.error();
    const auto worst = [&](const dezova::ModelGrid& grid) {
      double off = 0;
      std::size_t points = 0;
      for (const auto& line : dezova::trace_field_contours(grid, 5)) {
        if (line.level >= 30) continue;  // the last points' level, where the clamp piles them into one cell
        const double at = eastward ? -100.0 + line.level / 10 : 40.0 - line.level / 10;
        for (const auto& [lon, lat] : line.points) {
          off = std::max(off, std::fabs((eastward ? lon : lat) - at));
          ++points;
        }
      }
      EXPECT_GT(points, 100u);
      return off;
    };
    EXPECT_LT(worst(dezova::regridded_cell_centres(*g, 0.04)), 0.015);
    EXPECT_GT(worst(*g), 0.018) << "the extent's bounds as nodes";
  }
}
