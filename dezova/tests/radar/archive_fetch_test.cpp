#include "dezova/radar/archive_fetch.hpp"

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/fs.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace dezova::level2 {
namespace {

using namespace std::chrono;
using Names = std::vector<std::string>;

const std::string kArchiveFetchBucket(radar_archive::kArchiveBucket);

class Level2ArchiveTest : public ::testing::Test {
 protected:
  base::VirtualClock clock{sys_days(2024y / May / 1) + 12h};
  test_support::ObjectStoreServer store{{kArchiveFetchBucket}};

  void put_day(std::string_view site, sys_days day, const Names& names) {
    for (const auto& n : names)
      store.put(kArchiveFetchBucket, fmt::format("{:%Y/%m/%d}/{}/{}", day, site, n), "v", clock.now());
  }
  static Names day_names(std::string_view site, sys_days day, int count) {
    Names out;
    for (int i = 0; i < count; ++i)
      out.push_back(fmt::format("{}{:%Y%m%d}_{:02}{:02}00_V06", site, day, i / 60, i % 60));
    return out;
  }
};

TEST_F(Level2ArchiveTest, DayListingFiltersSortsAndCaches) {
  auto day = sys_days(2023y / March / 2);
  put_day("KAAA", day,
          {"KAAA20230302_235959_V06", "garbage", "KAAA20230302_000001_V06", "KAAA20230302_000523_V06_MDM",
           "KAAA20230302_000523_MDM_V06", "KAAA20230231_000000_V06"});
  auto first = list_archive_day("KAAA", day, clock);
  ASSERT_TRUE(first.has_value()) << first.error();
  // Names without a scan time keep the store's (key) order.
  EXPECT_EQ(*first, (Names{"KAAA20230231_000000_V06", "garbage", "KAAA20230302_000001_V06",
                           "KAAA20230302_000523_MDM_V06", "KAAA20230302_235959_V06"}));
  auto lists = store.list_count(kArchiveFetchBucket);
  clock.advance(19'999ms);
  EXPECT_EQ(list_archive_day("KAAA", day, clock), first);
  EXPECT_EQ(store.list_count(kArchiveFetchBucket), lists);
  // The lower-case site is its own key: a request, and none of the upper-case names.
  auto lower = list_archive_day("kaaa", day, clock);
  ASSERT_TRUE(lower.has_value());
  EXPECT_TRUE(lower->empty());
  EXPECT_EQ(store.list_count(kArchiveFetchBucket), lists + 1);
  lists = store.list_count(kArchiveFetchBucket);
  clock.advance(1ms);
  ASSERT_TRUE(list_archive_day("KAAA", day, clock).has_value());
  EXPECT_EQ(store.list_count(kArchiveFetchBucket), lists + 1);
}

TEST_F(Level2ArchiveTest, FailedListingsAreErrorsAndNotCached) {
  auto day = sys_days(2023y / March / 3);
  store.server().route("GET", "/" + kArchiveFetchBucket + "/", [](const auto&) {
    return test_support::FixtureResponse{500, {}, "<Error><Code>InternalError</Code></Error>"};
  });
  auto failed = list_archive_day("KBBB", day, clock);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("listing KBBB volumes of 2023-03-03: ")) << failed.error();

  store.server().route("GET", "/" + kArchiveFetchBucket + "/", [](const auto&) {
    return test_support::FixtureResponse{200, {}, "<ListBucketResult><Con"};
  });
  EXPECT_FALSE(list_archive_day("KBBB", day, clock).has_value());

  auto& srv = store.server();
  srv.route("GET", "/" + kArchiveFetchBucket + "/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200,
        {},
        "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><IsTruncated>true</IsTruncated>"
        "<Contents><Key>2023/03/03/KBBB/KBBB20230303_000000_V06</Key></Contents></ListBucketResult>"};
  });
  auto truncated = list_archive_day("KBBB", day, clock);
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error(), "listing KBBB volumes of 2023-03-03: unexpected truncated S3 list objects response");
  // Nothing was cached: each try asked the store.
  EXPECT_EQ(store.list_count(kArchiveFetchBucket), 3u);
}

