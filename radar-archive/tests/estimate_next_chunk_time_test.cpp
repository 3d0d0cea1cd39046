/*
 * Checks how long a reader should wait for the next real-time chunk. The walker helper builds an
 * iterator from elevation cuts and a latest chunk, next_chunk_interval gives the expected gap
 * between chunks, and estimate_next_chunk_time turns that gap into the time left on a clock. The
 * tests cover the sources of the gap in turn: the delay after a start chunk, recorded timings, the
 * scan model and fixed guesses. Time comes from a virtual clock, so nothing sleeps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "radar-archive/aws/realtime/estimate_next_chunk_time.hpp"
#include "test-support/log_capture.hpp"

namespace radar_archive {
namespace {

using namespace std::chrono;

const sys_seconds kVolumeStart = sys_days(2026y / March / 28) + 20h + 14min + 57s;
// Upload happens at 20:15:27, half a minute after the volume start, so a wait counted from the
// wrong one of the two would be off by 30 s.
const base::SysTime kUpload = base::SysTime(kVolumeStart) + 30s;

// The default waveform and channel also make up the timing key in HistoryOfSimilarChunks; if they
// change here without that key, its records no longer match.
ElevationCut estimate_next_chunk_time_cut(
    double elevation, double rate, bool super_res = false,
    Waveform waveform = Waveform::ContiguousDopplerWithAmbiguityResolution,
    ChannelConfiguration channel = ChannelConfiguration::Sz2Phase) {
  ElevationCut c;
  c.elevation_deg = elevation;
  c.azimuth_rate_dps = rate;
  c.super_res_half_degree_azimuth = super_res;
  c.waveform = waveform;
  c.channel_configuration = channel;
  return c;
}

// Sequence 1 is the start chunk, so the first cut begins at sequence 2: an ordinary cut takes 2 to
// 4, a super-resolution cut 2 to 7.
ChunkIterator walker(std::vector<ElevationCut> cuts, std::uint64_t sequence, ChunkPosition position,
                     std::optional<base::SysTime> uploaded = kUpload) {
  ChunkIterator it;
  it.site = "KLOT";
  CoveragePattern pattern;
  pattern.elevation_cuts = std::move(cuts);
  // The mapper is built before the pattern is moved into the iterator, since the cuts would be
  // gone from the local afterwards.
  it.elevation_chunk_mapper = build_elevation_chunk_mapper(pattern.elevation_cuts);
  it.coverage_pattern = std::move(pattern);
  it.latest_chunk = make_chunk_id("KLOT", 42, kVolumeStart, sequence, position, uploaded);
  it.last_upload_time = uploaded;
  return it;
}

// The clock is fixed at the given moment, so the result is exactly the remaining wait.
std::optional<milliseconds> at(const ChunkIterator& it, base::SysTime now) {
  base::VirtualClock clock(now);
  return estimate_next_chunk_time(it, clock);
}

TEST(NextChunkEstimate, AfterAVolumeStart) {
  auto it = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 1, ChunkPosition::Start);
  // The chunk is due 8.5 s after the upload; 2 s have passed, which leaves 6.5 s.
  EXPECT_EQ(at(it, kUpload + 2s), 6500ms);
  EXPECT_EQ(at(it, kUpload + 8500ms), std::nullopt);  // due now: nothing left to wait
  EXPECT_EQ(at(it, kUpload + 9s), std::nullopt);
}

TEST(NextChunkEstimate, PhysicalModelOfTheScan) {
  struct Case {
    const char* what;
    std::vector<ElevationCut> cuts;
    std::uint64_t sequence;  // of the latest chunk
    milliseconds interval;
  };
  // The climb figures fit 700 ms plus 80 ms per degree, whichever way the antenna moves: 0.5
  // degrees gives 740 ms, 0.8 gives 764 ms and 2 gives 860 ms. Without a rate the base is 4000 ms,
  // hence 4860 ms for the climb of 2 degrees. In the two-cut cases sequence 4 ends the first cut,
  // so the chunk being timed is the first of the second.
  const std::vector<Case> cases{
      // (360 / 21.15 - 0.67) / 3 = 5.4504... s, truncated to milliseconds.
      {"three chunks", {estimate_next_chunk_time_cut(0.5, 21.15)}, 2, 5450ms},
      {"six chunks", {estimate_next_chunk_time_cut(0.5, 21.15, true)}, 2, 2725ms},
      // The first chunk of the next elevation adds the climb from 1.3 to 0.5 degrees.
      {"climb",
       {estimate_next_chunk_time_cut(1.3, 20.0), estimate_next_chunk_time_cut(0.5, 21.15)},
       4,
       6214ms},
      {"no rate, climb of 2 degrees",
       {estimate_next_chunk_time_cut(1.0, 20.0), estimate_next_chunk_time_cut(3.0, 0.0)},
       4,
       4860ms},
      {"no rate", {estimate_next_chunk_time_cut(1.3, 0.0)}, 2, 4000ms},
      // Right after the start chunk the first elevation's first chunk is due; the
      // climb is counted from the start slot's 0 degrees.
      {"second chunk", {estimate_next_chunk_time_cut(0.5, 21.15)}, 1, 5450ms + 740ms},
  };
  for (const auto& c : cases) {
    auto it = walker(c.cuts, c.sequence, ChunkPosition::Intermediate);
    EXPECT_EQ(next_chunk_interval(it), c.interval) << c.what;
    // The interval runs from the upload, so one second later exactly one second less remains.
    EXPECT_EQ(at(it, kUpload + 1s), c.interval - 1s) << c.what;
  }
  // The capture has to exist before the call whose message it checks. The next chunk here is
  // sequence 3, the second of its sweep, so first_in_sweep is false.
  test_support::LogCapture log;
  next_chunk_interval(walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 2, ChunkPosition::Intermediate));
  EXPECT_TRUE(log.has("Using physics model: interval=5450ms (az_rate=21.1 dps, first_in_sweep=false)"));
}

TEST(NextChunkEstimate, LegacyGuessesPastTheSlotTable) {
  struct Case {
    ElevationCut last;
    milliseconds interval;
  };
  // Waveform and channel choose the guess: surveillance gives 11 s, while Batch gives 7 s with
  // constant phase and 4 s with random phase.
  for (const auto& c :
       std::vector<Case>{{estimate_next_chunk_time_cut(0.5, 20.0, false, Waveform::ContiguousSurveillance,
                                                       ChannelConfiguration::ConstantPhase),
                          11s},
                         {estimate_next_chunk_time_cut(0.5, 20.0, false, Waveform::Batch,
                                                       ChannelConfiguration::ConstantPhase),
                          7s},
                         {estimate_next_chunk_time_cut(0.5, 20.0, false, Waveform::Batch,
                                                       ChannelConfiguration::RandomPhase),
                          4s}}) {
    auto it = walker({c.last}, 4, ChunkPosition::End);  // the last slot: nothing after it
    EXPECT_EQ(next_chunk_interval(it), c.interval);
  }
  // Sequence 1 without a following slot, and a sequence outside every cut.
  EXPECT_EQ(next_chunk_interval(walker({}, 1, ChunkPosition::Intermediate)), std::nullopt);
  // One ordinary cut covers sequences 2 to 4, so 9 belongs to no cut and there is no waveform to
  // guess from.
  EXPECT_EQ(
      next_chunk_interval(walker({estimate_next_chunk_time_cut(0.5, 20.0)}, 9, ChunkPosition::Intermediate)),
      std::nullopt);
}

TEST(NextChunkEstimate, HistoryOfSimilarChunks) {
  auto it = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 3, ChunkPosition::Intermediate);
  const ChunkTimingKey key{ChunkPosition::Intermediate, ChannelConfiguration::Sz2Phase,
                           Waveform::ContiguousDopplerWithAmbiguityResolution};
  // The average is 13600 / 3 = 4533.3 ms, cut to 4533; at one attempt nothing is added.
  for (auto ms : {4200, 4500, 4900}) it.timing_stats.add(key, ChunkTiming{milliseconds(ms), 1});
  test_support::LogCapture log;
  EXPECT_EQ(next_chunk_interval(it), 4533ms);
  EXPECT_TRUE(log.has("Using historical average timing of 4533ms and 1 attempts for 4533ms"));

  // Chunks that needed more fetches wait a second longer per whole extra attempt.
  auto retried = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 3, ChunkPosition::Intermediate);
  // The attempts average 7 / 3 = 2.33, which counts as one whole extra attempt: 4000 + 1000 ms.
  for (std::uint64_t attempts : {2, 2, 3}) retried.timing_stats.add(key, ChunkTiming{4000ms, attempts});
  EXPECT_EQ(next_chunk_interval(retried), 5000ms);

  // Records of another key do not count; the physical model answers.
  auto other = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 3, ChunkPosition::Intermediate);
  // Only the position differs from the key used above, which shows that a match on channel and
  // waveform is not enough.
  other.timing_stats.add({ChunkPosition::End, key.channel_configuration, key.waveform}, ChunkTiming{1s, 1});
  EXPECT_EQ(next_chunk_interval(other), 5450ms);
}

TEST(NextChunkEstimate, WhatItCannotEstimate) {
  // No upload time: the interval is counted from now.
  auto unknown =
      walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 2, ChunkPosition::Intermediate, std::nullopt);
  EXPECT_EQ(at(unknown, kUpload), 5450ms);

  // From here on, each case takes one piece away from an iterator that would otherwise give 5450
  // ms.
  auto no_mapper = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 2, ChunkPosition::Intermediate);
  no_mapper.elevation_chunk_mapper.reset();
  EXPECT_EQ(at(no_mapper, kUpload), std::nullopt);
  auto no_pattern = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 2, ChunkPosition::Intermediate);
  no_pattern.coverage_pattern.reset();
  EXPECT_EQ(at(no_pattern, kUpload), std::nullopt);
  auto bare = walker({estimate_next_chunk_time_cut(0.5, 21.15)}, 2, ChunkPosition::Intermediate);
  // A bare number in place of the chunk identifier carries no sequence, so the next slot cannot be
  // found.
  bare.latest_chunk = std::uint64_t{42};
  EXPECT_EQ(at(bare, kUpload), std::nullopt);
}

}  // namespace
}  // namespace radar_archive
