/*
 * Runs the tile prefetch workers against a loopback HTTP server and a temporary tile folder, then
 * judges them by the outcomes they report, the files left on disk and the requests the server saw.
 * Each test builds a list of URL and cache path pairs, starts the workers, and drains the progress
 * channel until it closes. Files and request counts are checked only after that drain, when the
 * workers have finished. A successful outcome with zero bytes means the tile was already in the
 * cache.
 */
#include "app/tiles/prefetch.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/tiles/cache.hpp"
#include "app/tiles/region.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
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

class OfflinePack : public ::testing::Test {
 protected:
  // Declared before the runtime, so it is destroyed after it: the loopback server is still there
  // while the runtime shuts down.
  FixtureServer server;
  base::Runtime runtime{base::RuntimeOptions{.worker_threads = 4, .blocking_threads = 1}};
  test_support::TempDir dir;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<base::Channel<PrefetchOutcome>> progress = base::make_channel<PrefetchOutcome>();
  const std::string png = tile_fixtures::encode_png(8, 8);

  // The URL and the cache file share the same name, so a test can pair a served path with the file
  // it should produce. The body defaults to an image, which makes the workers check that the bytes
  // decode.
  TileDownloadRequest request(const std::string& name, TileBody body = TileBody::image) const {
    return {server.base_url() + "/" + name, dir.path() / "tiles" / "osm" / "default" / name, body};
  }

  void start(std::vector<TileDownloadRequest> requests, PrefetchConfig config = {}) {
    spawn_tile_prefetch_workers(runtime, std::move(requests), cancel, progress, std::move(config));
  }

  // Every outcome until the workers have all ended (the channel closes).
  std::vector<PrefetchOutcome> outcomes_to_the_end(std::chrono::seconds limit = 20s) {
    std::vector<PrefetchOutcome> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // The short wait only paces the loop. An empty receive may just mean a slow download, so the
      // loop ends only when the channel is closed and also drained; testing closure alone could
      // drop outcomes still queued.
      auto o = progress->recv_for(100ms);
      if (o) {
        out.push_back(*o);
      } else if (progress->closed() && progress->size() == 0) {
        return out;
      }
    }
    ADD_FAILURE() << "the workers did not end";
    return out;
  }
};

TEST_F(OfflinePack, EmptyListEndsAtOnce) {
  start({});
  EXPECT_TRUE(outcomes_to_the_end().empty());
  EXPECT_TRUE(progress->closed());
}

TEST_F(OfflinePack, CachedTilesAreCountedWithoutTraffic) {
  std::vector<TileDownloadRequest> reqs;
  // Nothing is registered on the server for these names, so a worker that ignored the cache would
  // show up both as a failed outcome and in the request count.
  for (int i = 0; i < 9; ++i) {
    reqs.push_back(request("t" + std::to_string(i)));
    fs::create_directories(reqs.back().cache_path.parent_path());
    std::ofstream(reqs.back().cache_path, std::ios::binary) << png;
  }
  start(reqs);
  const auto got = outcomes_to_the_end();
  ASSERT_EQ(got.size(), 9u);
  for (const auto& o : got) {
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.bytes, 0u);
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// A cached image tile that does not decode (cut short, a byte flipped on
// disk, empty, an error page) is not counted as cached: it
// is fetched again and replaced. A tile that need not be an image counts as
// it is.
TEST_F(OfflinePack, BrokenCachedTilesAreFetchedAgainNotCounted) {
  std::string flipped = png;
  // Flips a single bit in the middle and keeps the length, so a check of file size or of the
  // leading signature would not notice the damage.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  const std::pair<const char*, std::string> broken[] = {{"cut", png.substr(0, png.size() / 2)},
                                                        {"flipped", flipped},
                                                        {"empty", ""},
                                                        {"page", "<html>quota</html>"}};
  std::vector<TileDownloadRequest> reqs;
  for (const auto& [name, bytes] : broken) {
    server.file(std::string("/") + name, png);
    reqs.push_back(request(name));
    fs::create_directories(reqs.back().cache_path.parent_path());
    std::ofstream(reqs.back().cache_path, std::ios::binary) << bytes;
  }
  // The good tile is served as well, so a needless download of it would succeed and be caught by
  // its nonzero byte count. The pbf file is not served, so fetching it would fail instead.
  server.file("/good", png);
  reqs.push_back(request("good"));
  std::ofstream(reqs.back().cache_path, std::ios::binary) << png;
  reqs.push_back(request("data.pbf", TileBody::any));
  std::ofstream(reqs.back().cache_path, std::ios::binary) << "\x1a\x02xy";
  start(reqs);
  const auto got = outcomes_to_the_end();
  ASSERT_EQ(got.size(), reqs.size());
  std::size_t cached = 0, fetched = 0;
  for (const auto& o : got) {
    EXPECT_TRUE(o.ok);
    (o.bytes == 0 ? cached : fetched) += 1;
  }
  EXPECT_EQ(cached, 2u);
  EXPECT_EQ(fetched, std::size(broken));
  // The broken tiles were pushed first and in the same order, so index i names the same tile in
  // both lists. Comparing whole contents shows that the damaged file was replaced, not merely
  // reported as done.
  for (std::size_t i = 0; i < std::size(broken); ++i)
    EXPECT_EQ(base::read_build_tree_file(reqs[i].cache_path).value_or(""), png) << broken[i].first;
  EXPECT_EQ(server.request_count(), std::size(broken));
}

