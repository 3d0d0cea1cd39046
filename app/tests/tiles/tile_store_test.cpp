/*
 * Exercises the tile store from start to shutdown: its cache folder and pruning, the one-shot
 * fetch that runs without a map pane, and the pane's own cycle of requests and results. In that
 * cycle a test calls request_visible_raster_tiles and apply_raster_tile_results in turn, because a
 * tile is first read from the cache and goes to the host only after the miss has been applied.
 * Host and tile waits run on a virtual clock the tests move by hand, while real threads and a
 * local server do the work. Tests therefore poll with eventually and do not expect an answer at
 * once.
 */
#include "app/tiles/tile_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/compress.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using test_support::FixtureServer;

// Carries the scheme and no trailing slash, as the entries of tile_service_hosts do; all_hosts_to
// compares the two as whole strings.
constexpr std::string_view kOsm = "https://tile.openstreetmap.org";

// Polls on the calling thread until the predicate holds or the limit passes. Many predicates also
// do the work, such as requesting and applying tiles, so they run again on each poll and must add
// up their counts outside the lambda.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 20s) {
  // This is real time and has nothing to do with the virtual clock, which stands still while a
  // test polls.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TileStoreConfig config(std::optional<fs::path> folder, std::uint64_t cap = kDefaultTileCacheCap,
                       std::vector<base::HttpRewrite> rewrites = {}) {
  TileStoreConfig c;
  c.cache_folder = std::move(folder);
  c.cache_cap = cap;
  c.rewrites = std::move(rewrites);
  return c;
}

// Every tile host to the server: OSM at its root, the others under "/other"
// where nothing answers.
std::vector<base::HttpRewrite> all_hosts_to(const FixtureServer& server) {
  std::vector<base::HttpRewrite> r;
  // Each listed service is redirected, so a test that asks for another kind of map gets a quick
  // failure from the local server and no request goes out to the real host.
  for (std::string_view host : tile_service_hosts())
    r.push_back({std::string(host), host == kOsm ? server.base_url() : server.base_url() + "/other"});
  return r;
}

// Tiles in columns 0 to count - 1 of row 3. The fields after the four bounds are x, z, y; the
// bounds stay zero because these tests look only at the tile numbers.
std::vector<VisibleTile> row_of_tiles(std::uint32_t count, std::uint8_t z = 5) {
  std::vector<VisibleTile> out;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(VisibleTile{0, 0, 0, 0, i, z, 3});
  return out;
}

TEST(TileStoreSpawn, StartsIdleWithTheConfiguredFolderNotYetMade) {
  base::Runtime runtime;
  test_support::TempDir dir;
  TileStore store = spawn_tile_store(runtime, config(dir.path()));
  EXPECT_EQ(store.runtime, &runtime);
  ASSERT_TRUE(store.tile_folder);
  EXPECT_EQ(*store.tile_folder, dir.path() / "tiles");
  EXPECT_FALSE(fs::exists(*store.tile_folder));  // the first cache write makes it
  EXPECT_EQ(store.in_flight->load(), 0u);
  EXPECT_EQ(store.custom_max_zoom, 19);
  EXPECT_FALSE(store.high_dpi);
  EXPECT_FALSE(store.satellite_time);
  EXPECT_EQ(store.held.capacity(), 512u);
  EXPECT_TRUE(store.requested.empty());
  EXPECT_EQ(store.client->options().timeout, 30s);
  EXPECT_EQ(store.client->options().connect_timeout, 10s);
  EXPECT_TRUE(store.client->options().user_agent.starts_with("Mozilla/5.0 (compatible; gustline/0.0; +"));
  EXPECT_TRUE(store.client->options().user_agent.ends_with(")"));

  // Without a cache folder in the configuration the store has no tile folder at all, rather than a
  // default one.
  TileStore no_cache = spawn_tile_store(runtime);
  EXPECT_FALSE(no_cache.tile_folder);
}

