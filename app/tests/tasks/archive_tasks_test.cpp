// The archive tasks against a loopback bucket holding the real KLOT and KLBB
// volumes, on a fixed clock; answers read off the radar-data channel.

#include "app/tasks/archive_tasks.hpp"

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "app/pane/frame_on_screen.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/fs.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

// The archive tasks are called directly on the test's thread, so their messages are waiting in the
// channel when the call returns. A test stocks the loopback bucket, runs a task with a fixed time
// that decides what today and yesterday are, drains the channel and compares the messages. Request
// counts, repaint counts and the files in the cache folder show how the answer was obtained. The
// calls within one test share that folder, so an earlier call decides whether a later one has to
// download.
const std::string kArchiveTasksBucket(radar_archive::kArchiveBucket);
constexpr std::string_view kKlot = "KLOT20220317_000842_V06";
constexpr std::string_view kKlbb = "KLBB20160601_150025_V06";

// The second argument is an offset from midnight UTC; minutes and hours convert to seconds by
// themselves, as in 8min + 42s.
base::SysTime archive_tasks_at(sys_days day, seconds s) {
  return base::SysTime(day) + s;
}

// Every test gets a new bucket, channel and cache folder, so files and counts start from nothing.
class ArchiveTasks : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{kArchiveTasksBucket}};
  base::Runtime runtime;
  std::shared_ptr<RadarChannel> channel = base::make_channel<RadarFetchMessage>();
  std::atomic<int> repaints{0};
  // The callback runs once per answer, so repaints equals the number of messages sent,
  // announcements included. Declared after channel and repaints, which it uses.
  RadarReply reply{channel, [this] { ++repaints; }};
  test_support::TempDir cache;

  // The list of task errors outlives a fixture; taking it here empties what an earlier test may
  // have left.
  void SetUp() override { (void)take_task_errors(); }

  // Names are put as the store keys them: YYYY/MM/DD/SITE/NAME.
  void put(std::string_view name, std::string body) {
    // The folder comes from the name itself: KLOT20220317_000842_V06 goes under 2022/03/17/KLOT. A
    // name without a readable time fails here, but ASSERT leaves just this helper.
    const auto time = parse_compact_timestamp(name);
    ASSERT_TRUE(time) << name;
    store.put(kArchiveTasksBucket,
              fmt::format("{:%Y/%m/%d}/{}/{}", floor<days>(*time), name.substr(0, 4), name), std::move(body),
              *time);
  }
  // Returns false when the sample volume is not on this computer. The tests ask for the data first
  // and then assert on the result.
  bool put_real(std::string_view name) {
    const auto path = test_support::shared_data("level2/" + std::string(name));
    if (!path) return false;
    put(name, test_support::slurp(*path));
    return true;
  }
  // Empties the channel, so what the next task sends is seen by itself. It does not wait, as the
  // tasks have returned by then.
  std::vector<RadarFetchMessage> drain() {
    std::vector<RadarFetchMessage> out;
    while (auto m = channel->try_recv()) out.push_back(std::move(*m));
    return out;
  }
  // Every request that is not a listing counts, and that includes downloads that fail.
  std::size_t downloads() const {
    std::size_t n = 0;
    for (const auto& r : store.requests()) n += r.query.find("list-type") == std::string::npos;
    return n;
  }
};

