// The window's vector tile pipeline against a loopback tile server: one
// template lookup, one download per tile, the disk cache, retries after a
// failure, and what a style or display-zoom change empties.

#include "app/tiles/vector_pipeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using Clock = std::chrono::steady_clock;

class VectorPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("GET", "/planet", [this](const FixtureRequest&) {
      ++template_asks;
      if (!serve_template) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>"};
      return FixtureResponse{200, {}, R"({"tiles":["https://vt.example/planet/{z}/{x}/{y}.pbf"]})"};
    });
    server.route_prefix("GET", "/planet/", [this](const FixtureRequest& r) {
      if (r.path == failing_path && failures_left > 0) {
        --failures_left;
        return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>Too many requests</html>"};
      }
      return FixtureResponse{200, {}, tile};
    });
    client = std::make_shared<const base::HttpClient>(test_support::rewritten_client_options(
        {{std::string(vector_tile_host()), server.base_url()}, {"https://vt.example", server.base_url()}}));
  }

  VectorTilePipeline make() {
    return make_vector_tile_pipeline(runtime, client, VectorPipelineConfig{dir.path(), kDefaultTileCacheCap},
                                     [this] { ++repaints; });
  }

  std::vector<VisibleTile> row(std::uint8_t z, std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    std::vector<VisibleTile> out;
    for (std::uint32_t x = x0; x <= x1; ++x) out.push_back(VisibleTile{0, 0, 0, 0, x, z, y});
    return out;
  }

  // Frames until `done` holds (at most a minute of real time, only reached on a
  // failure); returns the downloads started.
  template <class Done>
  std::size_t frames(VectorTilePipeline& p, VectorStyle style, double zoom,
                     const std::vector<VisibleTile>& tiles, Done done, Clock::time_point now = Clock::now()) {
    std::size_t started = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
      started += update_vector_tiles(p, style, zoom, tiles, now);
      if (done()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < deadline);
    return started;
  }

  std::size_t tile_requests() {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with("/planet/");
    return n;
  }

  test_support::FixtureServer server;
  test_support::TempDir dir;
  base::Runtime runtime{base::RuntimeOptions{2, 2}};
  std::shared_ptr<const base::HttpClient> client;
  std::string tile = test_support::write_vector_tile({{"water", {}}});
  std::atomic<int> template_asks{0}, repaints{0};
  bool serve_template = true;
  std::string failing_path;
  int failures_left = 0;
};

TEST_F(VectorPipelineTest, EachVisibleTileIsFetchedOnceAndCached) {
  auto p = make();
  const auto tiles = row(7, 50, 28, 30);
  const std::size_t started =
      frames(p, VectorStyle::Liberty, 7.2, tiles, [&] { return p.tiles.size() == 3; });
  EXPECT_EQ(started, 3u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(update_vector_tiles(p, VectorStyle::Liberty, 7.2, tiles, Clock::now()), 0u);
  EXPECT_EQ(tile_requests(), 3u);
  EXPECT_EQ(template_asks.load(), 1);
  EXPECT_EQ(base::read_build_tree_file(p.cache_folder.value() / "7" / "29" / "50.pbf").value(), tile);
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "vector" / "tilejson.txt").value(),
            "https://vt.example/planet/{z}/{x}/{y}.pbf");
  EXPECT_GE(repaints.load(), 3);
  // Decoded in the style asked for: Liberty's backdrop.
  const HeldVectorTile* t = p.tiles.peek(TileId{29, 50, 7});
  ASSERT_NE(t, nullptr);
  ASSERT_EQ((*t)->vertices.size(), 4u);
  EXPECT_EQ((*t)->vertices[0].r, srgb_to_linear(0xF7));
}