TEST(TileStoreSpawn, ConfigTakesThePerUserCacheFolder) {
  test_support::TempHome home;
  // The temporary home is set up first because the cache folder is looked up in this call. Zero
  // asks for the default cap; other values count units of 1,048,576 bytes, so 2 gives 2,097,152.
  const TileStoreConfig c = tile_store_config(0);
  ASSERT_TRUE(c.cache_folder);
  EXPECT_EQ(*c.cache_folder, home.cache_home() / "gustline" / "cache");
  EXPECT_EQ(c.cache_cap, kDefaultTileCacheCap);
  EXPECT_EQ(tile_store_config(2).cache_cap, 2u * 1'048'576u);
  base::Runtime runtime;
  const TileStore store = spawn_tile_store(runtime, c);
  EXPECT_EQ(*store.tile_folder, home.cache_home() / "gustline" / "cache" / "tiles");
}

TEST(TileStoreSpawn, PrunesTheTileFolderInTheBackground) {
  base::Runtime runtime;
  test_support::TempDir dir;
  const fs::path tiles = dir.path() / "tiles";
  // The files are 300, 200 and 100 seconds old, in the order they are made.
  int age = 300;
  for (auto [name, size] :
       {std::pair{"osm/default/1/0/0", 60}, {"osm/default/1/0/1", 50}, {"terrarium/1/1/1", 40}}) {
    fs::create_directories((tiles / name).parent_path());
    // The temporary stream closes at the end of this statement. If it stayed open, a later flush
    // could replace the write time set next.
    std::ofstream(tiles / name) << std::string(static_cast<std::size_t>(size), 'x');
    fs::last_write_time(tiles / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    age -= 100;
  }
  // Two stores in one process: both prune, oldest first, and stop at the cap.
  TileStore a = spawn_tile_store(runtime, config(dir.path(), 100));
  // The files take 60 + 50 + 40 = 150 bytes. Removing the oldest leaves 90, which is under the cap
  // of 100, so neither prune may go on to a second file even though both work on the same folder.
  TileStore b = spawn_tile_store(runtime, config(dir.path(), 100));
  EXPECT_TRUE(eventually([&] { return !fs::exists(tiles / "osm/default/1/0/0"); }));
  // Both prunes have finished once the runtime has shut down: what is left then stays.
  runtime.shutdown();
  EXPECT_TRUE(fs::exists(tiles / "osm/default/1/0/1"));
  EXPECT_TRUE(fs::exists(tiles / "terrarium/1/1/1"));
}

TEST(TileStoreSpawn, DroppingTheStoreClosesItsChannels) {
  base::Runtime runtime;
  std::shared_ptr<base::Channel<RasterTileResult>> a;
  std::shared_ptr<base::Channel<BasemapThumbnail>> b;
  {
    TileStore store = spawn_tile_store(runtime);
    // These copies keep the channels alive after the store is gone, so their closed state can
    // still be read.
    a = store.tiles;
    b = store.thumbnail_results;
    TileStore moved = std::move(store);  // the moved-from store closes nothing
    EXPECT_FALSE(a->closed());
  }
  EXPECT_TRUE(a->closed());
  EXPECT_TRUE(b->closed());
  // A job that finishes after the store is gone has its message refused, not queued.
  EXPECT_FALSE(a->send(RasterTileFailed{}));
}

class HeadlessFetch : public ::testing::Test {
 protected:
  FixtureServer server;
  // Only these two hosts are redirected, and the tests here request from no others. Log messages
  // still name the public host, not the local address.
  base::HttpClient client{tile_http_client_options(
      {{std::string(kOsm), server.base_url()}, {"https://api.mapbox.com", server.base_url()}})};
  // Built last, so it records nothing from the set-up of the members above.
  tile_fixtures::LogCapture log;
};

TEST_F(HeadlessFetch, FailedTilesAreLeftOutWithOneWarningEach) {
  server.route_prefix("GET", "/5/", [](const FixtureRequest& r) {
    if (r.path == "/5/1/3.png") return FixtureResponse{404, {}, "gone"};
    if (r.path == "/5/2/3.png")
      return FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>oops</html>"};
    return FixtureResponse{200, {{"Content-Type", "image/png"}}, tile_fixtures::encode_png(4, 4)};
  });
  const auto tiles = row_of_tiles(4);
  // The call returns when all tiles are settled. Results keep the order of the input with the
  // failures left out, so columns 0 and 3 end up next to each other.
  const auto got = fetch_raster_tiles(BasemapKind::osm, tiles, "", "", client);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].x, 0u);
  EXPECT_EQ(got[1].x, 3u);
  EXPECT_EQ(got[1].source, 4);
  EXPECT_EQ(got[1].width, 4u);
  const auto warnings = log.messages("WARN");
  ASSERT_EQ(warnings.size(), 2u);
  // Warnings come in tile order even though the requests run side by side. The wording tells a
  // failed request, tile 1, from a reply that is no image, tile 2.
  EXPECT_TRUE(warnings[0].starts_with("tile fetch https://tile.openstreetmap.org/5/1/3.png: "))
      << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("tile decode https://tile.openstreetmap.org/5/2/3.png: "))
      << warnings[1];
  // One request per tile; they go out side by side, so in no set order.
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/5/0/3.png", "/5/1/3.png", "/5/2/3.png", "/5/3/3.png"}));
}