// The layout is four bytes of site, eight digits of date, one separator and six digits of time, so
// at least 19 bytes are needed. The offsets are in bytes, and a two-byte letter across a boundary
// must give no value.
TEST(CompactTimestamp, KeysAndTexts) {
  const auto t = archive_tasks_at(sys_days(2024y / May / 20), 23h + 59min + 59s);
  struct Case {
    std::string text;
    std::optional<base::SysTime> want;
  };
  // Impossible dates and times are refused and not rolled over: month 13, 30 February, hour 24
  // with minute 60. A plus sign is no digit, although number parsers often accept one.
  const Case cases[] = {
      {"KTLX20240520_235959_V06", t},
      {"KTLX20240520_235959", t},
      {"KTLX20240520x235959", t},           // any single-byte separator
      {"KTLX20240520_2359", std::nullopt},  // 17 bytes
      {"KTLX20240520", std::nullopt},       // 12 bytes
      {"KTLX20241320_120000", std::nullopt},
      {"KTLX20240230_120000", std::nullopt},
      {"KTLX20240520_246000", std::nullopt},
      {"KTLX2024052\xc3\xa9"
       "235959",
       std::nullopt},  // é over bytes 11-12
      {"KTLX20240520\xc3\xa9"
       "35959",
       std::nullopt},                                // é over bytes 12-13
      {"KTLX20240520_23595\xc3\xa9", std::nullopt},  // é over bytes 18-19
      {"KTLX20240520_235959\xc3\xa9", t},            // after the time: ignored
      {"\xc3\xa9TL20240520_235959", t},              // the site is not looked at
      {"KTLX+0240520_235959", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_compact_timestamp(c.text), c.want) << c.text;
}

TEST(ArchiveVolumeKey, OnlyTheArchiveSpelling) {
  // The version suffix may be missing, and one .gz may follow with or without it.
  for (std::string_view good : {"KTLX20240520_235959_V06", "KLOT20220317_000842_V06", "KTLX20240520_235959",
                                "KTLX20130520_201643_V06.gz", "KLOT19950413_132143.gz"})
    EXPECT_TRUE(is_archive_volume_key(good)) << good;
  // Stricter than the timestamp parser, which takes any separator, because the key becomes a file
  // name and part of a request path. In KTLX2024052_2359591_V06 the 14 digits are complete, but
  // the underscore sits one place too early.
  for (std::string_view bad :
       {"garbage", "KTLX20240520_235959_V06.gz.gz", "KTLX20240520_235959_V06.tar", "KTLX20240520_235959_../x",
        "KT/X20240520_235959_V06", "KTLX20240520-235959_V06", "KTLX2024052_2359591_V06", "",
        "KTLX20240520_235959 V06"})
    EXPECT_FALSE(is_archive_volume_key(bad)) << bad;
}

TEST_F(ArchiveTasks, FrameListSendsTheDaysKeysAndDropsForeignOnes) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const auto day = sys_days(2022y / March / 17);
  // Lies in the right folder and begins like a volume, so the suffix alone must rule it out.
  store.put(kArchiveTasksBucket, "2022/03/17/KLOT/KLOT20220317_001500_V06_MDM", "m",
            archive_tasks_at(day, 15min));
  store.put(kArchiveTasksBucket, "2022/03/17/KLOT/index..html", "x", archive_tasks_at(day, 16min));
  const base::VirtualClock clock{archive_tasks_at(day + days(3), 12h)};
  run_frame_list_task(reply, "KLOT", 2, day, clock);
  const auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  const auto* list = std::get_if<radar_fetch::FrameList>(&got[0]);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->site, "KLOT");
  // The pane number is handed back unchanged, so that the window can tell whose answer it is.
  EXPECT_EQ(list->pane, 2u);
  EXPECT_EQ(list->date, day);
  // Bare names, without the day's folder in front.
  EXPECT_EQ(list->keys, std::vector<std::string>{std::string(kKlot)});
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(take_task_errors().empty());
}

TEST_F(ArchiveTasks, FrameListFailureGoesToTheTaskErrorListAndThePane) {
  // Listings answer 503 from here on, so the task fails before it knows any key.
  store.fail_listings(503);
  const auto day = sys_days(2024y / May / 20);
  const base::VirtualClock clock{archive_tasks_at(day, 12h)};
  run_frame_list_task(reply, "KTLX", 0, day, clock);
  // The pane hears of it, so it may list the day again.
  const auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  const auto* failed = std::get_if<radar_fetch::FrameListFailed>(&got[0]);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->site, "KTLX");
  EXPECT_EQ(failed->date, day);
  EXPECT_EQ(repaints, 1);
  // Taking the errors also removes them, so they are kept in a local for the checks below.
  const auto errors = take_task_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, "Archive frame list");
  // The message reads from the outside in: the task's site and day, the listing step, then the
  // HTTP error. It is compared up to the address, since the server's port differs from run to run.
  EXPECT_TRUE(
      errors[0].error.starts_with("KTLX 2024-05-20: listing KTLX volumes of 2024-05-20: error listing AWS S3 "
                                  "objects: HTTP status server error (503 "
                                  "Service Unavailable) for url ("))
      << errors[0].error;
}

