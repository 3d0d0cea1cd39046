/*
 * Checks the arithmetic that turns a map view or a longitude and latitude box into a list of
 * tiles, and the step that turns such a list into download requests. Views are given as a centre
 * in world units from 0 to 1, a zoom and a size in pixels, with 256 pixels to a tile. Both kinds
 * of list treat the far edge as outside, so a tile merely touched there is left out. Several
 * expected values depend on a centre of 0.5 lying exactly on a tile corner.
 */
#include "app/tiles/tile_range.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "app/tiles/cache.hpp"
#include "app/tiles/region.hpp"

namespace gustline {
namespace {

// Gives the zoom chosen for a view at the world's centre. An empty list records a failure and
// returns 255, which no case expects, because front() on an empty vector is undefined.
std::uint8_t tile_zoom(double zoom, double bias, std::uint8_t max_zoom) {
  const auto tiles = visible_tile_range(0.5, 0.5, zoom, 256, 256, max_zoom, bias);
  EXPECT_FALSE(tiles.empty());
  return tiles.empty() ? 255 : tiles.front().z;
}

TEST(VisibleTiles, TileZoomIsRoundedAndHeldBetweenTwoAndTheMaximum) {
  struct Case {
    double zoom, bias;
    int max_zoom, want;
  };
  // The bias is added before rounding: 5.4 + 1 = 6.4 gives 6, and 3.5 - 0.5 = 3 gives 3 where 3.5
  // alone would round to 4. The limits come last, so zoom 14 with a maximum of 10 gives 10.
  const Case cases[] = {
      {1.4, 0, 20, 2}, {2.5, 0, 20, 3}, {-0.5, 0, 20, 2}, {2.49, 0, 20, 2},
      {5.4, 1, 20, 6}, {14, 0, 10, 10}, {30, 0, 31, 30},  {3.5, -0.5, 20, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tile_zoom(c.zoom, c.bias, static_cast<std::uint8_t>(c.max_zoom)), c.want)
        << "zoom " << c.zoom << " bias " << c.bias;
  // An unreadable zoom lists nothing rather than running away.
  EXPECT_TRUE(visible_tile_range(0.5, 0.5, std::nan(""), 256, 256, 20, 0).empty());
}

TEST(VisibleTiles, KindSetsTheMaximumZoom) {
  // The second argument is the custom map's maximum and counts for that kind alone: ocean stops at
  // its own 10 and OSM goes to 14 despite the 12.
  EXPECT_EQ(visible_basemap_tiles(BasemapKind::esri_ocean, 19, 0.5, 0.5, 14, 256, 256, 0).front().z, 10);
  EXPECT_EQ(visible_basemap_tiles(BasemapKind::custom, 12, 0.5, 0.5, 14, 256, 256, 0).front().z, 12);
  EXPECT_EQ(visible_basemap_tiles(BasemapKind::osm, 12, 0.5, 0.5, 14, 256, 256, 0).front().z, 14);
  // A custom maximum past the addressable range still yields valid tiles.
  const auto deep = visible_basemap_tiles(BasemapKind::custom, 255, 0.3, 0.7, 40, 512, 512, 0);
  ASSERT_FALSE(deep.empty());
  for (const auto& t : deep) {
    // Zoom 31 has 2^31 columns, which still fits an unsigned 32-bit number; a shift by 32 would be
    // undefined.
    EXPECT_EQ(t.z, 31);
    EXPECT_LT(t.x, 1u << 31);
    EXPECT_LT(t.y, 1u << 31);
  }
}

TEST(VisibleTiles, AntimeridianWrapsColumnsAndKeepsUnwrappedBounds) {
  const auto tiles = visible_tile_range(0.0, 0.5, 3, 512, 1, 20, 0);
  ASSERT_EQ(tiles.size(), 4u);  // rows 3 and 4 (the 1-pixel-high view straddles them), columns -1 and 0
  // Zoom 3 has 8 columns, each 0.125 wide. Column -1 is requested as -1 + 8 = 7 but keeps its left
  // edge at -0.125, so it is drawn west of column 0 and not at the far side of the world.
  EXPECT_EQ(tiles[0].x, 7u);
  EXPECT_FLOAT_EQ(tiles[0].min_x, -0.125f);
  EXPECT_FLOAT_EQ(tiles[0].max_x, 0.0f);
  EXPECT_EQ(tiles[1].x, 0u);
  EXPECT_FLOAT_EQ(tiles[1].min_x, 0.0f);
  EXPECT_FLOAT_EQ(tiles[1].max_x, 0.125f);
  EXPECT_EQ(tiles[0].y, 3u);
  EXPECT_EQ(tiles[2].y, 4u);
  EXPECT_FLOAT_EQ(tiles[2].min_y, 0.5f);
  for (const auto& t : tiles) EXPECT_EQ(t.z, 3);
}

TEST(VisibleTiles, RowsAreClampedToTheWorldAndOrderIsRowMajor) {
  // Top of the view north of the world's edge.
  const auto north = visible_tile_range(0.5, 0.01, 3, 256, 512, 20, 0);
  // The centre is at 0.01 * 8 = 0.08 rows and the view is two tiles high, so it spans -0.92 to
  // 1.08. Row -1 is dropped, not wrapped as a column would be.
  ASSERT_FALSE(north.empty());
  EXPECT_EQ(north.front().y, 0u);
  // Taller than the world: rows 0..n-1 once each.
  const auto tall = visible_tile_range(0.6, 0.5, 2, 1, 100000, 20, 0);
  ASSERT_EQ(tall.size(), 4u);
  for (std::uint32_t r = 0; r < 4; ++r) EXPECT_EQ(tall[r].y, r);
  // Row-major, columns west to east.
  const auto grid = visible_tile_range(0.5, 0.5, 4, 512, 512, 20, 0);
  // The centre is at 8 in both directions and the view is two tiles each way, so it spans 7 to 9;
  // tile 9 is only touched at its edge and left out.
  ASSERT_EQ(grid.size(), 4u);
  EXPECT_EQ((std::pair{grid[0].x, grid[0].y}), (std::pair{7u, 7u}));
  EXPECT_EQ((std::pair{grid[1].x, grid[1].y}), (std::pair{8u, 7u}));
  EXPECT_EQ((std::pair{grid[2].x, grid[2].y}), (std::pair{7u, 8u}));
  EXPECT_EQ((std::pair{grid[3].x, grid[3].y}), (std::pair{8u, 8u}));
}

TEST(VisibleTiles, WiderThanTheWorldRepeatsWrappedColumns) {
  // Zoom 2 view 3072 px wide: three world widths, 12 columns of 4 tiles.
  const auto tiles = visible_tile_range(0.5, 0.5, 2, 3072, 1, 20, 0);
  ASSERT_EQ(tiles.size(), 24u);  // two rows
  std::set<float> bounds;
  for (std::size_t i = 0; i < 12; ++i) {
    // The view spans 2 - 6 = -4 to 2 + 6 = 8. Column -4 wraps to 0, so the wrapped number is
    // simply i % 4.
    EXPECT_EQ(tiles[i].x, i % 4) << i;  // columns -4 to 7
    bounds.insert(tiles[i].min_x);
  }
  // The same tile appears three times, each with its own position, so every copy of the world can
  // be drawn.
  EXPECT_EQ(bounds.size(), 12u);
}

TEST(VisibleTiles, ZeroWidthOnAColumnBoundaryListsNothing) {
  // 0.5 * 8 is exactly 4, so rounding down and rounding up give the same column and the range
  // between them is empty. At 0.51 the position is 4.08, which gives column 4.
  EXPECT_TRUE(visible_tile_range(0.5, 0.5, 3, 0, 256, 20, 0).empty());
  // Off the boundary the zero-width view still touches one column (two rows here).
  EXPECT_EQ(visible_tile_range(0.51, 0.5, 3, 0, 256, 20, 0).size(), 2u);
}

TEST(RegionTiles, WholeWorldAtZoomsZeroAndOne) {
  const auto tiles = tiles_covering_bbox(-180, -90, 180, 90, 0, 1);
  // TileId is x, y, z. The list goes zoom by zoom, then row by row, with columns running fastest:
  // one tile at zoom 0 and four at zoom 1.
  const std::vector<TileId> want = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  EXPECT_EQ(tiles, want);
  // Corners in the other order give the same list.
  EXPECT_EQ(tiles_covering_bbox(180, 90, -180, -90, 0, 1), want);
}

TEST(RegionTiles, ZoomRangeIsCappedAt22) {
  const auto tiles = tiles_covering_bbox(10.0001, 50.0001, 10.0002, 50.0002, 21, 25);
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles.front().z, 21);
  EXPECT_EQ(tiles.back().z, 22);
  // A range that starts past the cap is empty; it is not pulled back to zoom 22.
  EXPECT_TRUE(tiles_covering_bbox(10, 50, 11, 51, 23, 25).empty());
}

TEST(RegionTiles, AntimeridianAndPolarLimits) {
  const auto across = tiles_covering_bbox(170, 10, 190, 10.5, 2, 2);
  // Columns are 90 degrees wide at zoom 2. Longitude 170 falls at 3.89 and 190 at 4.11, so the box
  // covers columns 3 and 4, and 4 wraps to 0.
  ASSERT_EQ(across.size(), 2u);
  EXPECT_EQ(across[0].x, 3u);
  EXPECT_EQ(across[1].x, 0u);
  // Latitude 89 is held to the Mercator limit, a hair north of row 0's edge.
  const auto polar = tiles_covering_bbox(0.1, 80, 0.2, 89, 3, 3);
  ASSERT_FALSE(polar.empty());
  EXPECT_EQ(polar.front().y, 0u);
  // A row of -1 stored unsigned would be a huge number, so this also catches a box that slips over
  // the north edge.
  for (const auto& t : polar) EXPECT_LT(t.y, 8u);
}

TEST(RegionTiles, EmptyBoxGivesItsTileUnlessOnAnEdge) {
  const auto inside = tiles_covering_bbox(10, 45, 10, 45, 4, 4);
  ASSERT_EQ(inside.size(), 1u);
  // Longitude 10 is at 190 / 360 * 16 = 8.44 and latitude 45 at about 5.76 rows, so rounding down
  // gives 8 and 5.
  EXPECT_EQ(inside[0], (TileId{8, 5, 4}));
  EXPECT_TRUE(tiles_covering_bbox(0, 0, 0, 0, 4, 4).empty());  // the world's centre is a tile corner
}

TEST(RegionTiles, NaNCornerDoesNotRunAway) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto tiles = tiles_covering_bbox(nan, 10, 20, 11, 3, 3);
  // Zoom 3 has 8 * 8 = 64 tiles in all. The test bounds only the size of the list, not which tiles
  // a NaN corner gives.
  EXPECT_LE(tiles.size(), 64u);
}

TEST(RegionRequests, UrlsAndCachePathsInListOrder) {
  const std::vector<TileId> tiles = {{1, 2, 3}, {5, 6, 7}};
  const std::filesystem::path folder = "/c/tiles/osm/default";
  const auto reqs = collect_requests(basemap_tile_requests(BasemapKind::osm, "", "", "", tiles, folder));
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_TRUE(reqs[0].url.ends_with("/3/1/2.png")) << reqs[0].url;
  // Cache paths run zoom, column, row and carry no extension, although the URL ends in .png.
  EXPECT_EQ(reqs[0].cache_path, folder / "3" / "1" / "2");
  EXPECT_EQ(reqs[1].cache_path, std::filesystem::path("/c/tiles/osm/default/7/5/6"));
  EXPECT_EQ(reqs[1].cache_path, tile_cache_file(folder, 7, 5, 6));
  // No raster URL: no requests.
  EXPECT_TRUE(collect_requests(basemap_tile_requests(BasemapKind::dark, "", "", "", tiles, folder)).empty());
  EXPECT_TRUE(
      collect_requests(basemap_tile_requests(BasemapKind::mapbox_dark, "", "", "", tiles, folder)).empty());
  EXPECT_TRUE(collect_requests(
                  basemap_tile_requests(BasemapKind::custom, "", "", "http://x/{z}/{x}/{y}", tiles, folder))
                  .empty());
}

TEST(RegionRequests, ProducedOneAtATime) {
  // The tile list and folder are temporaries that end with this statement, while the requests are
  // drawn later, so the generator has to hold them itself.
  auto reqs = basemap_tile_requests(BasemapKind::esri_topo, "", "", "",
                                    tiles_covering_bbox(-180, -85, 180, 85, 0, 1), "/f");
  auto first = reqs.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->cache_path, std::filesystem::path("/f/0/0/0"));
  int rest = 0;
  while (reqs.next()) ++rest;
  EXPECT_EQ(rest, 4);
  // Asking again after the end keeps giving nothing.
  EXPECT_FALSE(reqs.next());
}

}  // namespace
}  // namespace gustline
