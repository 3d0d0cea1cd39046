/*
 * Checks the disk cache for map tiles with real files in a temporary folder and an HTTP server run
 * by the test. The first tests pin how a basemap choice becomes a cache key and how a setting
 * becomes a size cap. The fetch tests share a fixture and follow one path: read the cache file,
 * ask the server on a miss, run the optional body check, then store. Request counts tell whether
 * disk or network answered. The pruning tests plant files, then set their ages, since the order of
 * deletion rests on modification times.
 */
#include "app/tiles/cache.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "base/fs.hpp"
#include "base/http.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureServer;
using test_support::TempDir;

// Creates the parent folders first because an ofstream does not. The stream is a temporary, so it
// is flushed and closed when the statement ends and a later size check or read sees all the bytes.
// An existing file is truncated.
void cache_write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be read turns into the text "<missing>", so a comparison fails with a
// readable message.
std::string cache_slurp(const fs::path& p) {
  return base::read_build_tree_file(p).value_or("<missing>");
}

// The empty string gives the FNV-1a offset basis, as no byte is mixed in. The same three hashes
// return as key suffixes in the table below.
TEST(CacheKeys, FnvValues) {
  EXPECT_EQ(fnv1a_32(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a_32("abc"), 0x1a47e90bu);
  EXPECT_EQ(fnv1a_32("a"), 0xe40c292cu);
}

TEST(CacheKeys, PerKindTable) {
  struct Case {
    BasemapKind kind;
    bool hi;
    std::string_view tmpl;
    std::string_view want;
  };
  // The rows show which inputs reach the key: the high-resolution flag adds "-2x" for the Carto
  // kinds but changes nothing for mapbox_dark, and the template "abc" leaves osm alone while
  // custom appends its hash.
  const Case cases[] = {
      {BasemapKind::mapbox_dark, false, "", "mapbox-dark-512"},
      {BasemapKind::mapbox_dark, true, "", "mapbox-dark-512"},
      {BasemapKind::mapbox_streets, false, "", "mapbox-streets-512"},
      {BasemapKind::maptiler_dataviz_dark, true, "", "maptiler-dataviz-dark-512"},
      {BasemapKind::carto_voyager, true, "", "carto-voyager-2x"},
      {BasemapKind::carto_voyager, false, "", "carto-voyager"},
      {BasemapKind::carto_dark, true, "", "carto-dark-2x"},
      {BasemapKind::satellite, true, "", "satellite"},
      {BasemapKind::osm, false, "abc", "osm"},
      {BasemapKind::esri_imagery, true, "", "esri-imagery"},
      {BasemapKind::custom, false, "abc", "custom-1a47e90b"},
      {BasemapKind::custom, true, "", "custom-811c9dc5"},
      {BasemapKind::custom, false, "a", "custom-e40c292c"},
  };
  for (const Case& c : cases) EXPECT_EQ(basemap_tile_cache_key(c.kind, c.hi, c.tmpl), c.want) << c.want;
  // Leading zeros are kept: find a template whose hash starts with a zero digit.
  for (int i = 0; i < 1000; ++i) {
    const std::string t = "t" + std::to_string(i);
    // Below 0x10000000 the top four bits are zero, so the first of the eight hex digits is '0'.
    // About one hash in sixteen qualifies.
    if (fnv1a_32(t) < 0x10000000u) {
      const std::string key = basemap_tile_cache_key(BasemapKind::custom, false, t);
      // "custom-" takes 7 characters and the padded hash 8, which makes 15; without padding the
      // key would be shorter. Index 7 is the first hash digit.
      EXPECT_EQ(key.size(), 15u) << key;
      EXPECT_EQ(key[7], '0') << key;
      break;
    }
  }
}

// The setting counts units of 1,048,576 bytes, and 0 stands for the default, which equals a
// setting of 500: 500 × 1,048,576 = 524,288,000.
TEST(CacheCap, FromSetting) {
  EXPECT_EQ(tile_cache_cap(0), 524'288'000u);
  EXPECT_EQ(tile_cache_cap(1), 1'048'576u);
  EXPECT_EQ(tile_cache_cap(500), 524'288'000u);
}

// GoogleTest builds a new fixture for each test, so no cached file carries over. The folders above
// cache() do not exist at first: a test that plants a file there creates them, otherwise the fetch
// has to.
class CachedFetch : public ::testing::Test {
 protected:
  FixtureServer server;
  base::HttpClient client{base::HttpClientOptions{}};
  TempDir dir;
  std::string url() const { return server.base_url() + "/tile"; }
  fs::path cache() const { return dir.path() / "osm" / "default" / "3" / "2" / "1"; }
};

// Presence decides a hit, not size: an empty file answers with an empty body. No route is set, and
// the zero count covers both fetches.
TEST_F(CachedFetch, HitMakesNoRequestEvenForAnEmptyFile) {
  cache_write(cache(), "cached bytes");
  auto got = fetch_tile_bytes_cached(client, url(), cache());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, "cached bytes");
  cache_write(cache(), "");
  got = fetch_tile_bytes_cached(client, url(), cache());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "");
  EXPECT_EQ(server.request_count(), 0u);
}