TEST_F(ArchiveTasks, VolumeByKeyKeepsItInTheCache) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const base::VirtualClock clock{archive_tasks_at(sys_days(2022y / March / 20), 0s)};
  // No tilt is passed, so a single message comes back and no first sweep precedes it.
  run_archive_volume_task(reply, runtime, std::string(kKlot), "KLOT", 1, cache.path(), clock);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  const auto* v = std::get_if<radar_fetch::Volume>(&got[0]);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->site, "KLOT");
  EXPECT_EQ(v->key, kKlot);
  EXPECT_EQ(v->pane, 1u);
  // The time is the one in the name: 000842 is 00:08:42.
  EXPECT_EQ(v->scan_time, archive_tasks_at(sys_days(2022y / March / 17), 8min + 42s));
  EXPECT_GT(v->scan.sweeps.size(), 5u);
  EXPECT_TRUE(std::filesystem::exists(cache.path() / "volumes" / kKlot));
  EXPECT_EQ(downloads(), 1u);

  // Gone from the bucket, still at hand.
  store.remove(kArchiveTasksBucket, "2022/03/17/KLOT/" + std::string(kKlot));
  // With the object removed, the answer can come from the cache alone, and the download count has
  // to stay at 1.
  run_archive_volume_task(reply, runtime, std::string(kKlot), "KLOT", 1, cache.path(), clock);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<radar_fetch::Volume>(got[0]));
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(repaints, 2);
}

// A volume task handed the pane's tilt sends that tilt's cuts first, equal to
// the whole volume's, then the whole volume; a tilt the pattern lacks gets the
// whole volume alone.
TEST_F(ArchiveTasks, TheFirstSweepGoesAheadOfItsVolume) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const auto day = sys_days(2022y / March / 17);
  const auto time = archive_tasks_at(day, 8min + 42s);
  struct Case {
    const char* what;
    // An index into the pattern's tilts, starting at 0. The value 40 lies beyond the end and must
    // not lead to an error, just to the volume without a first sweep.
    std::size_t tilt;
    bool newest;
    bool first_sent;
  };
  // The order matters: the first case downloads the volume, and the others read it from the cache.
  const Case cases[] = {
      {"by key, lowest tilt, downloaded", 0, false, true},
      {"by key, third tilt, from the cache", 2, false, true},
      {"the newest volume, lowest tilt", 0, true, true},
      {"a tilt the pattern does not have", 40, false, false},
  };
  for (const auto& c : cases) {
    // Half past midnight on the volume's own day, so this volume is the newest as well.
    const base::VirtualClock clock{archive_tasks_at(day, 30min)};
    if (c.newest)
      run_newest_volume_task(reply, runtime, "KLOT", std::nullopt, 2, cache.path(), clock, c.tilt);
    else
      run_archive_volume_task(reply, runtime, std::string(kKlot), "KLOT", 2, cache.path(), clock, c.tilt);
    auto got = drain();
    // Only the newest-volume task announces its key. Once that message is removed, both tasks must
    // have sent the same sequence.
    if (c.newest) {
      ASSERT_FALSE(got.empty()) << c.what;
      EXPECT_TRUE(std::holds_alternative<radar_fetch::NewestFetching>(got.front())) << c.what;
      got.erase(got.begin());
    }
    ASSERT_EQ(got.size(), c.first_sent ? 2u : 1u) << c.what;
    const auto* whole = std::get_if<radar_fetch::Volume>(&got.back());
    ASSERT_TRUE(whole) << c.what;
    EXPECT_EQ(whole->key, kKlot) << c.what;
    if (!c.first_sent) continue;
    const auto* first = std::get_if<radar_fetch::FirstSweep>(&got.front());
    ASSERT_TRUE(first) << c.what << ": the first sweep comes before the volume";
    EXPECT_EQ(first->site, "KLOT");
    EXPECT_EQ(first->key, kKlot);
    EXPECT_EQ(first->pane, 2u);
    EXPECT_EQ(first->tilt, c.tilt);
    EXPECT_EQ(first->scan_time, time);
    EXPECT_EQ(first->scan.site, whole->scan.site);
    EXPECT_EQ(first->scan.volume_time, whole->scan.volume_time);
    // The same cuts, gate for gate, and they are the pane's tilt of the volume.
    const auto numbers = radar_archive::first_cuts_at_tilt(whole->scan.coverage_pattern, c.tilt);
    ASSERT_FALSE(numbers.empty()) << c.what;
    // One tilt can be made of several cuts, so the first sweep may hold more than one sweep. The
    // expected list is filtered from the whole volume in its own order and must match exactly.
    std::vector<radar_archive::RadarSweep> expected;
    for (const auto& sweep : whole->scan.sweeps)
      if (std::ranges::find(numbers, sweep.elevation_number) != numbers.end()) expected.push_back(sweep);
    EXPECT_EQ(first->scan.sweeps, expected) << c.what;
    // However many cuts were sent, they share one tilt angle, and it is the angle at the same
    // index in the whole volume.
    const auto first_angles = radar_archive::scan_tilt_angles(first->scan.sweeps);
    const auto whole_angles = radar_archive::scan_tilt_angles(whole->scan.sweeps);
    ASSERT_EQ(first_angles.size(), 1u) << c.what;
    ASSERT_GT(whole_angles.size(), c.tilt);
    EXPECT_EQ(first_angles[0], whole_angles[c.tilt]) << c.what;
  }
  EXPECT_EQ(downloads(), 1u) << "every later load, the newest volume's too, read the volume on disk";
}

