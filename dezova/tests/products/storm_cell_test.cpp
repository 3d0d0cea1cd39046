#include "dezova/products/level3/storm_cell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dezova {
namespace {

TEST(StormCellHelpers, CellIds) {
  for (const char* yes : {"A0", "Z9", "0A", "a1", "9z"}) EXPECT_TRUE(is_storm_id(yes)) << yes;
  for (const char* no : {"AA", "99", "A", "A0B", "a-", "", "\xC3\xA9", " 1", "1 "})
    EXPECT_FALSE(is_storm_id(no)) << no;
}

StormCell cell(double lat, double lon, std::uint8_t origin) {
  StormCell c;
  c.lat = lat;
  c.lon = lon;
  c.origin = origin;
  return c;
}

TEST(StormCellHelpers, NearestCell) {
  const double lat = 35.0, lon = -97.0;
  const double km = 1.0 / 111.32;  // one km of latitude
  const std::vector<StormCell> cells = {
      cell(lat + 3 * km, lon, 2),   // nearest, but not a tracked cell
      cell(lat + 10 * km, lon, 0),  // exactly 10 km: counts
      cell(lat - 6 * km, lon, 0),   // nearer
      cell(lat + 6 * km, lon, 0),   // as near: the earlier one stays
      cell(lat + 10.001 * km, lon, 0),
  };
  EXPECT_EQ(nearest_cell_within_10km(cells, lon, lat), 2u);
  // A latitude offset that is exactly 10 km by the search's own arithmetic.
  double ten = 10.0 / 111.32;
  while (111.32 * ten > 10.0) ten = std::nextafter(ten, 0.0);
  while (111.32 * ten < 10.0) ten = std::nextafter(ten, 1.0);
  ASSERT_EQ(111.32 * ten, 10.0);
  const std::vector<StormCell> edge = {cell(10.001 / 111.32, 0, 0), cell(ten, 0, 0)};
  EXPECT_EQ(nearest_cell_within_10km(edge, 0, 0), 1u);
  const std::vector<StormCell> far = {cell(lat + 3 * km, lon, 2), cell(lat + 10.001 * km, lon, 0)};
  EXPECT_FALSE(nearest_cell_within_10km(far, lon, lat));
  EXPECT_FALSE(nearest_cell_within_10km({}, lon, lat));
  // East-west distances shrink with the cosine of the point's latitude.
  const double deg_lon = 9.9 / (111.32 * std::cos(lat * std::numbers::pi / 180));
  const std::vector<StormCell> east = {cell(lat, lon + deg_lon, 0)};
  EXPECT_EQ(nearest_cell_within_10km(east, lon, lat), 0u);
}

}  // namespace
}  // namespace dezova
