/*
 * Runs single raster tile and thumbnail jobs on a real runtime against a local HTTP server, then
 * checks the message each job sends, the cache file and the count of jobs in flight. A raster test
 * calls run_job, which blocks until the job's repaint callback fires, and then drain, which takes
 * what is on the channel. That order matters, since drain does not wait for messages. The last
 * test feeds bodies straight to the decoder, without a job.
 */
#include "app/tiles/tile_jobs.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/tiles/tile_store.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureResponse;
using test_support::FixtureServer;

// Members are destroyed in reverse order, so the runtime goes before the server its jobs talk to.
class RasterJobs : public ::testing::Test {
 protected:
  FixtureServer server;
  base::Runtime runtime{base::RuntimeOptions{.worker_threads = 2, .blocking_threads = 2}};
  std::shared_ptr<const base::HttpClient> client =
      std::make_shared<const base::HttpClient>(tile_http_client_options());
  std::shared_ptr<base::Channel<RasterTileResult>> results = base::make_channel<RasterTileResult>();
  std::shared_ptr<std::atomic<std::uint32_t>> in_flight = std::make_shared<std::atomic<std::uint32_t>>(0);
  test_support::TempDir dir;
  // The fields are source, x, z, y: column 9, row 12 at zoom 5, the tile that cache() spells as
  // 5/9/12.
  const TileKey key{4, 9, 5, 12};

  fs::path cache() const { return dir.path() / "osm" / "default" / "5" / "9" / "12"; }

  // Runs one job the way the map pane starts it and waits until it has
  // finished (its repaint request is its last act).
  // `network` false: the cache file alone, as the pane asks first.
  void run_job(std::string path, std::optional<fs::path> cache_path, bool network = true) {
    // The callback shares ownership of the promise, so a job that outlasts the wait below still
    // has a live promise to set after run_job has returned.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    // The caller counts the job in before starting it and the job counts itself out, so tests
    // expect the counter back at its earlier value.
    in_flight->fetch_add(1);
    spawn_raster_tile_job(RasterTileJob{&runtime, results, server.base_url() + path, std::move(cache_path),
                                        client, in_flight, [done] { done->set_value(); }, key, network});
    // A failed ASSERT leaves only this helper; the calling test still carries on with its own
    // checks.
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }

  // Empties the channel, so in tests that loop over several jobs each turn counts only its own
  // message.
  std::vector<RasterTileResult> drain() {
    std::vector<RasterTileResult> out;
    while (auto m = results->try_recv()) out.push_back(std::move(*m));
    return out;
  }
};

TEST_F(RasterJobs, CachedTileIsDecodedWithoutARequest) {
  fs::create_directories(cache().parent_path());
  ASSERT_TRUE(base::write_file_atomic(cache(), tile_fixtures::encode_png(256, 256)));
  run_job("/osm/5/9/12.png", cache(), false);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<RasterTileReady>(got[0]));
  const DecodedTile& t = std::get<RasterTileReady>(got[0]).tile;
  EXPECT_EQ(t.width, 256u);
  EXPECT_EQ(t.height, 256u);
  // PNG is lossless, so the pixels can be compared byte for byte, alpha included; swapped channels
  // or premultiplied colours would fail here.
  EXPECT_EQ(t.pixels, tile_fixtures::pattern_rgba(256, 256));
  EXPECT_EQ((std::tuple{t.source, t.x, t.z, t.y}), (std::tuple{key.source, key.x, key.z, key.y}));
  EXPECT_EQ(server.request_count(), 0u);
  EXPECT_EQ(in_flight->load(), 0u);
}

TEST_F(RasterJobs, DownloadedTileIsDeliveredAndCached) {
  const std::string png = tile_fixtures::encode_png(512, 512, tile_fixtures::PngColour::rgb);
  server.file("/t.png", png);
  run_job("/t.png", cache());
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<RasterTileReady>(got[0]));
  EXPECT_EQ(std::get<RasterTileReady>(got[0]).tile.width, 512u);
  EXPECT_EQ(std::get<RasterTileReady>(got[0]).tile.height, 512u);
  // The cache keeps the encoded body exactly as the server sent it, not the decoded pixels.
  EXPECT_EQ(base::read_build_tree_file(cache()).value_or(""), png);
  EXPECT_TRUE(test_support::atomic_temp_files(cache()).empty());
  // The tile server saw the browser-style agent.
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_TRUE(server.requests()[0]
                  .header("user-agent")
                  .value_or("")
                  .starts_with("Mozilla/5.0 (compatible; gustline/0.0; +"));
}

TEST_F(RasterJobs, JpegTileArrivesOpaque) {
  server.file("/t.jpg", tile_fixtures::encode_jpeg(256, 256, 10, 200, 30));
  run_job("/t.jpg", std::nullopt);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<RasterTileReady>(got[0]));
  const auto& px = std::get<RasterTileReady>(got[0]).tile.pixels;
  ASSERT_EQ(px.size(), 256u * 256u * 4u);
  std::size_t opaque = 0;
  // JPEG has no alpha channel, so the decoder has to fill one in. Bytes 3, 7, 11 and so on are the
  // alphas, 65,536 of them for a 256 by 256 tile.
  for (std::size_t i = 3; i < px.size(); i += 4) opaque += px[i] == 255;
  EXPECT_EQ(opaque, 256u * 256u);
}

