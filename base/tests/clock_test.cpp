/*
 * Pins the clocks that code waits on and the RFC 3339 texts that instants are read from and
 * written to. The virtual clock moves only by advance, so its tests first wait until a sleeper is
 * registered and then move time; the system and boot clocks are measured against the steady clock
 * with some slack. The text tests pair a strict parser with a lenient one, which share the range
 * of instants but differ in the separator and the precision they keep.
 */
#include "base/clock.hpp"
#include "base/boot_clock.hpp"

#include <fmt/core.h>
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
  // The deadline counts from the clock's time when sleep_for is entered. Advancing before the
  // sleeper is registered would set its deadline later than the 20:15:12 expected here, and the
  // join below could wait for ever.
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  EXPECT_EQ(clock.next_deadline(), at("2026-03-28T20:15:12Z"));
  // A second sleeper due at the 14th second: once it is out, the advance has
  // woken every waiter and the first one has looked at the clock too.
  std::thread earlier([&] { EXPECT_TRUE(clock.sleep_for(14s)); });
  ASSERT_TRUE(clock.wait_for_sleepers(2));
  // Brings the clock to 20:15:11, one second short of the first sleeper's deadline.
  clock.advance(14s);
  earlier.join();
  EXPECT_FALSE(woke);
  EXPECT_EQ(clock.sleepers(), 1);
  // Reaches 20:15:12 exactly: a sleeper wakes at its deadline, not only after it.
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
  // sleep_for tells a full sleep (true) from a stopped one (false). Time is never advanced here,
  // so only the stop request can end the wait, and the initial -1 shows a result that was never
  // written.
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
  // The two clocks are read one after the other, so the difference is a day less the moment
  // between the reads; the 5 s leave room for a slow machine.
  EXPECT_NEAR(std::chrono::duration<double>(diff).count(), 86400.0, 5.0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(shifted.sleep_for(30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

// The boot clock is the steady clock plus the time the machine slept: never
// behind it, and moving with it while the machine is awake.
TEST(BootClock, RunsWithTheSteadyClockAndNeverBehindIt) {
#ifdef __linux__
  // The order of the four reads matters: both boot readings lie between the two steady ones, so
  // the boot span can't exceed the steady span while the machine stays awake. Swapping a pair
  // would make the upper bound below fail at random.
  const auto steady0 = std::chrono::steady_clock::now().time_since_epoch();
  const auto boot0 = base::boot_clock_now();
  ASSERT_TRUE(boot0) << "Linux has a boot clock";
  EXPECT_GE(*boot0, steady0);
  std::this_thread::sleep_for(20ms);
  const auto boot1 = base::boot_clock_now();
  const auto steady1 = std::chrono::steady_clock::now().time_since_epoch();
  ASSERT_TRUE(boot1);
  EXPECT_GE(*boot1 - *boot0, 20ms);
  EXPECT_LE(*boot1 - *boot0, steady1 - steady0) << "read within the steady span";
#else
  GTEST_SKIP() << "the boot clock is read on Linux";
#endif
}

TEST(Rfc3339, ParsesZuluOffsetsAndFractions) {
  // format_rfc3339 writes whole seconds, so .250 is missing from the text; the difference checked
  // after the loop shows that the parsed value still holds it, as 250 milliseconds.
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

// Four-digit years reach far past what an instant in nanoseconds holds:
// such times do not read (they once wrapped to a date centuries away).
TEST(Rfc3339, TimesBeyondTheInstantRangeDoNotRead) {
  // The range is checked after the offset is applied: 23:59:59-01:00 on 2262-04-11 is 00:59:59Z on
  // the 12th, past the end. The lenient parser keeps these limits too, although its results count
  // milliseconds.
  for (const char* far : {"9999-12-31T23:59:59Z", "2262-04-12T00:00:00Z", "1677-09-21T00:00:00Z",
                          "0000-01-01T00:00:00Z", "2262-04-11T23:59:59-01:00"}) {
    EXPECT_FALSE(base::parse_rfc3339_strict(far)) << far;
    EXPECT_FALSE(base::parse_rfc3339(far)) << far;
  }
  for (const auto& [in, out] : {std::pair{"2262-04-11T00:00:00Z", "2262-04-11T00:00:00Z"},
                                std::pair{"1677-09-22T00:00:00.5Z", "1677-09-22T00:00:00.500Z"},
                                std::pair{"2262-04-11T00:30:00+01:00", "2262-04-10T23:30:00Z"}}) {
    const auto t = base::parse_rfc3339_strict(in);
    ASSERT_TRUE(t) << in;
    EXPECT_EQ(base::format_rfc3339_precise(*t), out);
  }
}

TEST(Rfc3339, StrictReadsOffsetsAndWritesUtcWithMinimalFractions) {
  // Fractions are written in groups of three digits, as few as hold the value: .5 becomes .500,
  // .000250 keeps six digits and .000 vanishes. The last two rows carry an offset over a leap day
  // and over a year's end.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-05-21T16:47:00-05:00", "2024-05-21T21:47:00Z"},
      {"2024-05-21T21:47:00Z", "2024-05-21T21:47:00Z"},
      {"2024-05-21t21:47:00z", "2024-05-21T21:47:00Z"},
      {"2024-05-21T21:47:00.5Z", "2024-05-21T21:47:00.500Z"},
      {"2024-05-21T21:47:00.000250+00:00", "2024-05-21T21:47:00.000250Z"},
      {"2024-05-21T21:47:00.123456789Z", "2024-05-21T21:47:00.123456789Z"},
      {"2024-05-21T21:47:00.000Z", "2024-05-21T21:47:00Z"},
      {"2024-02-29T23:30:00-01:00", "2024-03-01T00:30:00Z"},
      {"2024-01-01T00:15:00+05:30", "2023-12-31T18:45:00Z"},
  };
  for (auto [in, out] : cases) {
    auto t = base::parse_rfc3339_strict(in);
    ASSERT_TRUE(t) << in << ": " << t.error();
    EXPECT_EQ(base::format_rfc3339_precise(*t), out) << in;
  }
  for (const char* bad :
       {"", "2024-05-21", "2024-05-21T21:47:00", "2024-05-21 21:47:00Z", "2024-13-01T00:00:00Z",
        "2023-02-29T00:00:00Z", "2024-05-21T24:00:00Z", "2024-05-21T21:47:00.Z", "2024-05-21T21:47:00+0500",
        "2024-05-21T21:47:00Z ", "24-05-21T21:47:00Z"}) {
    auto t = base::parse_rfc3339_strict(bad);
    EXPECT_FALSE(t) << bad;
    if (!t) {
      EXPECT_NE(t.error().find("invalid RFC 3339"), std::string::npos);
    }
  }
}

TEST(Rfc3339, LenientAlsoTakesASpaceAndRoundsDownToMilliseconds) {
  // Extra digits are cut, not rounded: .9999999 gives .999 and does not carry into the next
  // second.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-03-28 20:14:57Z", "2026-03-28T20:14:57Z"},
      {"2026-03-28T20:14:57.123456Z", "2026-03-28T20:14:57.123Z"},  // more digits than milliseconds
      {"2026-03-28T20:14:57.9999999-00:30", "2026-03-28T20:44:57.999Z"},
  };
  for (auto [in, out] : cases) {
    auto t = base::parse_rfc3339(in);
    ASSERT_TRUE(t) << in << ": " << t.error();
    EXPECT_EQ(base::format_rfc3339_precise(*t), out) << in;
  }
  // Both entries refuse the same malformed texts, each with its own words.
  for (const char* bad : {"2026-03-28T20:14:57+0500", "2026-02-30T00:00:00Z", "2026-03-28T20:14:57.Z"}) {
    EXPECT_EQ(base::parse_rfc3339(bad).error(), fmt::format("invalid RFC 3339 time '{}'", bad));
    EXPECT_EQ(base::parse_rfc3339_strict(bad).error(), fmt::format("invalid RFC 3339 date-time '{}'", bad));
  }
}

}  // namespace