// A listing of a day asked while the same day is being listed (a pane's
// frame list and its first poll start together) waits for that answer, good
// or failed, instead of asking the store again; once the user asked again
// meanwhile, the listing already on its way is not the answer.
TEST_F(Level2ArchiveTest, ListingsOfOneDayAskedTogetherShareOneRequest) {
  struct Case {
    const char* what;
    std::string site;
    bool failing;
    bool forgotten_meanwhile;
    std::size_t requests;
  };
  const Case cases[] = {
      {"a good listing", "KFFA", false, false, 1},
      {"a failing listing", "KFFB", true, false, 1},
      {"forgotten while on its way", "KFFC", false, true, 2},
  };
  const auto day = sys_days(2023y / March / 4);
  // Held long enough that the second caller comes while the first waits.
  store.set_listing_delay(1500ms);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.server().clear_requests();
    store.fail_listings(c.failing ? std::optional<int>(503) : std::nullopt);
    put_day(c.site, day, day_names(c.site, day, 3));
    auto first = std::async(std::launch::async, [&] { return list_archive_day(c.site, day, clock); });
    ASSERT_TRUE(test_support::wait_until([&] { return store.list_count(kArchiveFetchBucket) >= 1; }, 60s));
    if (c.forgotten_meanwhile) forget_archive_day(c.site, day);
    const auto second = list_archive_day(c.site, day, clock);
    const auto answer = first.get();
    EXPECT_EQ(store.list_count(kArchiveFetchBucket), c.requests);
    ASSERT_EQ(answer.has_value(), !c.failing) << (answer ? "" : answer.error());
    ASSERT_EQ(second.has_value(), !c.failing) << (second ? "" : second.error());
    if (c.failing) {
      EXPECT_EQ(second.error(), answer.error());
      continue;
    }
    EXPECT_EQ(*second, day_names(c.site, day, 3));
    EXPECT_EQ(*answer, *second);
    // The answer is remembered as before: a third ask is answered from memory.
    EXPECT_EQ(list_archive_day(c.site, day, clock), second);
    EXPECT_EQ(store.list_count(kArchiveFetchBucket), c.requests);
  }
  store.fail_listings(std::nullopt);
  store.set_listing_delay(0ms);
}

TEST_F(Level2ArchiveTest, TodayIsToppedUpFromYesterday) {
  auto today = sys_days(2024y / May / 1);
  put_day("KCCC", today, day_names("KCCC", today, 5));
  auto yesterday_names = day_names("KCCC", today - days(1), 300);
  put_day("KCCC", today - days(1), yesterday_names);
  auto r = list_level2_volumes("KCCC", today, clock);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->size(), 24u);
  EXPECT_EQ((*r)[0], yesterday_names[281]);
  EXPECT_EQ((*r)[18], yesterday_names[299]);
  EXPECT_EQ((*r)[19], "KCCC20240501_000000_V06");

  // A past day with nothing is empty, and the latest-volume fetch says so.
  base::Runtime runtime;
  auto empty = list_level2_volumes("KCCC", today - days(10), clock);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  auto latest = fetch_latest_level2_volume(runtime, "KCCC", today - days(10), clock);
  ASSERT_FALSE(latest.has_value());
  EXPECT_EQ(latest.error(), "no volumes for KCCC on 2024-04-21");

  // 24 today: no request for yesterday.
  auto new_year = sys_days(2025y / January / 1);
  clock.set(new_year + 23h);
  put_day("KDDD", new_year, day_names("KDDD", new_year, 24));
  auto before = store.list_count(kArchiveFetchBucket);
  ASSERT_EQ(list_level2_volumes("KDDD", new_year, clock)->size(), 24u);
  EXPECT_EQ(store.list_count(kArchiveFetchBucket), before + 1);

  // On 1 January yesterday is 31 December.
  put_day("KEEE", new_year, day_names("KEEE", new_year, 1));
  put_day("KEEE", sys_days(2024y / December / 31), day_names("KEEE", sys_days(2024y / December / 31), 2));
  auto wrapped = list_level2_volumes("KEEE", new_year, clock);
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(*wrapped,
            (Names{"KEEE20241231_000000_V06", "KEEE20241231_000100_V06", "KEEE20250101_000000_V06"}));
}