TEST_F(ArchiveTasks, VolumeByKeyFailures) {
  const base::VirtualClock clock{archive_tasks_at(sys_days(2022y / March / 20), 0s)};
  struct Case {
    std::string key;
    std::string error_start;
  };
  // The first key is well formed but missing from the bucket, so it costs one request. The other
  // two are refused by their spelling before any request.
  const Case cases[] = {
      {"KLOT20220317_010000_V06", "downloading KLOT20220317_010000_V06: "},
      // Not the archive's spelling: no request and no file of that name.
      {"KLOT20220317_000842_..", "not an archive volume key: KLOT20220317_000842_.."},
      {"../../../etc/passwd", "not an archive volume key: "},
  };
  for (const auto& c : cases) {
    run_archive_volume_task(reply, runtime, c.key, "KLOT", 0, cache.path(), clock);
    const auto got = drain();
    ASSERT_EQ(got.size(), 1u) << c.key;
    const auto* failed = std::get_if<radar_fetch::LoadFailed>(&got[0]);
    ASSERT_TRUE(failed) << c.key;
    EXPECT_TRUE(failed->error.starts_with(c.error_start)) << failed->error;
    EXPECT_EQ(failed->site, "KLOT");
  }
  // This one request belongs to the first case.
  EXPECT_EQ(downloads(), 1u);
  EXPECT_EQ(repaints, 3);
  // Not even the folder is created when nothing usable came back.
  EXPECT_FALSE(std::filesystem::exists(cache.path() / "volumes"));
}

