// The window's vector tile pipeline against a loopback tile server: one
// template lookup, one download per tile, the disk cache, the tile host's
// back-off and recovery, and what a style or display-zoom change empties.

#include "app/tiles/vector_pipeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"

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
      if (template_silent.load()) {
        FixtureResponse none;
        none.silent = true;
        return none;
      }
      if (!serve_template) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>"};
      return FixtureResponse{200, {}, R"({"tiles":["https://vt.example/planet/{z}/{x}/{y}.pbf"]})"};
    });
    server.route_prefix("GET", "/planet/", [this](const FixtureRequest& r) {
      if (host_down.load()) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Down</html>"};
      if (host_silent.load()) {
        FixtureResponse held{200, {}, ""};
        held.stall = true;
        return held;
      }
      if (r.path == failing_path && failures_left > 0) {
        --failures_left;
        return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>Too many requests</html>"};
      }
      return FixtureResponse{200, {}, tile};
    });
    auto options = test_support::rewritten_client_options(
        {{std::string(vector_tile_host()), server.base_url()}, {"https://vt.example", server.base_url()}});
    // A held request ends within the test, not after the usual 30 s.
    options.stall_timeout = std::chrono::seconds(4);
    client = std::make_shared<const base::HttpClient>(options);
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
  // Workers enough for a host's share of requests at once: a request that
  // waits for a worker is not on the wire yet.
  base::Runtime runtime{base::RuntimeOptions{kMaxTileRequestsPerHost + 2, 2}};
  std::shared_ptr<const base::HttpClient> client;
  std::string tile = test_support::write_vector_tile({{"water", {}}});
  std::atomic<int> template_asks{0}, repaints{0};
  bool serve_template = true;
  std::string failing_path;
  int failures_left = 0;
  std::atomic<bool> host_down{false}, host_silent{false}, template_silent{false};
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
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 2 && tile_requests() == 3; });
  std::optional<TileId> pushed_out;
  for (const auto& v : tiles)
    if (!p.tiles.peek(TileId{v.x, v.y, v.z})) pushed_out = TileId{v.x, v.y, v.z};
  ASSERT_TRUE(pushed_out);
  // With three visible tiles and room for two, each arrival pushes out
  // another, which is asked for again: every time from its .pbf file,
  // never the server.
  const std::size_t again = frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.peek(*pushed_out); });
  ASSERT_NE(p.tiles.peek(*pushed_out), nullptr);
  EXPECT_EQ(again, 0u) << "an evicted tile was downloaded again";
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

// One tile's body an error page served as 200 while its host answers the
// rest: never cached, and asked again as soon as the host has answered.
TEST_F(VectorPipelineTest, AFailedTileIsAskedAgainOnceItsHostAnswersAndNeverCachedBroken) {
  auto p = make();
  failing_path = "/planet/7/29/50.pbf";
  failures_left = 1;
  const auto tiles = row(7, 50, 28, 30);
  const auto t0 = Clock::now();
  TileHostHealth& host = p.hosts["vt.example"];
  // Asked again at once when the others' answers came after the failure,
  // else as the probe once the host's wait has passed. Quiet only once the
  // tiles were asked: before the index has come nothing is in flight either.
  frames(p, VectorStyle::Dark, 7, tiles,
         [&] { return !p.requested.empty() && host.in_flight == 0 && p.requested.size() == p.tiles.size(); }, t0);
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 3; }, t0 + tile_host_retry_delay(1));
  ASSERT_EQ(p.tiles.size(), 3u);
  EXPECT_EQ(tile_requests(), 4u);
  EXPECT_EQ(server.request_count("GET", "/planet/7/29/50.pbf"), 2u);
  EXPECT_EQ(base::read_build_tree_file(p.cache_folder.value() / "7" / "29" / "50.pbf").value(), tile)
      << "the error page was kept";
  EXPECT_EQ(p.failure, std::nullopt);
}