TEST_F(RasterJobs, FailedAttemptsGiveOneFailureAndCacheNothing) {
  server.route("GET", "/404", [](const auto&) { return FixtureResponse{404, {}, "missing"}; });
  server.route("GET", "/503", [](const auto&) { return FixtureResponse{503, {}, "busy"}; });
  server.file("/html", "<html><body>Please slow down</body></html>", {{"Content-Type", "text/html"}});
  server.file("/empty", "");
  // The first 100 bytes keep the PNG signature and header chunk, 33 bytes together, so this body
  // starts like a picture and fails only when its pixel data runs out.
  server.file("/cut", tile_fixtures::encode_png(64, 64).substr(0, 100));
  for (const char* path : {"/404", "/503", "/html", "/empty", "/cut"}) {
    // run_job raises this to 4 and the job must bring it back to 3. A job that zeroed the counter,
    // or skipped the decrement on failure, would be caught below.
    in_flight->store(3);  // other jobs under way
    run_job(path, cache());
    auto got = drain();
    ASSERT_EQ(got.size(), 1u) << path;
    ASSERT_TRUE(std::holds_alternative<RasterTileFailed>(got[0])) << path;
    EXPECT_EQ(std::get<RasterTileFailed>(got[0]).key, key);
    EXPECT_EQ(in_flight->load(), 3u) << path;
    // A bad answer is not kept, so the next attempt asks the server again.
    EXPECT_FALSE(fs::exists(cache())) << path;
  }
}

// A cached body that no longer decodes counts as missing: the read says
// "not cached" (no failure of the host's) and removes the bad file, and the
// download that follows replaces it.
TEST_F(RasterJobs, CachedBodyThatNoLongerDecodesIsFetchedAgain) {
  const std::string png = tile_fixtures::encode_png(64, 64);
  server.file("/t.png", png);
  // What a torn write or a damaged disk leaves: a cut-off tile, and junk.
  for (const std::string& bad : {png.substr(0, png.size() / 2), std::string("not an image")}) {
    fs::create_directories(cache().parent_path());
    ASSERT_TRUE(base::write_file_atomic(cache(), bad));
    // Requests add up over both turns of the loop, so each turn compares with the count at its own
    // start.
    const auto before = server.request_count();
    run_job("/t.png", cache(), false);
    auto read = drain();
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<RasterTileFailed>(read[0]));
    EXPECT_TRUE(std::get<RasterTileFailed>(read[0]).not_cached);
    EXPECT_TRUE(std::get<RasterTileFailed>(read[0]).failure.host.empty()) << "the host was blamed for the disk";
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_EQ(server.request_count(), before);
    // The same job with the network allowed finds no cache file now, so it makes exactly one
    // request and writes the good body back.
    run_job("/t.png", cache());
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<RasterTileReady>(got[0]));
    EXPECT_EQ(std::get<RasterTileReady>(got[0]).tile.width, 64u);
    EXPECT_EQ(std::get<RasterTileReady>(got[0]).host, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.request_count(), before + 1);
    EXPECT_EQ(base::read_build_tree_file(cache()).value_or(""), png);
  }
  // A missing file reads as not cached too.
  run_job("/t.png", dir.path() / "none", false);
  auto none = drain();
  ASSERT_EQ(none.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<RasterTileFailed>(none[0]));
  EXPECT_TRUE(std::get<RasterTileFailed>(none[0]).not_cached);
}

TEST_F(RasterJobs, ClosedReceiverDropsTheMessageQuietly) {
  server.file("/t.png", tile_fixtures::encode_png(8, 8));
  // Closing the channel first stands for a pane that has gone away. The job must still lower the
  // counter and call its repaint callback, or run_job would time out.
  results->close();
  run_job("/t.png", std::nullopt);  // repaint still asked
  EXPECT_EQ(in_flight->load(), 0u);
  EXPECT_TRUE(drain().empty());
}

TEST_F(RasterJobs, ThumbnailJobCarriesTheKindAndAnOptionalImage) {
  auto thumbs = base::make_channel<BasemapThumbnail>();
  server.file("/ok.png", tile_fixtures::encode_png(16, 16));
  // std::pair deduces const char* for both paths, so strings of different lengths can share one
  // list.
  for (auto [path, want_image] : {std::pair{"/ok.png", true}, std::pair{"/missing", false}}) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    spawn_thumbnail_job(ThumbnailJob{&runtime, thumbs, server.base_url() + path, std::nullopt, client,
                                     [done] { done->set_value(); }, BasemapKind::esri_topo});
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The callback comes after the send, so the message is already there. A failed fetch sends one
    // too, with the kind but no image, so the receiver learns that the request is over.
    auto m = thumbs->try_recv();
    ASSERT_TRUE(m) << path;
    EXPECT_EQ(m->kind, BasemapKind::esri_topo);
    EXPECT_EQ(m->image.has_value(), want_image) << path;
    if (want_image) {
      EXPECT_EQ(m->image->width, 16u);
    }
  }
}

TEST(DecodeRasterTile, FetchErrorsAndNonImagesGiveNothing) {
  // The decoder takes a fetch result, either a body or an error, so a failed fetch can be passed
  // on without a check before it.
  EXPECT_FALSE(decode_raster_tile(base::fail("connection refused")));
  EXPECT_FALSE(decode_raster_tile(std::string("<html/>")));
  EXPECT_FALSE(decode_raster_tile(std::string()));
  auto img = decode_raster_tile(tile_fixtures::encode_png(3, 2));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixels.size(), 3u * 2u * 4u);
  // Past a tile's size: a picture, but no tile.
  EXPECT_TRUE(decode_raster_tile(tile_fixtures::encode_png(1024, 1024)));
  // The limit includes 1024 itself: one more pixel of width is refused.
  EXPECT_FALSE(decode_raster_tile(tile_fixtures::encode_png(1025, 1024)));
}

}  // namespace
}  // namespace gustline