// A prefetch answers either way: the volume, or its failure (which the
// window shows nowhere, but waits out before it asks again).
TEST_F(ArchiveTasks, PrefetchAnswersTheVolumeOrItsFailure) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLBB20160601_150025_V06");
  ASSERT_TRUE(put_real(kKlbb));
  // A valid name that the bucket does not hold. The failure has a message type of its own and
  // carries the key and pane, so it cannot be taken for a failed load that the user asked for.
  run_prefetch_volume_task(reply, runtime, "KLBB20160601_160000_V06", "KLBB", 3, cache.path());
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  const auto* failed = std::get_if<radar_fetch::PrefetchFailed>(&got[0]);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->key, "KLBB20160601_160000_V06");
  EXPECT_EQ(failed->site, "KLBB");
  EXPECT_EQ(failed->pane, 3u);
  EXPECT_NE(failed->error.find("not found"), std::string::npos) << failed->error;
  EXPECT_EQ(repaints, 1);
  run_prefetch_volume_task(reply, runtime, std::string(kKlbb), "KLBB", 3, cache.path());
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  const auto* p = std::get_if<radar_fetch::Prefetched>(&got[0]);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->key, kKlbb);
  EXPECT_EQ(p->pane, 3u);
  EXPECT_FALSE(p->scan.sweeps.empty());
  EXPECT_EQ(repaints, 2);
}

class NewestVolume : public ArchiveTasks {
 protected:
  // Runs one load as if it were the given time. The optional key is the volume that the pane
  // already shows, and without one any usable volume is an answer. No tilt is passed, so no first
  // sweep appears among the messages.
  std::vector<RadarFetchMessage> run_at(base::SysTime now, const std::string& site,
                                        std::optional<std::string> shown = std::nullopt) {
    const base::VirtualClock clock{now};
    run_newest_volume_task(reply, runtime, site, std::move(shown), 4, cache.path(), clock);
    return drain();
  }
};

