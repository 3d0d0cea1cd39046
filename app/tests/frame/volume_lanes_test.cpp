// Radar downloads stalled on connections that stay open and silent hold their
// lanes' share of the window's pool only: a day's listing (F5, a site switch)
// still goes out at once, before any stalled download has given up.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <variant>

#include "app/frame/action_host.hpp"
#include "app/tests/test_record.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

TEST(VolumeLanes, StalledRadarDownloadsLeaveThreadsForTheDaysListing) {
  const std::string bucket(radar_archive::kArchiveBucket);
  const sys_days day = 2022y / March / 17;
  TestRecord app({.panes = {"KLOT"}, .runtime = RuntimeThreads{2, kWindowBlockingThreads}});
  // Made after the record, so it goes first: its closed connections end the
  // stalled downloads before the runtime waits for them.
  test_support::ObjectStoreServer store{{bucket}};
  std::vector<std::string> keys;
  for (int i = 0; i < 8; ++i) {
    keys.push_back(fmt::format("KLOT20220317_{:02}0000_V06", i));
    store.put(bucket, fmt::format("{:%Y/%m/%d}/KLOT/{}", day, keys.back()), "AR2V0006.", base::SysTime(day));
  }
  store.set_download_delay(1h);

  FrameActionHost host(app);
  // Frames on screen asked for one after another (the user steps through the
  // loop), and the neighbours fetched ahead of them.
  for (int i = 0; i < 4; ++i) host.start_archive_volume(0, keys[i], "KLOT");
  for (int i = 4; i < 8; ++i) host.start_prefetch_volume(0, keys[i], "KLOT");
  ASSERT_TRUE(test_support::wait_until([&] { return store.max_downloads_in_flight() >= 4; }, 60s))
      << "the downloads never reached the store";

  const std::size_t listed = store.list_count(bucket);
  host.start_frame_list(0, "KLOT", day);
  EXPECT_TRUE(test_support::wait_until([&] { return store.list_count(bucket) > listed; }, 60s))
      << "the day's listing never went out";
  // A download that gave up (its no-progress time-out) would have freed its
  // thread for the listing; none may have before the listing went out.
  std::size_t ended = 0;
  while (auto m = app.radar_messages->try_recv())
    ended += std::holds_alternative<radar_fetch::LoadFailed>(*m) || std::holds_alternative<radar_fetch::Volume>(*m) ||
             std::holds_alternative<radar_fetch::Prefetched>(*m);
  EXPECT_EQ(ended, 0u) << "the listing waited for a stalled download's thread";
  EXPECT_LE(store.max_downloads_in_flight(), 4u) << "more radar downloads held threads than their lanes allow";
}

}  // namespace
}  // namespace gustline
