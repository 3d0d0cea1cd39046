// One tile host's health: the wait between probes, who may be asked and
// when, what counts as a round of failures, and the silence watch.

#include "app/tiles/tile_host.hpp"

#include <gtest/gtest.h>

namespace gustline {
namespace {

using namespace std::chrono_literals;
using Instant = TileHostHealth::Instant;

TEST(TileHost, TheWaitHoldsFiveSecondsForAMinuteThenDoublesToFiveMinutes) {
  const std::pair<std::uint32_t, std::chrono::milliseconds> cases[] = {
      {0, 5s}, {1, 5s}, {12, 5s}, {13, 10s}, {14, 20s}, {17, 160s}, {18, 300s}, {40, 300s}, {UINT32_MAX, 300s}};
  for (const auto& [failures, wait] : cases) EXPECT_EQ(tile_host_retry_delay(failures), wait) << failures;
}

TEST(TileHost, AFailingHostIsAskedOneProbeAtATimeAfterItsWait) {
  TileHostHealth host;
  const Instant t0{100s};
  for (std::uint32_t i = 0; i < kMaxTileRequestsPerHost; ++i) {
    ASSERT_TRUE(tile_host_may_send(host, t0));
    note_tile_host_sent(host, t0);
  }
  EXPECT_FALSE(tile_host_may_send(host, t0)) << "past the host's share";
  const BasemapFailure down{"h.example", "answered HTTP 503"};
  // The whole first round fails: one failure of the host, said once.
  EXPECT_TRUE(note_tile_host_failure(host, down, t0, t0 + 1s));
  for (std::uint32_t i = 1; i < kMaxTileRequestsPerHost; ++i)
    EXPECT_FALSE(note_tile_host_failure(host, down, t0, t0 + 1s + std::chrono::milliseconds(i)));
  EXPECT_EQ(host.failures, 1u);
  EXPECT_EQ(host.in_flight, 0u);
  EXPECT_FALSE(tile_host_may_send(host, t0 + 5999ms));
  EXPECT_FALSE(tile_host_may_send(host, t0)) << "a clock that reads earlier waits";
  ASSERT_TRUE(tile_host_may_send(host, t0 + 6s));
  note_tile_host_sent(host, t0 + 6s);
  EXPECT_FALSE(tile_host_may_send(host, t0 + 6s)) << "one probe at a time";
  // Another reason is a change the log hears of; the probe counts.
  EXPECT_TRUE(note_tile_host_failure(host, {"h.example", "refused the connection"}, t0 + 6s, t0 + 7s));
  EXPECT_EQ(host.failures, 2u);
  note_tile_host_sent(host, t0 + 12s);
  EXPECT_TRUE(note_tile_host_answer(host, t0 + 13s)) << "back to healthy is a change";
  EXPECT_EQ(host.state, TileHostState::healthy);
  EXPECT_EQ(host.failures, 0u);
  EXPECT_EQ(host.failure, std::nullopt);
  EXPECT_TRUE(tile_host_may_send(host, t0 + 13s));
  EXPECT_FALSE(note_tile_host_answer(host, t0 + 13s));
}

TEST(TileHost, SilenceWithRequestsOutIsNamedOnceAndEndsWithAnAnswer) {
  TileHostHealth host;
  const Instant t0{100s};
  EXPECT_FALSE(watch_tile_host(host, "h.example", t0 + 1h, 10s)) << "nothing out, nothing to wait for";
  note_tile_host_sent(host, t0);
  note_tile_host_sent(host, t0 + 5s);  // the wait runs from the first
  EXPECT_FALSE(watch_tile_host(host, "h.example", t0 + 9999ms, 10s));
  EXPECT_TRUE(watch_tile_host(host, "h.example", t0 + 10s, 10s));
  EXPECT_FALSE(watch_tile_host(host, "h.example", t0 + 11s, 10s)) << "said once";
  EXPECT_EQ(host.failure, std::optional(BasemapFailure{"h.example", "sent nothing for 10 s", true}));
  EXPECT_FALSE(tile_host_may_send(host, t0 + 11s));
  // An answer restarts the wait of the request still out.
  EXPECT_TRUE(note_tile_host_answer(host, t0 + 12s));
  EXPECT_FALSE(watch_tile_host(host, "h.example", t0 + 21s, 10s));
  EXPECT_TRUE(watch_tile_host(host, "h.example", t0 + 22s, 10s));
  EXPECT_EQ(tile_host_silence(30s), 10s);
  EXPECT_EQ(tile_host_silence(2s), 1s);
  EXPECT_EQ(tile_host_silence(0s), 10s) << "no stall watch";
}

}  // namespace
}  // namespace gustline