// A tile is held to the tile cap, decoded bytes counted: a body that never
// ends, or a small gzip reply that inflates past it, is left out, not read
// to the client's default.
TEST_F(HeadlessFetch, ATileReplyPastTheTileCapIsLeftOut) {
  // One byte over the cap once unpacked. A run of zeros packs to a tiny fraction of that, so a
  // limit on the bytes received would let it through; only counting decoded bytes stops it.
  const auto bomb =
      test_support::pack(test_support::Packing::gzip, std::vector<std::uint8_t>(kTileBodyCap + 1, 0), 9);
  // The endless reply sends 4 bytes and then chunks of 65,536, so the 64th chunk takes it past
  // 4,194,304. A reader that waited for the end would never return.
  const std::pair<const char*, FixtureResponse> bodies[] = {
      {"gzip bomb", FixtureResponse{200,
                                    {{"Content-Encoding", "gzip"}, {"Content-Type", "image/png"}},
                                    std::string(bomb.begin(), bomb.end())}},
      {"endless", FixtureResponse{200, {{"Content-Type", "image/png"}}, "\x89PNG", {}, {}, false,
                                  std::string(64 << 10, 'x')}},
  };
  for (const auto& [what, response] : bodies) {
    server.route_prefix("GET", "/5/", [&response](const FixtureRequest&) { return response; });
    // The capture keeps the records of the earlier turn, so only the growth is checked.
    const std::size_t before = log.messages("WARN").size();
    EXPECT_TRUE(fetch_raster_tiles(BasemapKind::osm, row_of_tiles(1), "", "", client).empty()) << what;
    const auto warnings = log.messages("WARN");
    ASSERT_EQ(warnings.size(), before + 1) << what;
    EXPECT_EQ(warnings.back(),
              "tile fetch https://tile.openstreetmap.org/5/0/3.png: response from "
              "https://tile.openstreetmap.org/5/0/3.png is larger than 4194304 bytes")
        << what;
  }
}

TEST_F(HeadlessFetch, NoTokenMeansNoRequestsAndNoWarnings) {
  EXPECT_TRUE(fetch_raster_tiles(BasemapKind::mapbox_dark, row_of_tiles(3), "", "", client).empty());
  EXPECT_TRUE(fetch_raster_tiles(BasemapKind::custom, row_of_tiles(3), "", "", client).empty());
  EXPECT_TRUE(fetch_raster_tiles(BasemapKind::dark, row_of_tiles(3), "", "", client).empty());
  EXPECT_EQ(server.request_count(), 0u);
  // Having no URL for a kind is not a failure: nothing is logged, at INFO either.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(HeadlessFetch, KeysNeverReachTheLog) {
  server.route_prefix("GET", "/styles/", [](const auto&) { return FixtureResponse{401, {}, "bad token"}; });
  EXPECT_TRUE(
      fetch_raster_tiles(BasemapKind::mapbox_dark, row_of_tiles(1), "pk.SECRET123", "", client).empty());
  ASSERT_EQ(server.request_count(), 1u);
  // The request must really carry the key; otherwise its absence from the log below would prove
  // nothing.
  EXPECT_EQ(server.requests()[0].query_param("access_token"), "pk.SECRET123");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("SECRET123"), std::string::npos) << lines[0];
  // The path stays in the message, so the failed tile can still be told from the log.
  EXPECT_NE(lines[0].find("tile fetch https://api.mapbox.com/styles/v1/mapbox/dark-v11/tiles/512/5/0/3"),
            std::string::npos)
      << lines[0];
}