TEST_F(NewestVolume, TakesTheNewestAndFallsBackOnce) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  ASSERT_TRUE(put_real(kKlot));
  ASSERT_TRUE(put_real(kKlbb));
  put("KLOT20220316_235500_V06", "not a volume");  // yesterday's newest
  put("KLBB20160601_152000_V06", "not a volume");  // after the real one
  // Another radar's volume under the newest KLOT name: the cache's copy is
  // not whole for that name, so it is downloaded afresh (else it would show
  // KLBB).
  const auto klot_bytes = base::read_build_tree_file(klot), klbb_bytes = base::read_build_tree_file(klbb);
  ASSERT_TRUE(klot_bytes && klbb_bytes);
  // The folder is made by hand, because the false copy has to be there before the first task runs.
  std::filesystem::create_directories(cache.path() / "volumes");
  ASSERT_TRUE(base::write_file_atomic(cache.path() / "volumes" / kKlot, *klbb_bytes));

  // key, unchanged and fetching together give the expected sequence: an optional announcement, one
  // main answer, then an optional failure of the newest volume.
  struct Case {
    std::string what;
    base::SysTime now;
    std::string site;
    std::optional<std::string> shown;
    std::string key;  // of the Volume sent; empty: LoadFailed or Unchanged
    bool unchanged;
    std::string fetching;  // the newer volume announced before its download; empty: none
    bool newest_failed = false;  // the newest's failure follows the volume before it
  };
  const auto mar17 = sys_days(2022y / March / 17), jun1 = sys_days(2016y / June / 1);
  // The cases build on each other through the cache. The first replaces the false KLOT copy, and
  // the third stores the real KLBB volume. In the fourth the new day is one minute old and has no
  // keys, so both candidates come from the day before. In the fifth the older volume is on screen
  // already, which leaves nothing to show but the error.
  const Case cases[] = {
      {"today has one key: the newest is today's", archive_tasks_at(mar17, 30min), "KLOT", std::nullopt,
       std::string(kKlot), false, std::string(kKlot)},
      {"the newest is shown", archive_tasks_at(mar17, 30min), "KLOT", std::string(kKlot), "", true, ""},
      {"the newest does not decode: the one before", archive_tasks_at(jun1, 15h + 30min), "KLBB",
       std::nullopt, std::string(kKlbb), false, "KLBB20160601_152000_V06", true},
      {"just after midnight both come from yesterday", archive_tasks_at(jun1 + days(1), 1min), "KLBB",
       std::nullopt, std::string(kKlbb), false, "KLBB20160601_152000_V06", true},
      {"the one before is shown: the first error", archive_tasks_at(jun1, 15h + 30min), "KLBB",
       std::string(kKlbb), "", false, "KLBB20160601_152000_V06"},
  };
  int announced = 0;
  for (const auto& c : cases) {
    const auto before = downloads();
    auto got = run_at(c.now, c.site, c.shown);
    for (const auto& m : got) {
      EXPECT_EQ(message_pane(m), 4u);
      EXPECT_EQ(message_site(m), c.site);
    }
    // The pane hears of a newer volume before its download starts.
    if (!c.fetching.empty()) {
      // Three messages are the announcement, the older volume and the failure; two are the
      // announcement and a single result.
      ASSERT_EQ(got.size(), c.newest_failed ? 3u : 2u) << c.what;
      const auto* f = std::get_if<radar_fetch::NewestFetching>(&got[0]);
      ASSERT_TRUE(f) << c.what;
      EXPECT_EQ(f->key, c.fetching) << c.what;
      EXPECT_EQ(f->scan_time, parse_compact_timestamp(c.fetching)) << c.what;
      got.erase(got.begin());
      ++announced;
    }
    // The volume before is shown meanwhile, and the failure is named at
    // once with the failed volume's time.
    if (c.newest_failed) {
      ASSERT_EQ(got.size(), 2u) << c.what;
      const auto* f = std::get_if<radar_fetch::LoadFailed>(&got[1]);
      ASSERT_TRUE(f) << c.what;
      EXPECT_EQ(f->volume_time, parse_compact_timestamp(c.fetching)) << c.what;
      EXPECT_NE(f->error.find(c.fetching), std::string::npos) << f->error;
      got.pop_back();
      ++announced;
    }
    // With the announcement and the trailing failure taken off, exactly one main answer must
    // remain.
    ASSERT_EQ(got.size(), 1u) << c.what;
    if (!c.key.empty()) {
      const auto* v = std::get_if<radar_fetch::Volume>(&got[0]);
      ASSERT_TRUE(v) << c.what;
      EXPECT_EQ(v->key, c.key) << c.what;
      EXPECT_EQ(v->scan_time, parse_compact_timestamp(c.key));
      EXPECT_FALSE(v->scan.sweeps.empty());
      ASSERT_TRUE(v->scan.site);
      // The site is read from the decoded data, not from the key, which would look right even with
      // another radar's bytes under it. The identifier is an array without a terminator, hence the
      // length 4.
      EXPECT_EQ(std::string(v->scan.site->identifier.data(), 4), c.site) << "another radar's cached volume shown";
    } else if (c.unchanged) {
      EXPECT_TRUE(std::holds_alternative<radar_fetch::Unchanged>(got[0])) << c.what;
      // Listings are not in this count; one is needed to find out that nothing is newer.
      EXPECT_EQ(downloads(), before) << "nothing downloaded when " << c.what;
    } else {
      const auto* f = std::get_if<radar_fetch::LoadFailed>(&got[0]);
      ASSERT_TRUE(f) << c.what;
      EXPECT_FALSE(f->error.empty());
      // The bad volume was fetched in two earlier cases already and is fetched again, so its bytes
      // were not taken as a usable copy.
      EXPECT_EQ(downloads(), before + 1) << "only the newest was tried when " << c.what;
    }
  }
  // Four cases announce a newer volume, and two of them also send a trailing failure. With one
  // main answer for each of the five cases, that gives 11 repaints.
  EXPECT_EQ(announced, 6);
  EXPECT_EQ(repaints, 5 + announced);
  // What was downloaded is in the cache, where the loop and the Storage page find it.
  EXPECT_EQ(base::read_build_tree_file(cache.path() / "volumes" / kKlot).value_or(""), *klot_bytes);
  EXPECT_EQ(base::read_build_tree_file(cache.path() / "volumes" / kKlbb).value_or(""), *klbb_bytes);
}