TEST_F(Level2ArchiveTest, VolumeDownloadUsesTheCacheFolder) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  auto bytes = base::read_build_tree_file(path);
  ASSERT_TRUE(bytes.has_value());
  store.put(kArchiveFetchBucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", *bytes, clock.now());
  test_support::TempDir dir;
  base::Runtime runtime;

  auto scan = download_level2_volume(runtime, "KLOT20220317_000842_V06", dir.path());
  ASSERT_TRUE(scan.has_value()) << scan.error();
  EXPECT_FALSE(scan->sweeps.empty());
  ASSERT_TRUE(scan->site);
  EXPECT_EQ(std::string(scan->site->identifier.data(), 4), "KLOT");
  auto cached = base::read_build_tree_file(dir.path() / "volumes" / "KLOT20220317_000842_V06");
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(*cached, *bytes);

  // From the cache: no request, the same scan.
  auto requests = store.requests().size();
  auto again = download_level2_volume(runtime, "KLOT20220317_000842_V06", dir.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *scan);
  EXPECT_EQ(store.requests().size(), requests);

  // A cache file that does not decode, or decodes only in part, is
  // downloaded again and replaced, so it cannot fail (or show a part) on
  // every later call: a cut-off header, bytes that are not bzip2 where the
  // records should be, and the volume cut off after its first half.
  // One record of 16 bytes: the bzip2 signature, then junk.
  const std::string damaged = bytes->substr(0, 24) + std::string("\0\0\0\x10", 4) + "BZh9junk junk...";
  const std::string half = bytes->substr(0, bytes->size() / 2);
  {
    auto cut = archive_decode_job(radar_archive::Bytes(half.begin(), half.end()));
    ASSERT_TRUE(cut.has_value()) << cut.error();
    ASSERT_TRUE(cut->partial) << "the half volume is no partial scan";
  }
  for (const std::string& bad : {std::string("AR2V"), damaged, half}) {
    ASSERT_TRUE(base::write_file_atomic(dir.path() / "volumes" / "KLOT20220317_000842_V06", bad));
    auto fresh = download_level2_volume(runtime, "KLOT20220317_000842_V06", dir.path());
    ASSERT_TRUE(fresh.has_value()) << fresh.error();
    EXPECT_EQ(*fresh, *scan);
    EXPECT_EQ(store.requests().size(), ++requests);
    EXPECT_EQ(base::read_build_tree_file(dir.path() / "volumes" / "KLOT20220317_000842_V06").value_or(""),
              *bytes);
  }

  // Store only (the newest volume): asked of the store though the file is
  // there, and what came is what the cache then holds.
  const std::string stale = bytes->substr(0, bytes->size() / 2);
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "volumes" / "KLOT20220317_000842_V06", stale));
  auto stored =
      download_level2_volume(runtime, "KLOT20220317_000842_V06", dir.path(), {}, VolumeCacheUse::StoreOnly);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(*stored, *scan);
  EXPECT_EQ(store.requests().size(), ++requests);
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "volumes" / "KLOT20220317_000842_V06").value_or(""),
            *bytes);

  // Names that are not archive names never reach the cache or the store.
  auto odd = download_level2_volume(runtime, "../../KLOT20220317_000842_V06", dir.path());
  ASSERT_FALSE(odd.has_value());
  EXPECT_TRUE(odd.error().starts_with("downloading ../../KLOT20220317_000842_V06: ")) << odd.error();
  EXPECT_EQ(download_level2_volume(runtime, "abc", std::nullopt).error(), "downloading abc: error decoding date/time");
  EXPECT_EQ(store.requests().size(), requests);

  EXPECT_EQ(download_level2_volume(runtime, "KLOT20220317_010000_V06", std::nullopt).error(),
            "downloading KLOT20220317_010000_V06: AWS S3 object not found");
}

// As many downloads as the pool has threads, each a pool task begun before
// any of them downloads: a decode queued behind them on the same pool would
// never run.
TEST_F(Level2ArchiveTest, DownloadsThatFillThePoolAreAllDecoded) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT19950413_132143.gz");
  auto bytes = base::read_build_tree_file(path);
  ASSERT_TRUE(bytes.has_value());
  constexpr int kThreads = 3;
  std::vector<std::string> names;
  for (int i = 0; i < kThreads; ++i) {
    names.push_back(fmt::format("KLOT19950413_13214{}.gz", i));
    store.put(kArchiveFetchBucket, "1995/04/13/KLOT/" + names.back(), *bytes, clock.now());
  }
  auto runtime = std::make_unique<base::Runtime>(base::RuntimeOptions{1, kThreads});
  std::latch all_running(kThreads);
  std::vector<std::future<base::Result<radar_archive::RadarScan>>> downloads;
  for (const auto& name : names)
    downloads.push_back(runtime->spawn_blocking([&, name] {
      all_running.arrive_and_wait();
      return download_level2_volume(*runtime, name, std::nullopt);
    }));
  for (auto& d : downloads) {
    if (d.wait_for(120s) != std::future_status::ready) {
      // The pool is stuck for good: leave it to the process's end rather than join it.
      (void)runtime.release();
      FAIL() << "a download waited for ever on its decode";
    }
    auto scan = d.get();
    ASSERT_TRUE(scan.has_value()) << scan.error();
    EXPECT_FALSE(scan->sweeps.empty());
  }
}

// Downloads still queued when the window closes end without a request.
TEST_F(Level2ArchiveTest, NothingIsDownloadedOnceTheRuntimeShutsDown) {
  store.put(kArchiveFetchBucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", "AR2V0006.", clock.now());
  base::Runtime runtime;
  runtime.shutdown();
  auto scan = download_level2_volume(runtime, "KLOT20220317_000842_V06", std::nullopt);
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error(), "KLOT20220317_000842_V06 not read: the program is closing");
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(Level2ArchiveTest, LatestVolumeIsTheNewestOfTheDay) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  auto bytes = base::read_build_tree_file(path);
  ASSERT_TRUE(bytes.has_value());
  clock.set(sys_days(2024y / May / 1));
  store.put(kArchiveFetchBucket, "2016/06/01/KLBB/KLBB20160601_150025_V06", *bytes, clock.now());
  store.put(kArchiveFetchBucket, "2016/06/01/KLBB/KLBB20160601_090000_V06", "not a volume", clock.now());
  base::Runtime runtime;
  auto scan = fetch_latest_level2_volume(runtime, "KLBB", sys_days(2016y / June / 1), clock);
  ASSERT_TRUE(scan.has_value()) << scan.error();
  EXPECT_FALSE(scan->sweeps.empty());
}

}  // namespace
}  // namespace dezova::level2
