#include "base/fetch_backoff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"

namespace {

using namespace std::chrono;
using base::BackoffSchedule;
using base::FetchBackoff;

struct BackoffLog {
  std::vector<std::string> lines;
  BackoffLog() {
    base::set_log_filter(base::parse_log_filter("info", [](std::string_view) {}));
    base::set_log_output([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~BackoffLog() { base::set_log_output({}); }
};

TEST(FetchBackoff, TheWaitDoublesUpToTheCap) {
  const BackoffSchedule s{.first = 2s, .cap = 300s, .jitter = 0};
  const std::pair<std::uint32_t, milliseconds> cases[] = {
      {0, 0s}, {1, 2s}, {2, 4s}, {3, 8s}, {8, 256s}, {9, 300s}, {40, 300s}, {UINT32_MAX, 300s},
  };
  for (const auto& [failures, wait] : cases) EXPECT_EQ(base::backoff_wait(s, failures), wait) << failures;
  // Tries at 0, 2, 6, 14, 30 s; the next would be at 62 s.
  EXPECT_EQ(base::backoff_tries_within(s, 60s), 5u);
  EXPECT_EQ(base::backoff_tries_within(s, 62s), 6u);
  EXPECT_EQ(base::backoff_tries_within(s, 0s), 1u);
  // Past the cap the tries come once per cap.
  EXPECT_EQ(base::backoff_tries_within(s, 3600s), 9u + (3600 - 510) / 300);
}

// A key that keeps failing is due only at its next try, each a little later
// than the plain schedule at random, never earlier; others stay due.
TEST(FetchBackoff, AFailingKeyIsDueOnlyAtItsNextTry) {
  const BackoffSchedule s{.first = 2s, .cap = 60s, .jitter = 0.25};
  FetchBackoff b("test", s, 7);
  const FetchBackoff::Instant t0{};
  auto now = t0;
  for (std::uint32_t n = 1; n <= 8; ++n) {
    const auto next = b.failed("KTLX20240501_000523_V06", "HTTP 500", now);
    const auto plain = base::backoff_wait(s, n);
    EXPECT_GE(next - now, plain) << n;
    EXPECT_LE(next - now, plain + plain / 4) << n;
    EXPECT_FALSE(b.due("KTLX20240501_000523_V06", now)) << n;
    EXPECT_FALSE(b.due("KTLX20240501_000523_V06", next - 1ms)) << n;
    EXPECT_TRUE(b.due("KTLX20240501_000523_V06", next)) << n;
    EXPECT_TRUE(b.due("KTLX20240501_001000_V06", now)) << n;
    ASSERT_NE(b.failure("KTLX20240501_000523_V06"), nullptr);
    EXPECT_EQ(b.failure("KTLX20240501_000523_V06")->failures, n);
    EXPECT_EQ(b.failure("KTLX20240501_000523_V06")->next_try, next);
    now = next;
  }
  // Two windows failing together ask again apart.
  FetchBackoff other("test", s, 8);
  EXPECT_NE(other.failed("k", "HTTP 500", t0), FetchBackoff("test", s, 7).failed("k", "HTTP 500", t0));
}

// A success starts the schedule afresh; so does the user's reload, for the
// keys it names only.
TEST(FetchBackoff, ASuccessOrAReloadStartsAfresh) {
  FetchBackoff b("test", {.first = 2s, .cap = 60s, .jitter = 0});
  const FetchBackoff::Instant t0{};
  for (int i = 0; i < 4; ++i) b.failed("a", "x", t0);
  b.succeeded("a");
  EXPECT_TRUE(b.due("a", t0));
  EXPECT_EQ(b.failure("a"), nullptr);
  EXPECT_EQ(b.failed("a", "x", t0), t0 + 2s);

  b.failed("newest/KTLX", "x", t0);
  b.failed("newest/KAMA", "x", t0);
  b.forget_if([](std::string_view k) { return k.find("KTLX") != std::string_view::npos; });
  EXPECT_TRUE(b.due("newest/KTLX", t0));
  EXPECT_FALSE(b.due("newest/KAMA", t0));
  EXPECT_FALSE(b.due("a", t0));
}

// The log says when a key starts failing, fails otherwise, and answers
// again: once each, with the status; a repeat of the same failure is quiet.
TEST(FetchBackoff, EachChangeOfStateIsLoggedOnce) {
  BackoffLog log;
  FetchBackoff b("gustline::app", {.first = 2s, .cap = 60s, .jitter = 0});
  const FetchBackoff::Instant t0{};
  b.failed("KTLX20240501_000523_V06", "HTTP status server error (500 Internal Server Error)", t0);
  for (int i = 0; i < 5; ++i) b.failed("KTLX20240501_000523_V06", "HTTP status server error (500 Internal Server Error)", t0);
  b.failed("KTLX20240501_000523_V06", "body cut short", t0);
  b.succeeded("KTLX20240501_000523_V06");
  b.succeeded("KTLX20240501_000523_V06");  // nothing was failing
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_NE(log.lines[0].find("KTLX20240501_000523_V06 failed: HTTP status server error (500 Internal Server Error); "
                              "asking again in 2 s"),
            std::string::npos)
      << log.lines[0];
  EXPECT_NE(log.lines[1].find("failed: body cut short; asking again in 60 s"), std::string::npos) << log.lines[1];
  EXPECT_NE(log.lines[2].find("KTLX20240501_000523_V06 answers again after 7 failed tries"), std::string::npos)
      << log.lines[2];
}

}  // namespace