TEST(MapPaneTiles, GoesTimeGoesIntoTheUrlAndTheCachePath) {
  const auto t = base::parse_rfc3339("2026-03-28T20:14:57Z").value();
  // The numbers are zoom 4, column 3, row 5. This service puts the row before the column, hence
  // 4/5/3 in the URL, while the cache path below keeps 4/3/5.
  const std::string url = tile_url_for(BasemapKind::goes_east, 4, 3, 5, false, "", "", "").value();
  EXPECT_TRUE(goes_tile_url_with_time(url, t).ends_with(
      "/GOES-East_ABI_GeoColor/default/2026-03-28T20:14:57Z/GoogleMapsCompatible_Level7/4/5/3.png"));
  const fs::path f = "/c/tiles";
  // The folder name is cut to the minute, so 20:14:57 becomes T2014 and times within one minute
  // share a folder. The URL keeps the seconds.
  EXPECT_EQ(raster_tile_cache_path(f, BasemapKind::goes_east, false, "", t, 4, 3, 5),
            fs::path("/c/tiles/goes-east/20260328T2014/4/3/5"));
  EXPECT_EQ(raster_tile_cache_path(f, BasemapKind::goes_east, false, "", std::nullopt, 4, 3, 5),
            fs::path("/c/tiles/goes-east/default/4/3/5"));
  // Only GOES kinds carry a time.
  EXPECT_EQ(raster_tile_cache_path(f, BasemapKind::carto_dark, true, "", t, 4, 3, 5),
            fs::path("/c/tiles/carto-dark-2x/default/4/3/5"));
  // The eight hex digits are pinned for this input. If the way they are made changed, tiles cached
  // under the old name would no longer be found.
  EXPECT_EQ(raster_tile_cache_path(f, BasemapKind::custom, false, "abc", std::nullopt, 1, 0, 1),
            fs::path("/c/tiles/custom-1a47e90b/default/1/0/1"));
}

class MapPaneRequests : public ::testing::Test {
 protected:
  FixtureServer server;
  base::Runtime runtime{base::RuntimeOptions{.worker_threads = 4, .blocking_threads = 2}};
  test_support::TempDir dir;
  // The initialiser uses the runtime, the folder and the server's address, so those members must
  // stay above it. The store is also destroyed before them, which closes its channels while the
  // runtime still exists.
  TileStore store = spawn_tile_store(runtime, config(dir.path(), kDefaultTileCacheCap, all_hosts_to(server)));
  base::VirtualClock clock{base::parse_rfc3339("2026-05-01T12:00:00Z").value()};

  // Waits for `n` messages and applies them.
  void apply(std::size_t n) {
    // Messages may arrive over several polls, so the count adds up outside the lambda. The empty
    // upload callback is allowed: without one, tiles are still entered in the held map.
    std::size_t seen = 0;
    ASSERT_TRUE(eventually([&] {
      seen += apply_raster_tile_results(store, clock, {});
      return seen >= n && store.in_flight->load() == 0;
    })) << "got "
        << seen << " of " << n;
  }
};

// Each tile is looked for in the disk cache first; what the cache lacks goes
// to the host, at most six requests at a time.
TEST_F(MapPaneRequests, AtMostSixDownloadsOfAHostAtATime) {
  // The delay of 300 ms makes the downloads overlap; with instant answers the count in flight
  // might never reach its limit.
  server.route_prefix("GET", "/5/", [](const auto&) {
    return FixtureResponse{200, {}, tile_fixtures::encode_png(2, 2), 300ms};
  });
  const auto tiles = row_of_tiles(10);
  // The return value counts downloads only, so a call that starts nothing but cache reads gives 0.
  EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 0u) << "the cache first";
  EXPECT_EQ(store.cache_reads, kMaxRasterJobsInFlight) << "six reads of the cache at a time";
  std::uint32_t most = 0;
  std::size_t downloads = 0;
  ASSERT_TRUE(eventually([&] {
    downloads += request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock);
    // Read after requesting and before applying, since applying answers lowers the count and the
    // peak would be missed.
    most = std::max(most, store.hosts["tile.openstreetmap.org"].in_flight);
    apply_raster_tile_results(store, clock, {});
    return store.held.size() == 10;
  }));
  EXPECT_EQ(most, kMaxTileRequestsPerHost);
  // The tiles are requested again on each poll, yet each is downloaded once: one already under way
  // is not started a second time.
  EXPECT_EQ(downloads, 10u);
  EXPECT_EQ(server.request_count(), 10u);
  // The tiles went into the cache under the kind's key.
  EXPECT_TRUE(fs::exists(dir.path() / "tiles" / "osm" / "default" / "5" / "9" / "3"));
}

