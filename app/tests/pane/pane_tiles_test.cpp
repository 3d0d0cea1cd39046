// A pane's raster tiles each frame: the tiles of the view, the held-tile
// touch and trim with its releases, and the drain of finished tiles into
// uploads. Requests are held back (six jobs "in flight"), so nothing here
// fetches.

#include <gtest/gtest.h>

#include <cmath>

#include "app/pane/camera.hpp"
#include "app/pane/pane_tiles.hpp"
#include "app/render/mercator.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

class PaneTiles : public ::testing::Test {
 protected:
  base::Runtime runtime{base::RuntimeOptions{1, 1}};
  TileStore store = spawn_tile_store(runtime);
  RasterFrameState frame;
  base::VirtualClock clock{base::SysTime{} + std::chrono::hours{1000}};
  Pane pane;

  void SetUp() override {
    store.in_flight->store(kMaxRasterJobsInFlight);
    pane.center_x = mercator_x(-88);
    pane.center_y = mercator_y(41.6);
    pane.zoom = 6;
  }
  PaneTileFrame run(bool first, bool last, float w = 512, float h = 512,
                    BasemapKind kind = BasemapKind::osm) {
    return pane_raster_tiles(store, frame, kind, pane, w, h, 1.0f, first, last, clock);
  }
  void ready(TileKey k) {
    DecodedTile t;
    t.source = k.source;
    t.x = k.x;
    t.y = k.y;
    t.z = k.z;
    t.width = t.height = 1;
    t.pixels = {1, 2, 3, 255};
    store.tiles->send(RasterTileReady{std::move(t)});
  }
};

TEST_F(PaneTiles, FinishedTilesBecomeUploadsOnceAndFailuresWait) {
  const std::uint8_t osm = basemap_source_index(BasemapKind::osm);
  const TileKey a{osm, 16, 6, 23}, b{osm, 17, 6, 23};
  store.requested.insert(a);
  store.requested.insert(b);
  ready(a);
  store.tiles->send(RasterTileFailed{b, {"tile.osm.example", "answered HTTP 503"}, clock.now()});
  ready(a);  // a second answer for a tile already held
  auto f = run(true, true);
  ASSERT_EQ(f.uploads.size(), 1u);
  EXPECT_EQ(f.uploads[0].key, a);
  EXPECT_EQ(f.uploads[0].image.pixels, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  EXPECT_TRUE(store.held.contains(a));
  EXPECT_TRUE(store.requested.contains(a));
  EXPECT_FALSE(store.requested.contains(b));
  EXPECT_TRUE(store.failed_tiles.contains(b));
  EXPECT_EQ(store.hosts.at("tile.osm.example").failed_at, clock.now());
  // Only the first pane drains.
  ready(TileKey{osm, 18, 6, 23});
  EXPECT_TRUE(run(false, true).uploads.empty());
  EXPECT_EQ(run(true, true).uploads.size(), 1u);
}

TEST_F(PaneTiles, HeldTilesGrowWithTheViewsAndReleaseTheOldest) {
  const std::uint8_t osm = basemap_source_index(BasemapKind::osm);
  // 520 tiles far from the view, oldest first.
  for (std::uint32_t i = 0; i < 520; ++i) {
    const TileKey k{osm, i, 12, 7};
    store.requested.insert(k);
    ready(k);
  }
  auto f = run(true, false);
  EXPECT_EQ(f.uploads.size(), 520u);
  // The default held map holds 512: eight went out while draining, waiting
  // for the last pane to hand them over.
  EXPECT_TRUE(f.releases.empty());
  EXPECT_EQ(store.held.size(), 512u);
  auto last = run(false, true);
  ASSERT_EQ(last.releases.size(), 8u);
  EXPECT_EQ(last.releases[0], (TileKey{osm, 0, 12, 7}));
  EXPECT_FALSE(store.requested.contains(last.releases[0]));

  // Panes showing 600 tiles in all: the held map grows to 616 instead of
  // dropping tiles on screen.
  frame.frame_tile_count = 600;
  EXPECT_TRUE(run(false, true, 0, 0, BasemapKind::dark).releases.empty());
  EXPECT_EQ(store.held.capacity(), 616u);
  EXPECT_EQ(frame.frame_tile_count, 0u);
  for (std::uint32_t i = 0; i < 100; ++i) ready(TileKey{osm, i, 13, 7});
  run(true, false, 0, 0, BasemapKind::dark);
  EXPECT_EQ(store.held.size(), 612u);
  EXPECT_TRUE(frame.releases.empty());
}

TEST_F(PaneTiles, VisibleTilesWrapAtTheAntimeridianAndTouchTheHeldOnes) {
  pane.center_x = 0.0001;
  pane.center_y = 0.5;
  pane.zoom = 3;
  auto f = run(true, true, 600, 256);
  ASSERT_FALSE(f.visible.empty());
  bool west_of_antimeridian = false;
  for (const TileQuad& q : f.visible) {
    EXPECT_LT(q.x, 8u);
    EXPECT_EQ(q.z, 3);
    EXPECT_EQ(q.x, static_cast<std::uint32_t>(std::lround(q.min_x * 8) + 8) % 8) << q.min_x;
    west_of_antimeridian = west_of_antimeridian || q.min_x < 0;
  }
  EXPECT_TRUE(west_of_antimeridian);
  // Tiles on screen are touched before the drain, so a new tile pushes out
  // an older one that is off screen instead.
  const std::uint8_t osm = basemap_source_index(BasemapKind::osm);
  const TileKey on_screen{osm, f.visible[0].x, 3, f.visible[0].y};
  ready(on_screen);
  for (std::uint32_t i = 0; i < 511; ++i) ready(TileKey{osm, i, 14, 9});
  run(true, true, 600, 256);
  ASSERT_EQ(store.held.size(), 512u);
  ready(TileKey{osm, 999, 14, 9});
  run(true, true, 600, 256);
  EXPECT_TRUE(store.held.contains(on_screen));
  EXPECT_FALSE(store.held.contains(TileKey{osm, 0, 14, 9}));
}

TEST(PaneTileRules, ZoomBiasAndRasterKinds) {
  using enum BasemapKind;
  EXPECT_EQ(raster_zoom_bias(osm, false, 1.0f), 0);
  EXPECT_EQ(raster_zoom_bias(osm, true, 2.0f), 1);
  EXPECT_EQ(raster_zoom_bias(osm, true, 1.4f), 0);
  EXPECT_EQ(raster_zoom_bias(osm, true, 1.5f), 1);  // log2 1.5 = 0.58 rounds up
  EXPECT_EQ(raster_zoom_bias(osm, true, 4.0f), 1);
  EXPECT_EQ(raster_zoom_bias(carto_dark, true, 2.0f), 0);
  EXPECT_EQ(raster_zoom_bias(carto_dark, false, 2.0f), 1);
  EXPECT_EQ(raster_zoom_bias(mapbox_dark, false, 2.0f), 0);
  EXPECT_EQ(raster_zoom_bias(maptiler_topo, true, 2.0f), 0);
  for (const BasemapKind k : {dark, light, none, liberty, bright, positron, midnight, automatic})
    EXPECT_FALSE(has_raster_tiles(k)) << basemap_key(k);
  for (const BasemapKind k : {osm, satellite, custom, hybrid_satellite, goes_east})
    EXPECT_TRUE(has_raster_tiles(k)) << basemap_key(k);
}

}  // namespace
}  // namespace gustline