TEST_F(OfflinePack, DownloadsFailuresAndRetryOnTheNextPack) {
  server.file("/a", png);
  server.file("/b", png + "");
  server.file("/html", "<html>quota exceeded</html>");
  server.file("/data.pbf", "\x1a\x02xy");  // not an image, and need not be
  std::vector<TileDownloadRequest> reqs = {request("a"), request("b"), request("missing"), request("html"),
                                           request("data.pbf", TileBody::any)};
  start(reqs);
  const auto got = outcomes_to_the_end();
  ASSERT_EQ(got.size(), 5u);
  std::uint64_t bytes = 0;
  int ok = 0;
  for (const auto& o : got) {
    // Adds one for each success: a, b and data.pbf, which makes three. The missing tile and the
    // HTML page are the two failures.
    ok += o.ok;
    bytes += o.bytes;
    if (!o.ok) {
      EXPECT_EQ(o.bytes, 0u);
    }
  }
  EXPECT_EQ(ok, 3);
  // Two copies of the PNG plus the four bytes of data.pbf (0x1a, 0x02, x, y). The HTML page was
  // transferred but contributes nothing, because a failed outcome reports zero bytes.
  EXPECT_EQ(bytes, 2 * png.size() + 4);
  EXPECT_EQ(base::read_build_tree_file(reqs[0].cache_path).value_or(""), png);
  EXPECT_FALSE(fs::exists(reqs[2].cache_path));
  EXPECT_FALSE(fs::exists(reqs[3].cache_path));  // an error page is not a tile
  EXPECT_TRUE(fs::exists(reqs[4].cache_path));
  for (const auto& r : server.requests())
    EXPECT_TRUE(r.header("user-agent").value_or("").starts_with("Mozilla/5.0 (compatible; gustline/0.0; +"));

  // The next pack asks again only for what is not cached.
  server.clear_requests();
  // The first run closed its channel when its workers ended, so a second run needs a new one.
  progress = base::make_channel<PrefetchOutcome>();
  start(reqs);
  EXPECT_EQ(outcomes_to_the_end().size(), 5u);
  std::vector<std::string> asked;
  for (const auto& r : server.requests()) asked.push_back(r.path);
  // Several workers send requests at once, so arrival order is not fixed. Sorting makes the
  // comparison stable, and the exact list also shows that each failed tile is asked for just once
  // per pack.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"/html", "/missing"}));
}