TEST_F(MapPaneRequests, AFailedHostWaitsFiveSecondsOnTheClock) {
  server.route_prefix("GET", "/5/", [](const auto&) { return FixtureResponse{500, {}, "down"}; });
  const auto tiles = row_of_tiles(1);
  const TileKey key{4, 0, 5, 3};
  // Looking the host up makes its entry before the first request. The key is the public host name
  // without its scheme, although the traffic goes to the local server.
  const RasterTileHostHealth& host = store.hosts["tile.openstreetmap.org"];
  std::size_t downloads = 0;
  // It takes several polls: one starts the cache read, a later one applies the miss and the next
  // sends the download that fails. After that the clock stands still, so further polls send
  // nothing.
  ASSERT_TRUE(eventually([&] {
    downloads += request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock);
    apply_raster_tile_results(store, clock, {});
    return host.failures == 1 && store.in_flight->load() == 0;
  }));
  EXPECT_EQ(downloads, 1u);
  // The key has to leave the requested set, or the tile would count as under way and never be
  // asked for again.
  EXPECT_FALSE(store.requested.contains(key));
  EXPECT_TRUE(store.failed_tiles.contains(key));
  EXPECT_EQ(host.failed_at, clock.now());

  EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 0u);
  clock.advance(4999ms);
  EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 0u);
  // A clock that went back before the failure is still waiting.
  base::VirtualClock earlier{clock.now() - 1h};
  EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, earlier), 0u);
  // The wait is inclusive: 4999 ms is too early and 5000 ms is enough.
  clock.advance(1ms);
  // The retry goes straight to the host within this one call, with no second read of the cache
  // before it.
  EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 1u);
  apply(1);
  EXPECT_EQ(server.request_count(), 2u);
}

