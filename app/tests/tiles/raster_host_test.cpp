// The raster basemaps' tile hosts against a loopback tile server: a host that
// fails costs one request per wait, not one per tile, and its first good
// answer brings every missing tile of the view back at once; a host that
// takes requests and never answers is named on the map before its requests
// end, and the tiles beyond its share are never sent.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/tiles/tile_host.hpp"
#include "app/tiles/tile_store.hpp"
#include "base/runtime.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

constexpr std::string_view kOsmService = "https://tile.openstreetmap.org";
constexpr std::string_view kOsmTileHost = "tile.openstreetmap.org";

class RasterTileHost : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route_prefix("GET", "/5/", [this](const FixtureRequest&) {
      if (silent.load()) {
        FixtureResponse none;
        none.silent = true;
        return none;
      }
      if (down.load()) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Down</html>"};
      return FixtureResponse{200, {{"Content-Type", "image/png"}}, png};
    });
    TileStoreConfig c;
    c.cache_folder = dir.path();
    for (std::string_view host : tile_service_hosts())
      c.rewrites.push_back({std::string(host), host == kOsmService ? server.base_url() : server.base_url() + "/other"});
    store = spawn_tile_store(runtime, c);
  }

  // Two rows of eight tiles at zoom 5.
  static std::vector<VisibleTile> view() {
    std::vector<VisibleTile> out;
    for (std::uint32_t y = 3; y <= 4; ++y)
      for (std::uint32_t x = 0; x < 8; ++x) out.push_back(VisibleTile{0, 0, 0, 0, x, 5, y});
    return out;
  }

  // One frame of the map pane: the requests, then the answers.
  void frame(const std::vector<VisibleTile>& tiles) {
    request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock);
    apply_raster_tile_results(store, clock, [](DecodedTile&& t) { return HeldTile{nullptr, t.width, t.height}; });
  }

  // Frames at the clock's instant until `done` holds (a minute of real time
  // at most, reached only on a failure).
  template <class Done>
  bool frames_until(const std::vector<VisibleTile>& tiles, Done done) {
    return test_support::wait_until(
        [&] {
          frame(tiles);
          return done();
        },
        60s, 2ms);
  }

  // Every job answered and taken, at the clock's instant.
  bool settle(const std::vector<VisibleTile>& tiles) {
    return frames_until(tiles, [&] { return store.in_flight->load() == 0; });
  }

  std::size_t held(const std::vector<VisibleTile>& tiles) const {
    std::size_t n = 0;
    for (const VisibleTile& t : tiles) n += store.held.contains(TileKey{source, t.x, t.z, t.y});
    return n;
  }

  test_support::FixtureServer server;
  test_support::TempDir dir;
  base::Runtime runtime{base::RuntimeOptions{.worker_threads = 8, .blocking_threads = 2}};
  TileStore store;
  base::VirtualClock clock{base::parse_rfc3339("2026-05-01T12:00:00Z").value()};
  const std::uint8_t source = basemap_source_index(BasemapKind::osm);
  const std::string png = tile_fixtures::encode_png(4, 4);
  std::atomic<bool> down{false}, silent{false};
};

// The host answering 503 for three rounds, then healthy, under a view of 16
// tiles: at most the host's share goes out at first and then a single probe
// each time the wait has passed; the probe's good answer has every other
// missing tile asked for in that instant; the log says each change once.
TEST_F(RasterTileHost, TheWholeViewComesBackWithItsHost) {
  test_support::LogCapture log("info");
  down = true;
  const auto tiles = view();
  ASSERT_TRUE(frames_until(tiles, [&] { return store.in_flight->load() == 0 && !store.failures.empty(); }));
  // More frames of that instant ask nothing more of the failing host.
  for (int i = 0; i < 50; ++i) frame(tiles);
  ASSERT_TRUE(settle(tiles));
  const std::size_t first_round = server.request_count();
  EXPECT_GE(first_round, 1u);
  EXPECT_LE(first_round, kMaxTileRequestsPerHost) << "every tile asked of a host that fails";
  ASSERT_EQ(store.failures.count(source), 1u);
  EXPECT_EQ(store.failures[source], (BasemapFailure{std::string(kOsmTileHost), "answered HTTP 503"}));

  for (std::size_t round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    clock.advance(4999ms);
    for (int i = 0; i < 20; ++i) frame(tiles);
    ASSERT_TRUE(settle(tiles));
    EXPECT_EQ(server.request_count(), first_round + round - 1) << "asked before the host's wait";
    clock.advance(1ms);
    ASSERT_TRUE(frames_until(tiles, [&] { return server.request_count() > first_round + round - 1; }));
    for (int i = 0; i < 20; ++i) frame(tiles);
    ASSERT_TRUE(settle(tiles));
    EXPECT_EQ(server.request_count(), first_round + round) << "more than one probe a wait";
  }
  EXPECT_EQ(held(tiles), 0u);

  // Back: the next probe answers, and the rest go at that same instant.
  down = false;
  clock.advance(5s);
  const std::size_t before = server.request_count();
  ASSERT_TRUE(frames_until(tiles, [&] { return held(tiles) == tiles.size(); }))
      << "held " << held(tiles) << " of " << tiles.size() << " at the instant of the host's first good answer";
  EXPECT_EQ(server.request_count() - before, tiles.size()) << "each missing tile once";
  EXPECT_TRUE(store.failures.empty());
  EXPECT_EQ(log.count("tile host tile.openstreetmap.org answered HTTP 503"), 1u) << "one line for the host going down";
  EXPECT_EQ(log.count("tile host tile.openstreetmap.org answers again"), 1u);
  EXPECT_EQ(log.count("/5/"), 0u) << "a line per tile";
}

