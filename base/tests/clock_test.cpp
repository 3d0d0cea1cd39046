#include "base/clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

base::SysTime at(const char* text) { return base::parse_rfc3339(text).value(); }

TEST(VirtualClock, SleepersWakeOnlyWhenTimeIsAdvancedPastTheirDeadline) {
  base::VirtualClock clock(at("2026-03-28T20:14:57Z"));
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    EXPECT_TRUE(clock.sleep_for(15s));
    woke = true;
  });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  EXPECT_EQ(clock.next_deadline(), at("2026-03-28T20:15:12Z"));
  clock.advance(14s);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.now(), at("2026-03-28T20:15:12Z"));
  EXPECT_EQ(clock.sleepers(), 0);
}

TEST(VirtualClock, StopRequestEndsTheWait) {
  base::VirtualClock clock(at("2026-01-01T00:00:00Z"));
  std::stop_source stop;
  std::atomic<int> result{-1};
  std::thread sleeper([&] { result = clock.sleep_for(1h, stop.get_token()) ? 1 : 0; });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  stop.request_stop();
  sleeper.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(SystemClock, OffsetShiftsNowAndSleepsInRealTime) {
  const auto real = base::SystemClock().now();
  base::SystemClock shifted(std::chrono::hours(-24));
  const auto diff = real - shifted.now();
  EXPECT_NEAR(std::chrono::duration<double>(diff).count(), 86400.0, 5.0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shifted.sleep_for(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

TEST(Rfc3339, ParsesZuluOffsetsAndFractions) {
  const std::pair<const char*, const char*> same[] = {
      {"2026-03-28T20:14:57Z", "2026-03-28T20:14:57Z"},
      {"2026-03-28T15:14:57-05:00", "2026-03-28T20:14:57Z"},
      {"2026-03-28t20:14:57z", "2026-03-28T20:14:57Z"},
      {"2026-03-28T20:14:57.250Z", "2026-03-28T20:14:57Z"},
  };
  for (auto [in, out] : same) {
    auto t = base::parse_rfc3339(in);
    ASSERT_TRUE(t) << in << ": " << t.error();
    EXPECT_EQ(base::format_rfc3339(*t), out) << in;
  }
  EXPECT_EQ((at("2026-03-28T20:14:57.250Z") - at("2026-03-28T20:14:57Z")).count(), 250);
  for (const char* bad : {"", "2026-03-28", "2026-03-28T20:14:57", "yesterday", "2026-03-28T20:14:57Zjunk"}) {
    EXPECT_FALSE(base::parse_rfc3339(bad)) << bad;
  }
}

}  // namespace