// The newest volume already on disk, whole, is read there and not
// downloaded again; a copy cut short, or that is no volume, is replaced by
// a download.
TEST_F(NewestVolume, AWholeVolumeOnDiskIsNotDownloadedAgain) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const auto bytes = base::read_build_tree_file(klot);
  ASSERT_TRUE(bytes);
  struct Case {
    const char* what;
    std::string on_disk;
    std::size_t downloads;
  };
  // Half a volume still begins like a real one, so looking at the start of the file would not be
  // enough to catch it.
  const Case cases[] = {
      {"whole", *bytes, 0},
      {"cut short", bytes->substr(0, bytes->size() / 2), 1},
      {"no volume", "<html>busy</html>", 1},
  };
  std::filesystem::create_directories(cache.path() / "volumes");
  for (const auto& c : cases) {
    // Overwrites what the case before left; otherwise the whole copy would serve all three.
    ASSERT_TRUE(base::write_file_atomic(cache.path() / "volumes" / kKlot, c.on_disk));
    const auto before = downloads();
    const auto got = run_at(archive_tasks_at(sys_days(2022y / March / 17), 30min), "KLOT");
    ASSERT_EQ(got.size(), 2u) << c.what;
    // Sent even when no download follows, so the announcement means that a newer volume was found,
    // not that the network is in use.
    EXPECT_TRUE(std::holds_alternative<radar_fetch::NewestFetching>(got[0])) << c.what;
    const auto* v = std::get_if<radar_fetch::Volume>(&got[1]);
    ASSERT_TRUE(v) << c.what;
    EXPECT_EQ(v->key, kKlot) << c.what;
    EXPECT_TRUE(v->newest);
    EXPECT_EQ(downloads(), before + c.downloads) << c.what;
    // Whatever was there before, the file ends up as the complete volume.
    EXPECT_EQ(base::read_build_tree_file(cache.path() / "volumes" / kKlot).value_or(""), *bytes) << c.what;
  }
}

TEST_F(NewestVolume, FallbackIsLoggedAndListingFailuresAreLoadFailures) {
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  ASSERT_TRUE(put_real(kKlbb));
  put("KLBB20160601_152000_V06", "not a volume");
  {
    // Confined to this block, so the capture is over before the listing cases below.
    test_support::LogCapture log("debug");
    const auto got = run_at(archive_tasks_at(sys_days(2016y / June / 1), 16h), "KLBB");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<radar_fetch::NewestFetching>(got[0]));
    EXPECT_TRUE(std::holds_alternative<radar_fetch::Volume>(got[1]));
    EXPECT_TRUE(std::holds_alternative<radar_fetch::LoadFailed>(got[2]));
    // The two searches match the start and the end of one log line; the decoder's own error stands
    // between them and is not pinned.
    EXPECT_EQ(log.count("newest volume unusable ("), 1u);
    EXPECT_EQ(log.count("); falling back to KLBB20160601_150025_V06"), 1u);
  }
  {
    // Listings that succeed but are empty still end in a failure message, so the pane is never
    // left waiting. No announcement comes, as there is no key to name.
    const auto got = run_at(archive_tasks_at(sys_days(2019y / July / 4), 6h), "KXXX");
    ASSERT_EQ(got.size(), 1u);
    const auto* f = std::get_if<radar_fetch::LoadFailed>(&got[0]);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->error, "no volumes for KXXX today or yesterday");
  }
  {
    store.fail_listings(500);
    // A day later than the block above, since the empty listing of 4 July may still be remembered.
    // The error names 5 July, the current day, as the listing that failed.
    const auto got = run_at(archive_tasks_at(sys_days(2019y / July / 5), 6h), "KXXX");
    ASSERT_EQ(got.size(), 1u);
    const auto* f = std::get_if<radar_fetch::LoadFailed>(&got[0]);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->error.starts_with("listing KXXX volumes of 2019-07-05: ")) << f->error;
  }
}