TEST_F(VectorPipelineTest, AnEvictedTileComesBackFromTheDiskCache) {
  auto p = make();
  p.tiles.set_capacity(2);
  auto tiles = row(7, 50, 28, 30);
  frames(p, VectorStyle::Dark, 7, tiles,
         [&] { return p.tiles.size() == 2 && p.requested.size() == 2 && tile_requests() == 3; });
  ASSERT_EQ(p.requested.size(), 2u);  // the tile pushed out may be asked for again
  std::optional<TileId> pushed_out;
  for (const auto& v : tiles)
    if (!p.requested.contains(TileId{v.x, v.y, v.z})) pushed_out = TileId{v.x, v.y, v.z};
  ASSERT_TRUE(pushed_out);
  // With three visible tiles and room for two, each arrival pushes out
  // another, which is asked for again: how many downloads start before the
  // first one is back depends on the machine's speed, but every one of them
  // reads its .pbf file, never the server.
  const std::size_t again = frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.peek(*pushed_out); });
  ASSERT_NE(p.tiles.peek(*pushed_out), nullptr);
  EXPECT_GE(again, 1u);
  EXPECT_EQ(tile_requests(), 3u);
}

// A cached tile damaged on disk (here a point flung far outside, as a
// flipped byte in a coordinate does) is fetched again and replaced instead
// of being drawn for as long as the file is there.
TEST_F(VectorPipelineTest, ADamagedCachedTileIsFetchedAgainAndReplaced) {
  test_support::MvtFeature stray(test_support::MvtGeom::polygon, {});
  stray.raw_geometry = {test_support::mvt_command(1, 1),
                        0,
                        0,
                        test_support::mvt_command(2, 2),
                        test_support::mvt_zigzag(4000),
                        test_support::mvt_zigzag(7'000'000),
                        test_support::mvt_zigzag(-4000),
                        0,
                        test_support::mvt_command(7, 1)};
  const std::string damaged = test_support::write_vector_tile({{"water", {stray}}});
  const fs::path file = vector_tile_cache_path(dir.path() / "vector", TileId{29, 50, 7});
  ASSERT_TRUE(store_tile_bytes(file, damaged));
  auto p = make();
  const auto tiles = row(7, 50, 29, 29);
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 1; });
  ASSERT_EQ(p.tiles.size(), 1u);
  EXPECT_EQ(tile_requests(), 1u);
  EXPECT_EQ(base::read_build_tree_file(file).value(), tile);
  // The served tile holds the backdrop alone: none of the stray polygon.
  EXPECT_EQ((*p.tiles.peek(TileId{29, 50, 7}))->vertices.size(), 4u);
}

TEST_F(VectorPipelineTest, AFailedTileIsRetriedAfterTheWaitAndNeverCachedBroken) {
  auto p = make();
  failing_path = "/planet/7/29/50.pbf";
  failures_left = 1;
  const auto tiles = row(7, 50, 28, 30);
  const auto t0 = Clock::now();
  frames(
      p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 2 && p.failed_at.size() == 1; }, t0);
  EXPECT_FALSE(fs::exists(p.cache_folder.value() / "7" / "29" / "50.pbf"));
  EXPECT_EQ(update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::seconds(4)), 0u);
  const std::size_t retried = frames(
      p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 3; }, t0 + std::chrono::seconds(6));
  EXPECT_EQ(retried, 1u);
  EXPECT_TRUE(fs::exists(p.cache_folder.value() / "7" / "29" / "50.pbf"));
}

// The tile index's host answering 503, then 200: no tile is asked for
// without the index, the index is asked again only after its wait (5 s, then
// 10 s: no lookup in between, however many frames), the failure names the
// host until the tiles load, and the map comes back when the host does.
TEST_F(VectorPipelineTest, AFailedTileIndexIsAskedAgainAfterItsWaitUntilItsHostAnswers) {
  serve_template = false;
  auto p = make();
  const auto tiles = row(7, 50, 28, 30);
  const auto t0 = Clock::now();
  const BasemapFailure down{"tiles.openfreemap.org", "answered HTTP 503"};
  // The frames of one instant: every answer taken, no new lookup due.
  const auto idle = [&](Clock::time_point at) {
    for (int i = 0; i < 50; ++i) EXPECT_EQ(update_vector_tiles(p, VectorStyle::Dark, 7, tiles, at), 0u);
    EXPECT_FALSE(p.template_requested) << "a lookup before its wait";
  };
  EXPECT_EQ(frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.template_failures == 1; }, t0), 0u);
  EXPECT_EQ(p.failure, std::optional(down));
  idle(t0 + std::chrono::milliseconds(4999));
  EXPECT_EQ(template_asks.load(), 1);

  const auto t1 = t0 + std::chrono::seconds(5);
  EXPECT_EQ(frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.template_failures == 2; }, t1), 0u);
  EXPECT_EQ(template_asks.load(), 2);
  EXPECT_EQ(p.failure, std::optional(down));
  idle(t1 + std::chrono::milliseconds(9999));  // the second wait is twice the first
  EXPECT_EQ(template_asks.load(), 2);
  EXPECT_EQ(tile_requests(), 0u);
  EXPECT_TRUE(p.requested.empty());

  serve_template = true;
  const std::size_t started =
      frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 3; }, t1 + std::chrono::seconds(10));
  EXPECT_EQ(started, 3u);
  EXPECT_EQ(template_asks.load(), 3);
  EXPECT_EQ(p.failure, std::nullopt) << "the tiles loaded";
  EXPECT_EQ(p.template_failures, 0u);
}