// Another program may put anything where a tile was: a pipe there would hold
// a plain read until someone writes to it. It is no cached tile: the tile is
// fetched, and the download takes its place.
TEST_F(CachedFetch, APipeWhereATileWasIsFetchedAgain) {
  server.file("/tile", "body bytes");
  fs::create_directories(cache().parent_path());
  ASSERT_EQ(::mkfifo(cache().c_str(), 0600), 0);
  // Runs on another thread so that a blocked read shows up as a timeout. The destructor of a
  // future from std::async waits for its task, so leaving with the read still stuck would hang the
  // test.
  auto got = std::async(std::launch::async, [&] { return fetch_tile_bytes_cached(client, url(), cache()); });
  if (got.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::ofstream(cache()) << "";  // a writer lets the stuck read go, so the test ends
    got.wait();
    FAIL() << "the read waited on the pipe";
  }
  EXPECT_EQ(got.get().value_or("<failed>"), "body bytes");
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(cache_slurp(cache()), "body bytes");
}

TEST_F(CachedFetch, ErrorStatusesAreErrorsAndWriteNothing) {
  for (int status : {404, 400, 500, 503, 599}) {
    server.route("GET", "/tile", [status](const auto&) {
      return test_support::FixtureResponse{status, {}, "nope"};
    });
    // Since nothing is written on an error, each round misses the cache again and meets the status
    // just routed.
    auto got = fetch_tile_bytes_cached(client, url(), cache());
    ASSERT_FALSE(got) << status;
    EXPECT_NE(got.error().find(std::to_string(status)), std::string::npos) << got.error();
    EXPECT_FALSE(fs::exists(cache())) << status;
  }
  // Statuses below 400 go on.
  server.route("GET", "/tile", [](const auto&) { return test_support::FixtureResponse{203, {}, "ok"}; });
  // With no cache path the fetch uses the network alone.
  EXPECT_EQ(fetch_tile_bytes_cached(client, url(), std::nullopt).value_or(""), "ok");
}

TEST_F(CachedFetch, DownloadIsWrittenWholeWithoutATemporaryLeftBehind) {
  server.file("/tile", "body bytes");
  auto got = fetch_tile_bytes_cached(client, url(), cache());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, "body bytes");
  EXPECT_EQ(cache_slurp(cache()), "body bytes");
  EXPECT_TRUE(test_support::atomic_temp_files(cache()).empty());
  // A 200 with an empty body is returned and, with no check, cached empty.
  server.file("/empty", "");
  // A path of its own, so the tile stored above cannot answer for the empty one.
  const fs::path empty = dir.path() / "e" / "0" / "0" / "0";
  got = fetch_tile_bytes_cached(client, server.base_url() + "/empty", empty);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "");
  ASSERT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(CachedFetch, BodiesTheCheckRefusesAreReturnedButNotKept) {
  server.file("/tile", "<html>rate limited</html>");
  // Accepts a body by its first four bytes. The check decides only about storing: the caller still
  // gets a refused body as a success.
  const TileBodyCheck only_png = [](std::string_view b) -> base::Status {
    if (b.starts_with("\x89PNG")) return {};
    return base::fail("not png");
  };
  auto got = fetch_tile_bytes_cached(client, url(), cache(), only_png);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "<html>rate limited</html>");
  EXPECT_FALSE(fs::exists(cache()));
  // The next fetch asks the server again instead of serving the error page.
  (void)fetch_tile_bytes_cached(client, url(), cache(), only_png);
  // One request for each fetch; had the first body been kept, the count would have stayed at 1.
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(CachedFetch, WriteFailuresAreIgnored) {
  server.file("/tile", "body");
  // A regular file in the middle of the path makes creating folders below it fail whatever the
  // user's rights, which a read-only folder would not do for root.
  cache_write(dir.path() / "blocker", "a file where a folder should be");
  auto got = fetch_tile_bytes_cached(client, url(), dir.path() / "blocker" / "3" / "1" / "1");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, "body");
  // Called directly, the store reports its failure, while the fetch above still succeeds.
  EXPECT_FALSE(store_tile_bytes(dir.path() / "blocker" / "x", "b"));
}