// A tile that always fails while its host answers every other: it costs a
// request per host wait, not one per frame, and a tile that comes into
// view meanwhile is asked for at once, not held up behind it.
TEST_F(VectorPipelineTest, OneBrokenTileNeitherStormsItsHostNorHoldsUpTheView) {
  auto p = make();
  failing_path = "/planet/7/29/50.pbf";
  failures_left = 1'000'000;
  auto tiles = row(7, 50, 28, 30);
  const auto t0 = Clock::now();
  TileHostHealth& host = p.hosts["vt.example"];
  frames(p, VectorStyle::Dark, 7, tiles,
         [&] { return p.tiles.size() == 2 && host.state == TileHostState::failing && host.in_flight == 0; }, t0);
  for (int i = 0; i < 50; ++i) update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0);
  const std::size_t broken = server.request_count("GET", failing_path);
  EXPECT_LE(broken, tiles.size()) << "the broken tile was asked for frame after frame";
  EXPECT_EQ(p.failure, std::optional(BasemapFailure{"vt.example", "sent no map data"}));
  // A pan brings a new tile in before the broken one in the view's order.
  tiles.insert(tiles.begin(), VisibleTile{0, 0, 0, 0, 27, 7, 50});
  const auto t1 = t0 + tile_host_retry_delay(host.failures);
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == 3 && host.in_flight == 0; }, t1);
  EXPECT_NE(p.tiles.peek(TileId{27, 50, 7}), nullptr)
      << "the new tile waited behind the broken one: host state " << int(host.state) << " failures "
      << host.failures << " in flight " << host.in_flight << " requests " << tile_requests();
  for (int i = 0; i < 50; ++i) update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t1);
  EXPECT_LE(server.request_count("GET", failing_path), broken + tiles.size());
}

// The tile host answering 503 for a while, then healthy, over a view of 16
// tiles. While it is down it costs one request per wait, not one per tile:
// at most six at first, then a single probe each time the host's wait has
// passed. The first good answer brings the whole view back at that instant,
// every missing tile asked for at once; the log says each change once.
TEST_F(VectorPipelineTest, TheWholeViewComesBackWithItsHost) {
  test_support::LogCapture log("info");
  host_down = true;
  auto p = make();
  std::vector<VisibleTile> tiles = row(7, 50, 20, 27);
  for (const VisibleTile& v : row(7, 51, 20, 27)) tiles.push_back(v);
  const auto t0 = Clock::now();
  TileHostHealth& host = p.hosts["vt.example"];
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return host.state == TileHostState::failing && host.in_flight == 0; },
         t0);
  const std::size_t first_round = tile_requests();
  EXPECT_GE(first_round, 1u);
  EXPECT_LE(first_round, kMaxTileRequestsPerHost) << "more than the host's share went out at once";
  EXPECT_EQ(host.failures, 1u) << "one round of failures counts once";
  EXPECT_EQ(p.failure, std::optional(BasemapFailure{"vt.example", "answered HTTP 503"}));
  for (int i = 0; i < 30; ++i) update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::milliseconds(4999));
  EXPECT_EQ(tile_requests(), first_round) << "asked again before the host's wait";

  // Each wait lets one probe go, whatever the number of missing tiles.
  auto at = t0;
  for (std::uint32_t round = 2; round <= 4; ++round) {
    at += tile_host_retry_delay(host.failures);
    frames(p, VectorStyle::Dark, 7, tiles, [&] { return host.failures == round && host.in_flight == 0; }, at);
    EXPECT_EQ(tile_requests(), first_round + round - 1) << "round " << round;
  }
  EXPECT_EQ(p.tiles.size(), 0u);

  host_down = false;
  at += tile_host_retry_delay(host.failures);
  const std::size_t before = tile_requests();
  // One instant: the probe's answer lets every other tile go.
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.tiles.size() == tiles.size(); }, at);
  ASSERT_EQ(p.tiles.size(), tiles.size()) << "the view did not come back with its host";
  EXPECT_EQ(tile_requests() - before, tiles.size()) << "each missing tile once";
  EXPECT_EQ(host.state, TileHostState::healthy);
  EXPECT_EQ(p.failure, std::nullopt);
  EXPECT_EQ(log.count("tile host vt.example answered HTTP 503"), 1u) << "one line for the host going down";
  EXPECT_EQ(log.count("tile host vt.example answers again"), 1u);
  EXPECT_EQ(log.count("/planet/7/"), 0u) << "a line per tile";
}