TEST_F(OfflinePack, TileThatCannotBeWrittenIsNotDone) {
  server.file("/a", png);
  fs::create_directories(dir.path());
  std::ofstream(dir.path() / "blocker") << "a file where a folder should be";
  // The server does have this tile, so the download can succeed and only storing it can fail: the
  // parent folders would have to be created beneath a regular file.
  start({{server.base_url() + "/a", dir.path() / "blocker" / "5" / "1" / "1"}});
  const auto got = outcomes_to_the_end();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].ok);
  EXPECT_EQ(got[0].bytes, 0u);
}

TEST_F(OfflinePack, CancelStopsWithAtMostFourMoreOutcomes) {
  server.route_prefix("GET", "/slow", [this](const FixtureRequest&) {
    return FixtureResponse{200, {}, png, 50ms};
  });
  std::vector<TileDownloadRequest> reqs;
  // With four requests in flight, 200 answers of 50 ms take about 2.5 s, while the eight outcomes
  // awaited below arrive after about 100 ms. The cancel therefore lands well before the list is
  // used up.
  for (int i = 0; i < 200; ++i) reqs.push_back(request("slow" + std::to_string(i)));
  start(reqs);
  std::size_t before = 0;
  while (before < 8) {
    auto o = progress->recv_for(10s);
    ASSERT_TRUE(o);
    ++before;
  }
  // Cancel first, then count the queue. In the reverse order, outcomes sent between the two steps
  // would be missing from the count and could break the bound below, which allows one unfinished
  // tile for each of four workers.
  cancel->store(true);
  const std::size_t queued = progress->size();
  const auto after = outcomes_to_the_end();
  EXPECT_LE(after.size(), queued + 4);
  // The bound above would also hold if the queue had already contained everything, so this checks
  // that some tiles were really left out.
  EXPECT_LT(before + after.size(), 200u);
}

TEST_F(OfflinePack, StalledServerCannotHoldTheCancel) {
  // The server would answer after an hour; the request time-out ends each
  // worker's download, so cancelling ends the pack long before that, however
  // slow the machine.
  server.route_prefix("GET", "/stall", [this](const FixtureRequest&) {
    return FixtureResponse{200, {}, png, std::chrono::hours(1)};
  });
  std::vector<TileDownloadRequest> reqs;
  for (int i = 0; i < 50; ++i) reqs.push_back(request("stall" + std::to_string(i)));
  PrefetchConfig config;
  EXPECT_EQ(config.timeout, 30s);  // the defaults have time-outs too
  EXPECT_EQ(config.connect_timeout, 10s);
  config.timeout = 300ms;
  start(reqs, config);
  cancel->store(true);
  const auto got = outcomes_to_the_end(120s);
  // A worker may see the cancel before its first tile or after it has begun one, so anything from
  // zero to four outcomes is right. Those that do arrive must be failures, since no answer comes
  // within 300 ms.
  EXPECT_LE(got.size(), 4u);
  for (const auto& o : got) EXPECT_FALSE(o.ok);
}

TEST_F(OfflinePack, RegionPackFillsTheFilesTheMapReads) {
  // Whole world at zooms 0 and 1 for OSM, through the loopback server.
  server.route_prefix("GET", "/", [this](const FixtureRequest&) { return FixtureResponse{200, {}, png}; });
  const fs::path folder =
      dir.path() / "tiles" / basemap_tile_cache_key(BasemapKind::osm, false, "") / "default";
  auto reqs = collect_requests(basemap_tile_requests(BasemapKind::osm, "", "", "",
                                                     tiles_covering_bbox(-180, -85, 180, 85, 0, 1), folder));
  // One tile at zoom 0 and four at zoom 1.
  ASSERT_EQ(reqs.size(), 5u);
  PrefetchConfig config;
  // The requests carry the public service's URLs; the rewrite sends them to the loopback server,
  // while the cache paths stay those built from the folder above.
  config.rewrites = {{"https://tile.openstreetmap.org", server.base_url()}};
  start(reqs, config);
  EXPECT_EQ(outcomes_to_the_end().size(), 5u);
  for (const char* f : {"0/0/0", "1/0/0", "1/1/0", "1/0/1", "1/1/1"})
    EXPECT_TRUE(fs::exists(folder / f)) << f;
}

}  // namespace
}  // namespace gustline