TEST_F(VectorPipelineTest, StyleAndSettledZoomChangesStartOver) {
  auto p = make();
  const auto tiles = row(9, 200, 120, 121);
  const auto t0 = Clock::now();
  frames(
      p, VectorStyle::Liberty, 9.4, tiles, [&] { return p.tiles.size() == 2; }, t0);
  ASSERT_EQ(p.display_zoom, 7);  // 9 is still settling
  update_vector_tiles(p, VectorStyle::Liberty, 9.45, tiles, t0 + std::chrono::milliseconds(100));
  EXPECT_EQ(p.zoom_change_target, 9);
  EXPECT_EQ(p.display_zoom, 7);
  // A different target restarts the wait.
  update_vector_tiles(p, VectorStyle::Liberty, 10.6, tiles, t0 + std::chrono::milliseconds(600));
  update_vector_tiles(p, VectorStyle::Liberty, 10.6, tiles, t0 + std::chrono::milliseconds(1200));
  EXPECT_EQ(p.display_zoom, 7);
  const VectorTileEpochRef before = p.epoch;
  update_vector_tiles(p, VectorStyle::Liberty, 10.6, tiles, t0 + std::chrono::milliseconds(1300));
  EXPECT_EQ(p.display_zoom, 11);
  EXPECT_NE(p.epoch, before) << "the settled zoom started over";
  const VectorTileEpochRef settled = p.epoch;
  frames(
      p, VectorStyle::Liberty, 10.6, tiles, [&] { return p.tiles.size() == 2; },
      t0 + std::chrono::milliseconds(1300));
  // Back at the display zoom before the wait is over: the pending change is dropped.
  update_vector_tiles(p, VectorStyle::Liberty, 11.6, tiles, t0 + std::chrono::milliseconds(1400));
  EXPECT_EQ(p.zoom_change_target, 12);
  update_vector_tiles(p, VectorStyle::Liberty, 10.9, tiles, t0 + std::chrono::milliseconds(1450));
  EXPECT_FALSE(p.zoom_change_target);
  EXPECT_EQ(p.display_zoom, 11);
  EXPECT_EQ(p.epoch, settled) << "a dropped change started over";

  const std::size_t requested_before = tile_requests();
  frames(
      p, VectorStyle::Bright, 10.9, tiles, [&] { return p.tiles.size() == 2; },
      t0 + std::chrono::milliseconds(1500));
  EXPECT_EQ(p.style, VectorStyle::Bright);
  EXPECT_NE(p.epoch, settled) << "the style started over";
  EXPECT_EQ(tile_requests(), requested_before);  // both came from the disk cache
  EXPECT_EQ((*p.tiles.peek(TileId{120, 200, 9}))->vertices[0].r, srgb_to_linear(0xFB));
}

TEST(VectorDisplayZoom, RoundsHalfAwayFromZero) {
  EXPECT_EQ(vector_display_zoom(9.4), 9);
  EXPECT_EQ(vector_display_zoom(9.5), 10);
  EXPECT_EQ(vector_display_zoom(-2.5), -3);
  EXPECT_EQ(vector_display_zoom(std::nan("")), 0);
  EXPECT_EQ(vector_display_zoom(1e12), std::numeric_limits<std::int32_t>::max());
}

TEST(VectorTileFiles, CachePathIsZoomColumnRow) {
  EXPECT_EQ(vector_tile_cache_path("/c/vector", TileId{120, 200, 9}), fs::path("/c/vector/9/120/200.pbf"));
}

}  // namespace
}  // namespace gustline