// A host that keeps failing is asked one probe per wait (5 s for the first
// minute, then doubled per round up to five minutes); the probe that comes
// back with a tile starts the count afresh.
TEST_F(MapPaneRequests, AHostThatKeepsFailingIsProbedOnceAWait) {
  // Atomic because the test thread sets it while the server's handler reads it.
  std::atomic<bool> up{false};
  server.route_prefix("GET", "/5/", [&](const auto&) {
    return up ? FixtureResponse{200, {}, tile_fixtures::encode_png(2, 2)} : FixtureResponse{500, {}, "down"};
  });
  const auto tiles = row_of_tiles(1);
  const RasterTileHostHealth& host = store.hosts["tile.openstreetmap.org"];
  ASSERT_TRUE(eventually([&] {
    request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock);
    apply_raster_tile_results(store, clock, {});
    return host.failures == 1 && store.in_flight->load() == 0;
  }));
  for (std::uint32_t round = 1; round <= 14; ++round) {
    SCOPED_TRACE(round);
    // Taken anew each round, since the count has grown. Rounds 1 to 12 wait 5 s, round 13 waits 10
    // s and round 14 waits 20 s.
    const auto wait = tile_host_retry_delay(host.failures);
    clock.advance(wait - 1ms);
    EXPECT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 0u);
    clock.advance(1ms);
    ASSERT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 1u);
    apply(1);
  }
  // The first failure before the loop plus 14 probes. One request more would mean that a probe
  // went out during a wait.
  EXPECT_EQ(server.request_count(), 15u);
  EXPECT_EQ(host.failures, 15u);
  // A single tile has its own schedule, which grows sooner: 10 s at the second failure, where the
  // host still waits 5 s. The loop above shows that the host's wait decided its probes.
  for (const auto& [failures, wait] : std::vector<std::pair<std::uint32_t, std::chrono::milliseconds>>{
           {0, 5s}, {1, 5s}, {2, 10s}, {7, 300s}, {8, 300s}, {100'000, 300s}})
    EXPECT_EQ(tile_retry_delay(failures), wait) << failures;

  up = true;
  // With 15 failures the wait is 40 s. The server being up again changes nothing until this time
  // has passed.
  clock.advance(tile_host_retry_delay(host.failures));
  ASSERT_EQ(request_visible_raster_tiles(store, BasemapKind::osm, tiles, clock), 1u);
  apply(1);
  // One good tile clears everything: the host's state and count, the record of the failed tile and
  // the stored failures.
  EXPECT_EQ(host.state, TileHostState::healthy);
  EXPECT_EQ(host.failures, 0u);
  EXPECT_TRUE(store.failed_tiles.empty());
  EXPECT_TRUE(store.failures.empty());
}

TEST_F(MapPaneRequests, TilePushedOutOfTheHeldMapCanBeFetchedAgain) {
  // Fills the held map to its capacity, with column 0 put in first and so the least recently used.
  for (std::uint32_t i = 0; i < kHeldTileCapacity; ++i) {
    const TileKey k{4, i, 12, 0};
    store.requested.insert(k);
    store.held.put(k, HeldTile{});
  }
  store.requested.insert(TileKey{4, 7, 5, 3});
  // The message is sent by hand in place of a job. Its last four numbers are x, z, y and source,
  // matching the key just marked as requested.
  store.tiles->send(RasterTileReady{DecodedTile{{0, 0, 0, 255}, 1, 1, 7, 5, 3, 4}});
  int uploads = 0;
  EXPECT_EQ(apply_raster_tile_results(store, clock,
                                      [&](DecodedTile&& t) {
                                        ++uploads;
                                        return HeldTile{nullptr, t.width, t.height};
                                      }),
            1u);
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(store.held.size(), kHeldTileCapacity);
  EXPECT_TRUE(store.held.contains(TileKey{4, 7, 5, 3}));
  EXPECT_FALSE(store.held.contains(TileKey{4, 0, 12, 0}));  // the least recently used
  // Dropping a tile from the held map must also drop its key here; left behind, it would pass for
  // a tile already fetched and the map would keep a hole there.
  EXPECT_FALSE(store.requested.contains(TileKey{4, 0, 12, 0}));
  EXPECT_TRUE(store.requested.contains(TileKey{4, 1, 12, 0}));
}

TEST_F(MapPaneRequests, ThumbnailsAtMostFourPending) {
  store.mapbox_key = "";  // Mapbox has no URL, so it is passed over
  server.route_prefix("GET", "/6/", [](const FixtureRequest&) {
    return FixtureResponse{200, {}, tile_fixtures::encode_png(2, 2), 100ms};
  });
  const std::vector<BasemapKind> kinds = {
      BasemapKind::mapbox_dark, BasemapKind::osm,     BasemapKind::opentopo, BasemapKind::carto_dark,
      BasemapKind::esri_topo,   BasemapKind::cyclosm, BasemapKind::usgs_topo};
  // Four of the six kinds that have a URL start here. The second call starts none, as all four
  // places are taken until results are applied.
  EXPECT_EQ(request_basemap_thumbnails(store, kinds), 4u);
  EXPECT_EQ(request_basemap_thumbnails(store, kinds), 0u);
  std::size_t applied = 0;
  ASSERT_TRUE(eventually([&] {
    // Failed thumbnails are counted as well, which is how the total reaches 4 with one good
    // answer, and applying them frees their places.
    applied += apply_basemap_thumbnails(store, [](BasemapKind, RgbaImage&&) { return nullptr; });
    return applied == 4;
  }));
  // Only the rewritten OSM host answered; the others failed and show nothing.
  EXPECT_EQ(request_basemap_thumbnails(store, kinds), 2u);
  // Six entries although two results are still to come: a kind gets its entry when it is
  // requested. Failed kinds keep theirs, so they were not requested again just now.
  EXPECT_EQ(store.thumbnails.size(), 6u);
  EXPECT_FALSE(store.thumbnails.contains(BasemapKind::mapbox_dark));
  ASSERT_TRUE(eventually([&] {
    applied += apply_basemap_thumbnails(store, [](BasemapKind, RgbaImage&&) { return nullptr; });
    return applied == 6;
  }));
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 6u);
  // The picker's tile, zoom 6, column 14, row 24, in each source's form.
  EXPECT_EQ(std::count_if(reqs.begin(), reqs.end(), [](const auto& r) { return r.path == "/6/14/24.png"; }),
            1);
  // Two of the sources put the row before the column, 24/14 where OSM has 14/24.
  EXPECT_EQ(
      std::count_if(reqs.begin(), reqs.end(), [](const auto& r) { return r.path.ends_with("tile/6/24/14"); }),
      2);
}

}  // namespace
}  // namespace gustline