// The newest volume answering an error status, a web page at 200 in its
// place, or a body that breaks off: the volume before is shown, and the failure follows it at once,
// naming the failed volume, its time and what came back.
TEST_F(NewestVolume, AFailedNewestIsNamedAtItsFirstFailure) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  // Five minutes after the real volume, 00:13:42 against 00:08:42, so it is tried first and the
  // real one is the fallback.
  const std::string newest = "KLOT20220317_001342_V06";
  const std::string newest_key = "2022/03/17/KLOT/" + newest;
  // The stored body does not matter. The object has to exist for the listing to show it, and its
  // download is answered differently in each case.
  put(newest, "placeholder");
  // The listing's short memory may hold the day as an earlier case listed it.
  dezova::level2::forget_archive_day("KLOT", sys_days(2022y / March / 17));
  // error_part must occur in the full error, while words is the complete short text that
  // volume_failure_words makes of it.
  struct Case {
    const char* what;
    test_support::FixtureResponse answer;
    const char* error_part;
    const char* words;
  };
  const Case cases[] = {
      {"an error status", {500, {{"Content-Type", "application/xml"}}, "<Error><Code>InternalError</Code></Error>"},
       "HTTP status 500", "answered 500"},
      {"a page at 200", {200, {{"Content-Type", "text/html"}}, "<!DOCTYPE html><html><body>Sign in</body></html>"},
       "an HTML page, not a volume", "an HTML page, not a volume"},
      {"a page with no type, after blank lines", {200, {}, "\r\n  <html><body>busy</body></html>"},
       "an HTML page, not a volume", "an HTML page, not a volume"},
      {"a body that breaks off", {.status = 200, .body = "AR2V0006.", .missing_bytes = 100000},
       "reading the body from", "broke off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.answer_instead(kArchiveTasksBucket, newest_key, c.answer);
    // Removes the good volume stored by the case before, so every case goes through the same
    // downloads.
    std::filesystem::remove_all(cache.path());
    const auto got = run_at(archive_tasks_at(sys_days(2022y / March / 17), 20min), "KLOT");
    // If the count is wrong, the last message's error is printed, as it usually tells which step
    // went another way.
    ASSERT_EQ(got.size(), 3u) << (std::holds_alternative<radar_fetch::LoadFailed>(got.back())
                                       ? std::get<radar_fetch::LoadFailed>(got.back()).error
                                       : std::string("no failure"));
    const auto* v = std::get_if<radar_fetch::Volume>(&got[1]);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->key, kKlot);
    const auto* f = std::get_if<radar_fetch::LoadFailed>(&got[2]);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->volume_time, parse_compact_timestamp(newest));
    EXPECT_NE(f->error.find(newest), std::string::npos) << f->error;
    EXPECT_NE(f->error.find(c.error_part), std::string::npos) << f->error;
    // That would be the decoder's complaint. A bad answer has to be recognised for what it is
    // before its bytes are decoded as a volume.
    EXPECT_EQ(f->error.find("truncated record"), std::string::npos) << f->error;
    EXPECT_EQ(volume_failure_words(f->error), c.words);
  }
  // The one before already shown: the failure alone.
  const auto again = run_at(archive_tasks_at(sys_days(2022y / March / 17), 20min), "KLOT", std::string(kKlot));
  // The last case's broken body is still in place, so the newest fails again. With the older one
  // on screen, what remains is the announcement and the failure.
  ASSERT_EQ(again.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<radar_fetch::LoadFailed>(again[1]));
  EXPECT_EQ(std::get<radar_fetch::LoadFailed>(again[1]).volume_time, parse_compact_timestamp(newest));
}

TEST_F(ArchiveTasks, ClosedChannelDropsTheAnswer) {
  channel->close();
  const base::VirtualClock clock{archive_tasks_at(sys_days(2018y / January / 1), 0s)};
  // The bucket is empty, so the answer would be a failure message. No cache folder is given
  // either, and the task has to cope without one.
  run_newest_volume_task(reply, runtime, "KXXX", std::nullopt, 0, std::nullopt, clock);
  // The callback runs even though the message was dropped, so a repaint does not promise that
  // something is waiting in the channel.
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(channel->try_recv());
}

}  // namespace
}  // namespace gustline
