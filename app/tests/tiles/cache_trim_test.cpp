// Cache caps, the start-up trims and the usage rows, on a planted cache folder.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/tiles/cache_trim.hpp"
#include "base/runtime.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The time is set last, because writing the file would replace it with the current time.
void cache_trim_plant(const std::filesystem::path& p, std::size_t bytes,
                      std::filesystem::file_time_type when) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
  std::filesystem::last_write_time(p, when);
}

// A setting of 0 takes the default passed as second argument; other values are multiplied by
// 1,048,576, so 100 gives 104,857,600.
TEST(CacheTrim, CapsFromTheSettings) {
  EXPECT_EQ(cache_cap_bytes(0, kDefaultVolumeCacheCap), 2'147'483'648u);
  EXPECT_EQ(cache_cap_bytes(0, kDefaultVectorTileCacheCap), 524'288'000u);
  EXPECT_EQ(cache_cap_bytes(100, kDefaultVolumeCacheCap), 104'857'600u);
  // The largest 32-bit setting: the product needs 64 bits and would wrap if multiplied in 32. The
  // default of 1 must play no part.
  EXPECT_EQ(cache_cap_bytes(4'294'967'295u, 1), 4'294'967'295ull * 1'048'576);
}

TEST(CacheTrim, StartUpTrimsDeleteTheOldestFilesDownToTheCap) {
  test_support::TempDir dir;
  // One reading of the clock serves all files, so their ages differ by exactly the hours given.
  const auto now = std::filesystem::file_time_type::clock::now();
  // volumes: 4 files of 1000 bytes, cap 2500: the two oldest go.
  for (int i = 0; i < 4; ++i)
    cache_trim_plant(dir.path() / "volumes" / ("v" + std::to_string(i)), 1000,
                     now - std::chrono::hours(4 - i));
  // zones exactly at its 50 MiB cap: left alone.
  cache_trim_plant(dir.path() / "zones" / "z", kSmallCacheCap, now);
  // raob one byte over: its oldest file goes.
  cache_trim_plant(dir.path() / "raob" / "old", 1, now - 1h);
  // Together with the one byte of "old" this makes the cap plus one. Deleting "old" brings the
  // folder exactly to the cap, so "new" stays.
  cache_trim_plant(dir.path() / "raob" / "new", kSmallCacheCap, now);
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2});
  // The volumes total 4000 bytes. Without v0 they are still 3000, over 2500; without v1 as well
  // they are 2000, and trimming stops.
  start_cache_trims(runtime, dir.path(), CacheCaps{2500, kDefaultVectorTileCacheCap});
  // Has to come before the checks below, as the trims run on the runtime's threads and could
  // otherwise still be deleting.
  runtime.shutdown();  // waits for the queued trims
  const auto gone = [&](const char* rel) { return !std::filesystem::exists(dir.path() / rel); };
  EXPECT_TRUE(gone("volumes/v0"));
  EXPECT_TRUE(gone("volumes/v1"));
  EXPECT_FALSE(gone("volumes/v2"));
  EXPECT_FALSE(gone("volumes/v3"));
  EXPECT_TRUE(gone("raob/old"));
  EXPECT_FALSE(gone("raob/new"));
  EXPECT_FALSE(gone("zones/z"));
}

TEST(CacheTrim, UsageRowsInTheirOrder) {
  test_support::TempDir dir;
  const auto now = std::filesystem::file_time_type::clock::now();
  cache_trim_plant(dir.path() / "tiles" / "3" / "1" / "2.png", 300, now);
  cache_trim_plant(dir.path() / "volumes" / "a", 20, now);
  cache_trim_plant(dir.path() / "pficons" / "icon.png", 7, now);  // counted in no row
  cache_trim_plant(dir.path() / "goto.txt", 5, now);
  cache_trim_plant(dir.path() / "alerts-last.json", 11, now);
  std::filesystem::create_symlink(dir.path() / "volumes", dir.path() / "link-to-volumes");
  std::filesystem::create_symlink(dir.path() / "volumes", dir.path() / "tiles" / "loop");

  // Default-constructed caps give the default limits expected below.
  const auto rows = measure_cache_usage(dir.path(), CacheCaps{});
  // Stops the test here on a wrong count, since the lines below index up to row 6.
  ASSERT_EQ(rows.size(), 7u);
  const char* labels[] = {"Map tiles",        "Vector tiles",     "Radar volumes",     "Zone geometry",
                          "Soundings (RAOB)", "Server snapshots", "Other cached files"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i].label, labels[i]);
  EXPECT_EQ(rows[0].limit_bytes, 524'288'000u);
  EXPECT_EQ(rows[1].limit_bytes, 524'288'000u);
  EXPECT_EQ(rows[2].limit_bytes, 2'147'483'648u);
  EXPECT_EQ(rows[5].limit_bytes, kSmallCacheCap);
  // The last row has no limit at all, which differs from a limit of zero.
  EXPECT_FALSE(rows[6].limit_bytes);
  // The link inside tiles counts its own length, never what it points at.
  const auto link_size = (dir.path() / "volumes").string().size();
  // The length of a symbolic link is that of the target path it stores. Following the link would
  // add the 20 bytes in volumes instead.
  EXPECT_EQ(rows[0].size_bytes, 300u + link_size);
  EXPECT_EQ(rows[2].size_bytes, 20u);
  // No zones folder was planted: the row is still there, with size 0.
  EXPECT_EQ(rows[3].size_bytes, 0u);
  // 5 bytes of goto.txt plus 11 of alerts-last.json. Neither the 7 bytes under pficons nor the
  // top-level link is added.
  EXPECT_EQ(rows[6].size_bytes, 16u);

  // With no cache folder there are no rows, rather than seven rows of zeros.
  EXPECT_TRUE(measure_cache_usage(std::nullopt, CacheCaps{}).empty());
}

}  // namespace
}  // namespace gustline