// A host that takes requests and sends nothing: named on the map once the
// silence limit has passed with requests out (well before the client's
// stall limit ends them), and the tiles beyond its share stay queued, never
// sent, so none of them can time out.
TEST_F(VectorPipelineTest, ASilentHostIsNamedAndItsQueuedTilesAreNotSent) {
  host_silent = true;
  auto p = make();
  EXPECT_EQ(p.host_silence, std::chrono::seconds(2)) << "half the client's stall limit";
  std::vector<VisibleTile> tiles = row(7, 50, 20, 29);
  const auto t0 = Clock::now();
  TileHostHealth& host = p.hosts["vt.example"];
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return host.in_flight == kMaxTileRequestsPerHost; }, t0);
  ASSERT_EQ(host.in_flight, kMaxTileRequestsPerHost);
  test_support::wait_until([&] { return tile_requests() == kMaxTileRequestsPerHost; }, std::chrono::seconds(30),
                           std::chrono::milliseconds(5));
  update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::milliseconds(1999));
  EXPECT_EQ(p.failure, std::nullopt) << "named before its silence limit";
  update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::seconds(2));
  EXPECT_EQ(host.state, TileHostState::silent);
  ASSERT_TRUE(p.failure);
  EXPECT_EQ(basemap_failure_line(*p.failure),
            "Basemap unavailable \u2014 vt.example sent nothing for 2 s; waiting for it");
  // The stall limit ends the held requests; the other four were never sent.
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return host.state == TileHostState::failing && host.in_flight == 0; },
         t0 + std::chrono::seconds(2));
  EXPECT_EQ(tile_requests(), kMaxTileRequestsPerHost);
  EXPECT_EQ(p.failure, std::optional(BasemapFailure{"vt.example", "did not answer in time"}));
  EXPECT_EQ(host.failures, 1u);
}

// The tile index's host taking the lookup and sending nothing (a fresh
// profile, so no index on disk): the map names the host once the silence
// limit has passed, before the stall limit ends the lookup, and then says
// what that ending was.
TEST_F(VectorPipelineTest, ASilentIndexHostIsNamedBeforeItsLookupEnds) {
  template_silent = true;
  auto p = make();
  const auto tiles = row(7, 50, 28, 30);
  const auto t0 = Clock::now();
  update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0);
  ASSERT_TRUE(p.template_requested);
  ASSERT_TRUE(test_support::wait_until([&] { return template_asks.load() == 1; }, std::chrono::seconds(30),
                                       std::chrono::milliseconds(5)));
  update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::milliseconds(1999));
  EXPECT_EQ(p.failure, std::nullopt) << "named before its silence limit";
  update_vector_tiles(p, VectorStyle::Dark, 7, tiles, t0 + std::chrono::seconds(2));
  ASSERT_TRUE(p.failure) << "the silent index host is not named";
  EXPECT_EQ(basemap_failure_line(*p.failure),
            "Basemap unavailable \u2014 tiles.openfreemap.org sent nothing for 2 s; waiting for it");
  EXPECT_EQ(server.closed_stalls(), 0u) << "named only once the lookup had ended";
  // The stall limit ends the lookup: a failure like any other, asked again after its wait.
  frames(p, VectorStyle::Dark, 7, tiles, [&] { return p.template_failures == 1; }, t0 + std::chrono::seconds(2));
  EXPECT_EQ(p.failure, std::optional(BasemapFailure{"tiles.openfreemap.org", "did not answer in time"}));
  EXPECT_EQ(tile_requests(), 0u);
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