// A host that takes requests and never answers: named on the map ("sent
// nothing for 10 s") once the silence limit has passed, before the client's
// stall limit ends the requests; the tiles beyond its share wait in the
// frame's queue, never sent, so none of them times out.
TEST_F(RasterTileHost, ASilentHostIsNamedAndItsQueuedTilesAreNotSent) {
  silent = true;
  auto options = tile_http_client_options(store.client->options().rewrites);
  // The held requests end within the test, not after the usual 30 s.
  options.stall_timeout = 4s;
  store.client = std::make_shared<const base::HttpClient>(options);
  const auto tiles = view();
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        frame(tiles);
        return server.request_count() >= kMaxTileRequestsPerHost;
      },
      60s, 2ms));
  for (int i = 0; i < 50; ++i) frame(tiles);
  clock.advance(kTileHostSilence - 1ms);
  frame(tiles);
  EXPECT_TRUE(store.failures.empty()) << "named before its silence limit";
  clock.advance(1ms);
  frame(tiles);
  ASSERT_EQ(store.failures.count(source), 1u) << "the silent host is not named";
  EXPECT_EQ(basemap_failure_line(store.failures[source]),
            "Basemap unavailable \u2014 tile.openstreetmap.org sent nothing for 10 s; waiting for it");
  EXPECT_EQ(server.closed_stalls(), 0u) << "named only after its requests had ended";
  // The stall limit ends the six held requests; the other ten were never sent.
  ASSERT_TRUE(frames_until(tiles, [&] { return server.closed_stalls() >= kMaxTileRequestsPerHost && store.in_flight->load() == 0; }));
  for (int i = 0; i < 50; ++i) frame(tiles);
  ASSERT_TRUE(settle(tiles));
  EXPECT_EQ(server.request_count(), kMaxTileRequestsPerHost) << "a queued tile was sent to the silent host";
  ASSERT_EQ(store.failures.count(source), 1u);
  EXPECT_EQ(store.failures[source], (BasemapFailure{std::string(kOsmTileHost), "did not answer in time"}));
}

// The disk cache answers while the host is down: a cached tile is drawn
// whatever the host's state, and only the tiles the cache lacks wait for it.
TEST_F(RasterTileHost, CachedTilesShowWhileTheirHostIsDown) {
  down = true;
  const auto tiles = view();
  for (std::size_t i = 0; i < tiles.size(); i += 2) {
    const VisibleTile& t = tiles[i];
    const auto file = raster_tile_cache_path(*store.tile_folder, BasemapKind::osm, false, "", std::nullopt, t.z,
                                             t.x, t.y);
    ASSERT_TRUE(store_tile_bytes(file, png));
  }
  ASSERT_TRUE(frames_until(tiles, [&] { return held(tiles) == tiles.size() / 2 && !store.failures.empty(); }));
  for (int i = 0; i < 50; ++i) frame(tiles);
  ASSERT_TRUE(settle(tiles));
  EXPECT_EQ(held(tiles), tiles.size() / 2);
  EXPECT_LE(server.request_count(), kMaxTileRequestsPerHost);
  down = false;
  clock.advance(5s);
  ASSERT_TRUE(frames_until(tiles, [&] { return held(tiles) == tiles.size(); }));
  EXPECT_LE(server.request_count(), kMaxTileRequestsPerHost + tiles.size() / 2) << "a cached tile was downloaded";
}

}  // namespace
}  // namespace gustline