TEST_F(CachedFetch, TransportFailureIsAnError) {
  base::HttpClientOptions options;
  // Bounds the wait should the connection attempt below hang instead of being refused.
  options.connect_timeout = std::chrono::milliseconds(500);
  base::HttpClient quick{options};
  // A folder at the cache path cannot be read as a file: the fetch goes to the network.
  fs::create_directories(cache());
  server.file("/tile", "fresh");
  EXPECT_EQ(fetch_tile_bytes_cached(quick, url(), cache()).value_or(""), "fresh");
  auto got = fetch_tile_bytes_cached(quick, "http://127.0.0.1:1/tile", std::nullopt);
  EXPECT_FALSE(got);
}

// --- pruning ---

void set_mtime(const fs::path& p, int seconds_ago) {
  // A larger seconds_ago means an older file, which pruning deletes sooner.
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

TEST(Prune, DeletesOldestFirstUntilWithinCap) {
  TempDir dir;
  tile_fixtures::LogCapture log;
  cache_write(dir.path() / "a" / "old", std::string(60, 'o'));
  cache_write(dir.path() / "b" / "mid", std::string(50, 'm'));
  cache_write(dir.path() / "newest", std::string(40, 'n'));
  set_mtime(dir.path() / "a" / "old", 300);
  set_mtime(dir.path() / "b" / "mid", 200);
  set_mtime(dir.path() / "newest", 100);
  // The files total 150 bytes, 50 over the cap. Deleting "old" frees 60 and leaves 90, so pruning
  // stops there. Files in subfolders and at the top are ranked together.
  prune_cache_folder(dir.path(), "tile cache", 100);
  EXPECT_FALSE(fs::exists(dir.path() / "a" / "old"));
  EXPECT_TRUE(fs::exists(dir.path() / "b" / "mid"));
  EXPECT_TRUE(fs::exists(dir.path() / "newest"));
  EXPECT_EQ(log.messages("INFO"), std::vector<std::string>{"tile cache: 0 MB over cap, freed 0 MB"});
}

TEST(Prune, WithinCapOrMissingFolderDoesNothingAndLogsNothing) {
  TempDir dir;
  tile_fixtures::LogCapture log;
  cache_write(dir.path() / "x", std::string(100, 'x'));
  // Exactly 100 bytes against a cap of 100: the cap itself is still allowed.
  prune_cache_folder(dir.path(), "tile cache", 100);
  EXPECT_TRUE(fs::exists(dir.path() / "x"));
  prune_cache_folder(dir.path() / "missing", "tile cache", 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST(Prune, FigureInMillionsOfBytes) {
  TempDir dir;
  tile_fixtures::LogCapture log;
  // 3.6 MB over a 1 MB cap; even the newest file alone is over it, so all go.
  for (int i = 0; i < 4; ++i) {
    const fs::path p = dir.path() / ("f" + std::to_string(i));
    cache_write(p, std::string(1'150'000, 'x'));
    set_mtime(p, 100 - i);
  }
  prune_cache_folder(dir.path(), "volume cache", 1'000'000);
  // The total is 4 × 1,150,000 = 4,600,000 bytes. The excess of 3.6 million is rounded to 4 and
  // the freed 4.6 million to 5; units of 1,048,576 would give 3 and 4.
  EXPECT_EQ(log.messages("INFO"), std::vector<std::string>{"volume cache: 4 MB over cap, freed 5 MB"});
  EXPECT_FALSE(fs::exists(dir.path() / "f3"));  // 1.15 MB alone is still over the cap
}

TEST(Prune, SymbolicLinksCountAsFilesAndAreNotFollowed) {
  TempDir dir, outside;
  cache_write(outside.path() / "big", std::string(1000, 'b'));
  fs::create_directories(dir.path() / "cache");
  fs::create_directory_symlink(outside.path(), dir.path() / "cache" / "link");
  cache_write(dir.path() / "cache" / "tile", std::string(10, 't'));
  // Counting the 1000 bytes behind the link would exceed the cap of 500 and cause a deletion. The
  // link itself is only as long as the path it holds.
  prune_cache_folder(dir.path() / "cache", "tile cache", 500);
  // The folder behind the link is neither counted nor entered.
  EXPECT_TRUE(fs::exists(outside.path() / "big"));
  EXPECT_TRUE(fs::exists(dir.path() / "cache" / "tile"));
}

}  // namespace
}  // namespace gustline
