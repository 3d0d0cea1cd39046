/*
 * Drives the real-time chunk walker against a loopback object store, then checks the timing
 * history and the start-chunk pattern reader on their own. The fixture uploads small synthetic
 * chunks with chosen upload times, and the tests obtain an iterator from chunk_iterator_start or
 * fill one in by hand. Repeated chunk_iterator_try_next calls then advance it: a found chunk
 * becomes the new position, while an absent result or a failed download must leave latest_chunk as
 * it was. The walker can name the next chunk only with the layout from a volume's start chunk, so
 * several tests turn on whether that chunk was seen. Where the age of the newest chunk matters, a
 * virtual clock is set relative to the upload times.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/aws/realtime/chunk_iterator.hpp"
#include "radar-archive/tests/chunk_fixtures.hpp"
#include "test-support/data.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"

namespace radar_archive {
namespace {

using namespace std::chrono;
using chunk_fixtures::chunk_name;
using chunk_fixtures::text;

// Gives the AWS error alternative V held by the error, or null both when the error is of another
// kind and when it is an AWS error with a different alternative. A test can therefore check the
// two levels with one EXPECT_TRUE.
template <class V>
const V* chunk_iterator_aws_as(const RadarDataError& e) {
  auto aws = e.get_if<RadarDataError::AWS>();
  return aws ? std::get_if<V>(&aws->error.value) : nullptr;
}

using test_support::LogCapture;

// A site's volumes on the loopback store: two plain cuts, so sequences 2-4
// and 5-7, the last chunk 7.
class ChunkIteratorTest : public ::testing::Test {
 protected:
  // The order of these members matters: they are initialised from top to bottom, t0 is computed
  // from start, and the store is created with the bucket already named.
  const std::string bucket{kChunksBucket};
  const sys_seconds start = sys_days(2026y / March / 28) + 20h + 14min + 57s;
  // Upload times in the tests count from here, two seconds after the time in the chunk names, so a
  // check cannot confuse the two.
  const base::SysTime t0 = base::SysTime(start) + 2s;
  test_support::ObjectStoreServer store{{bucket}};

  // Without a body, sequence 1 gets a real start chunk with pattern 212 and two plain cuts,
  // because the walker reads its layout from there. Other sequences get only a tagged stub such as
  // "42/3", which would not decode as radar data. An empty body cannot be stored this way, since
  // empty means "make one".
  void put_chunk(std::uint64_t volume, sys_seconds volume_start, std::uint64_t sequence, char letter,
                 base::SysTime uploaded, std::string body = {}) {
    if (body.empty()) {
      body = sequence == 1 ? text(chunk_fixtures::start_chunk(212, chunk_fixtures::cuts(0, 2),
                                                              static_cast<std::uint32_t>(volume)))
                           : text(chunk_fixtures::tagged_record(fmt::format("{}/{}", volume, sequence)));
    }
    // The folder is the volume number alone, while the volume's start time is in the chunk name.
    // Chunks of two different volumes can thus lie in one folder, which the stall test relies on.
    store.put(bucket, fmt::format("KLOT/{}/{}", volume, chunk_name(volume_start, sequence, letter)), body,
              uploaded);
  }
  // Volume `volume` up to `last`, one chunk every 5 s from `first_upload`.
  void put_volume(std::uint64_t volume, sys_seconds volume_start, std::uint64_t last,
                  base::SysTime first_upload) {
    // Sequence s is uploaded 5 * (s - 1) seconds after the first, so the third arrives at +10 s
    // and the seventh at +30 s. The letter E is tied to 7 because the two-cut layout ends at 1 + 3
    // + 3.
    for (std::uint64_t s = 1; s <= last; ++s)
      put_chunk(volume, volume_start, s, s == 1 ? 'S' : (s == 7 ? 'E' : 'I'),
                first_upload + seconds(5 * (s - 1)));
  }
  // try_next with nothing new: absent, and the iterator as it was.
  static void expect_nothing_new(ChunkIterator& it, const base::Clock& clock) {
    // A copy taken before the call, since try_next changes the iterator in place.
    const auto before = it.latest_chunk;
    auto r = chunk_iterator_try_next(it, clock);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(r.has_value()) << describe(r.error());
    EXPECT_FALSE(*r);
    EXPECT_EQ(it.latest_chunk, before);
  }
  // Names of the chunks asked for, in request order. Listings are left out by their list-type
  // parameter, and a request for a chunk that did not exist still counts.
  std::vector<std::string> chunk_gets() const {
    std::vector<std::string> out;
    for (const auto& r : store.requests())
      if (!r.query_param("list-type")) out.push_back(r.path.substr(r.path.rfind('/') + 1));
    return out;
  }
};

// Joining mid-volume must give both the newest chunk and the separately fetched start chunk, whose
// pattern supplies the layout.
TEST_F(ChunkIteratorTest, StartsAtTheNewestChunkOfTheLatestVolume) {
  put_volume(41, start - 5min, 7, t0 - 5min);
  put_volume(42, start, 3, t0);
  auto started = chunk_iterator_start("KLOT");
  ASSERT_TRUE(started.has_value()) << describe(started.error());
  EXPECT_EQ(started->newest.id.sequence, 3u);
  EXPECT_EQ(started->newest.id.volume, 42u);
  EXPECT_EQ(started->newest.id.upload_time, t0 + 10s);
  ASSERT_TRUE(started->start_chunk);
  EXPECT_TRUE(started->start_chunk->data.is_start());
  EXPECT_EQ(started->start_chunk->id.name, chunk_name(start, 1, 'S'));
  const auto& it = started->iterator;
  EXPECT_EQ(it.site, "KLOT");
  ASSERT_TRUE(it.latest());
  EXPECT_EQ(*it.latest(), started->newest.id);
  EXPECT_EQ(it.last_upload_time, t0 + 10s);
  ASSERT_TRUE(it.coverage_pattern && it.elevation_chunk_mapper);
  EXPECT_EQ(it.coverage_pattern->number, 212);
  EXPECT_EQ(it.elevation_chunk_mapper->final_sequence(), 7u);
  // Joining yields no interval between two walked chunks, so the history starts empty.
  EXPECT_TRUE(it.timing_stats.empty());

  // Joined right at the start chunk: nothing fetched apart.
  put_volume(43, start + 5min, 1, t0 + 5min);
  auto at_start = chunk_iterator_start("KLOT");
  ASSERT_TRUE(at_start.has_value());
  EXPECT_EQ(at_start->newest.id.volume, 43u);
  EXPECT_TRUE(at_start->newest.data.is_start());
  EXPECT_FALSE(at_start->start_chunk);
  EXPECT_TRUE(at_start->iterator.elevation_chunk_mapper);
}

TEST_F(ChunkIteratorTest, StartFailures) {
  auto none = chunk_iterator_start("KLOT");
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(chunk_iterator_aws_as<AwsError::LatestVolumeNotFound>(none.error()));

  const auto asked = store.requests().size();
  auto bad_site = chunk_iterator_start("KL/T");
  ASSERT_FALSE(bad_site.has_value());
  EXPECT_TRUE(chunk_iterator_aws_as<AwsError::InvalidSiteIdentifier>(bad_site.error()));
  EXPECT_EQ(store.requests().size(), asked);  // refused before any key is formed

  // Without its start chunk the walker has no layout: the first try-next says so.
  put_chunk(42, start, 5, 'I', t0);
  // Starting still succeeds here: a missing start chunk shows only as an absent start_chunk and an
  // iterator without a mapper.
  auto headless = chunk_iterator_start("KLOT");
  ASSERT_TRUE(headless.has_value());
  EXPECT_FALSE(headless->start_chunk);
  EXPECT_FALSE(headless->iterator.elevation_chunk_mapper);
  auto next = chunk_iterator_try_next(headless->iterator);
  ASSERT_FALSE(next.has_value());
  EXPECT_EQ(describe(next.error()), "failed to determine next chunk");
}

TEST_F(ChunkIteratorTest, WalksExactNamesAndMovesOnToTheNextVolume) {
  put_volume(42, start, 5, t0);
  auto started = chunk_iterator_start("KLOT");
  ASSERT_TRUE(started.has_value());
  auto& it = started->iterator;
  // One second after chunk 5 went up at t0 + 20 s, so the volume counts as live, not stalled.
  base::VirtualClock clock(t0 + 21s);

  LogCapture log;
  expect_nothing_new(it, clock);
  EXPECT_TRUE(log.has("Chunk " + chunk_name(start, 6, 'I') + " not yet available"));

  put_chunk(42, start, 6, 'I', t0 + 25s);
  put_chunk(42, start, 7, 'E', t0 + 30s);
  // The clock still reads t0 + 21 s although this chunk is stamped t0 + 25 s: the upload time
  // expected below comes from the store, not from the clock.
  auto six = chunk_iterator_try_next(it, clock);
  ASSERT_TRUE(six.has_value() && *six);
  EXPECT_EQ((*six)->id.sequence, 6u);
  EXPECT_EQ((*six)->id.position, ChunkPosition::Intermediate);
  EXPECT_EQ((*six)->id.upload_time, t0 + 25s);
  EXPECT_EQ(it.last_upload_time, t0 + 25s);
  auto seven = chunk_iterator_try_next(it, clock);
  ASSERT_TRUE(seven.has_value() && *seven);
  EXPECT_EQ((*seven)->id.position, ChunkPosition::End);
  // Chunk 6 appears twice because the first look missed it. The letter changes to E at 7, so the
  // walker must derive it from the layout's final sequence.
  auto names = chunk_gets();
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{chunk_name(start, 6, 'I'), chunk_name(start, 6, 'I'),
                                      chunk_name(start, 7, 'E')}));
  // Two intervals of 5 s went into the history, sequence 1 never does.
  const auto* history = it.timing_stats.find(ChunkTimingKey{
      ChunkPosition::Intermediate, it.coverage_pattern->elevation_cuts[1].channel_configuration,
      it.coverage_pattern->elevation_cuts[1].waveform});
  // Chunk 6 lies in the second cut (sequences 5 to 7), hence index 1 in the key. Its interval is
  // 25 s - 20 s = 5 s; chunk 7 is filed under the End position instead.
  ASSERT_TRUE(history);
  EXPECT_EQ(history->front().interval, 5s);

  // The last sequence reached: the next volume, which has nothing yet.
  for (int i = 0; i < 2; ++i) expect_nothing_new(it, clock);
  const auto later = start + 5min;
  put_volume(43, later, 2, t0 + 5min);
  auto next_volume_chunk = chunk_iterator_try_next(it, clock);
  ASSERT_TRUE(next_volume_chunk.has_value() && *next_volume_chunk);
  EXPECT_EQ((*next_volume_chunk)->id.volume, 43u);
  EXPECT_EQ((*next_volume_chunk)->id.sequence, 2u);  // its newest; the start chunk is not fetched
  EXPECT_EQ(it.latest()->date_time, later);
}

// After the volume's last chunk every look at the next volume that fails is
// "nothing yet", except a request the program cancelled as it closes: that
// ends the call, so a walk that is being shut down cannot loop for ever.
TEST_F(ChunkIteratorTest, ACancelledLookAtTheNextVolumeIsAnErrorNotNothingYet) {
  // All seven chunks exist, so the iterator starts at the final sequence and its next step has to
  // look at volume 43.
  put_volume(42, start, 7, t0);
  auto started = chunk_iterator_start("KLOT");
  ASSERT_TRUE(started.has_value());
  auto& it = started->iterator;
  base::VirtualClock clock(t0 + 31s);
  store.fail_listings(503);
  expect_nothing_new(it, clock);
  store.fail_listings(std::nullopt);
  base::cancel_http_requests(true);
  auto cancelled = chunk_iterator_try_next(it, clock);
  // Switched back before the assertions, because a failing ASSERT leaves the test at once and
  // would keep requests cancelled for the tests that follow.
  base::cancel_http_requests(false);
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_TRUE(describe(cancelled.error()).ends_with(base::kCancelledSuffix)) << describe(cancelled.error());
}

TEST_F(ChunkIteratorTest, TheRingWrapsAndStartChunksBringTheirLayout) {
  put_volume(999, start, 7, t0);
  ChunkIterator it;
  it.site = "KLOT";
  // A bare volume number instead of a chunk identifier. In this state the walker needs no layout,
  // unlike an iterator that stands at a known chunk.
  it.latest_chunk = std::uint64_t{999};
  // Known only by its volume number: the walker takes that volume's newest chunk.
  auto first = chunk_iterator_try_next(it);
  ASSERT_TRUE(first.has_value() && *first);
  EXPECT_EQ((*first)->id.sequence, 7u);
  EXPECT_FALSE(it.elevation_chunk_mapper);

  // Supplies the layout that joining at chunk 7 could not. Without it the walker could not tell
  // that 7 is the last sequence, and the step to the next volume below would fail.
  chunk_iterator_adopt_start_chunk(
      it, ChunkData::start(chunk_fixtures::start_chunk(212, chunk_fixtures::cuts(0, 2))));
  ASSERT_TRUE(it.elevation_chunk_mapper);
  EXPECT_EQ(it.elevation_chunk_mapper->final_sequence(), 7u);
  // A chunk without a pattern leaves the layout alone.
  chunk_iterator_adopt_start_chunk(it, ChunkData::record(chunk_fixtures::tagged_record("x")));
  EXPECT_TRUE(it.elevation_chunk_mapper);

  // Sequence 7 is the last: from folder 999 the ring goes on at 1.
  put_volume(1, start + 5min, 1, t0 + 5min);
  auto one = chunk_iterator_try_next(it);
  ASSERT_TRUE(one.has_value() && *one);
  EXPECT_EQ((*one)->id.volume, 1u);
  EXPECT_TRUE((*one)->data.is_start());
  // Folder numbers run from 1 to 999, with no folder 0.
  EXPECT_EQ(next_volume(999), 1u);
  EXPECT_EQ(next_volume(998), 999u);
}

TEST_F(ChunkIteratorTest, DownloadErrorsOtherThanMissingEndTheCallAndKeepTheIterator) {
  put_volume(42, start, 3, t0);
  auto started = chunk_iterator_start("KLOT");
  ASSERT_TRUE(started.has_value());
  auto& it = started->iterator;
  // The key is exactly the one the walker asks for next, so the request succeeds and the failure
  // comes from the content.
  put_chunk(42, start, 4, 'I', t0 + 15s, "garbage");
  LogCapture log;
  const auto before = it.latest_chunk;
  auto bad = chunk_iterator_try_next(it);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(chunk_iterator_aws_as<AwsError::UnrecognizedChunkFormat>(bad.error()));
  EXPECT_EQ(it.latest_chunk, before);
  EXPECT_TRUE(log.has("Error downloading chunk: AWS(UnrecognizedChunkFormat)"));
}

// Covers the way out of a volume that never reaches its last chunk: once it has stalled, the
// walker may move to the next folder, but only for a volume that is newer than the current one.
TEST_F(ChunkIteratorTest, AStalledVolumeGivesWayToANewerOneOnly) {
  put_volume(42, start, 3, t0);
  // Volume 43 still holds a volume of the ring's previous lap.
  put_volume(43, start - days(4), 7, t0 - days(4));
  auto started = chunk_iterator_start("KLOT");
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->newest.id.volume, 42u);
  auto& it = started->iterator;
  // The newest chunk went up at t0 + 10 s, so its age here is exactly the stall limit. Folder 43
  // holds only chunks from four days earlier, which must not be taken for progress.
  base::VirtualClock clock(t0 + 10s + kVolumeStallAfter);
  expect_nothing_new(it, clock);

  // The radar restarted its volume in folder 43 and never finished 42.
  const auto restart = start + 3min;
  // Folder 43 now mixes seven old chunks with two new ones. Picking the highest sequence would
  // give the old chunk 7, so the start time has to decide.
  put_volume(43, restart, 2, t0 + 3min);
  auto moved = chunk_iterator_try_next(it, clock);
  ASSERT_TRUE(moved.has_value() && *moved);
  EXPECT_EQ((*moved)->id.volume, 43u);
  EXPECT_EQ((*moved)->id.date_time, restart);

  // Before the stall a missing chunk is only "not yet".
  put_volume(44, start + 10min, 1, t0 + 10min);
  // Only 5 s after chunk 2 of volume 43 was uploaded. Volume 44 is already there, yet the walker
  // must keep waiting for chunk 3.
  base::VirtualClock early(t0 + 3min + 10s);
  expect_nothing_new(it, early);
}

TEST(ChunkTimingStats, KeepsTenPerKeyAndSkipsWhatItCannotPlace) {
  CoveragePattern pattern;
  ElevationCut surveillance;
  surveillance.waveform = Waveform::ContiguousSurveillance;
  surveillance.channel_configuration = ChannelConfiguration::ConstantPhase;
  pattern.elevation_cuts = {surveillance, ElevationCut{}};
  const std::optional<CoveragePattern> p = pattern;
  // Two cuts of three chunks each: sequences 2 to 4 belong to the surveillance cut and 5 to 7 to
  // the default one.
  const std::optional<ElevationChunkMapper> m = build_elevation_chunk_mapper(pattern.elevation_cuts);
  ChunkTimingStats stats;
  // Eleven intervals, 100 ms to 1100 ms, go in under one key. Ten are kept and the oldest goes
  // first, so 200 ms ends up at the front.
  for (int i = 1; i <= 11; ++i)
    record_chunk_timing(stats, p, m, ChunkPosition::Intermediate, 3, milliseconds(i * 100), 1);
  const ChunkTimingKey key{ChunkPosition::Intermediate, ChannelConfiguration::ConstantPhase,
                           Waveform::ContiguousSurveillance};
  const auto* q = stats.find(key);
  ASSERT_TRUE(q);
  ASSERT_EQ(q->size(), 10u);
  EXPECT_EQ(q->front().interval, 200ms);  // the first record was dropped
  EXPECT_EQ(q->back().interval, 1100ms);

  // Each of the next four calls lacks one thing needed to form a key: a sequence inside a cut, the
  // pattern or the mapper. They must add nothing, not even an empty entry.
  ChunkTimingStats other;
  record_chunk_timing(other, p, m, ChunkPosition::Start, 1, 5s, 1);  // sequence 1
  record_chunk_timing(other, p, m, ChunkPosition::End, 8, 5s, 1);    // past the cuts
  record_chunk_timing(other, std::nullopt, m, ChunkPosition::Intermediate, 3, 5s, 1);
  record_chunk_timing(other, p, std::nullopt, ChunkPosition::Intermediate, 3, 5s, 1);
  EXPECT_TRUE(other.empty());
  record_chunk_timing(other, p, m, ChunkPosition::End, 7, 5s, 1);  // second cut: Unspecified, Unspecified
  EXPECT_TRUE(other.find({ChunkPosition::End, ChannelConfiguration::Unspecified, Waveform::Unspecified}));
}

TEST(StartChunkPattern, ReadsTheFirstCoveragePattern) {
  auto start = ChunkData::start(chunk_fixtures::start_chunk(215, chunk_fixtures::cuts(2, 3)));
  auto pattern = read_start_chunk_coverage_pattern(start);
  ASSERT_TRUE(pattern.has_value()) << describe(pattern.error());
  EXPECT_EQ(pattern->number, 215);
  EXPECT_EQ(pattern->kind, CoveragePatternKind::Vcp215);
  ASSERT_EQ(pattern->elevation_cuts.size(), 5u);
  // Indexes 1 and 2 lie on either side of the change from the two half-degree cuts to the three
  // plain ones.
  EXPECT_TRUE(pattern->elevation_cuts[1].super_res_half_degree_azimuth);
  EXPECT_FALSE(pattern->elevation_cuts[2].super_res_half_degree_azimuth);

  // A chunk of the wrong kind and a start chunk without a pattern message give the same error, so
  // callers need not tell them apart.
  auto record = read_start_chunk_coverage_pattern(ChunkData::record(chunk_fixtures::tagged_record("x")));
  ASSERT_FALSE(record.has_value());
  EXPECT_TRUE(record.error().is<RadarDataError::MissingCoveragePattern>());
  auto bare = read_start_chunk_coverage_pattern(
      ChunkData::start(level2_writer::volume({level2_writer::record(level2_writer::padding_slot())})));
  ASSERT_FALSE(bare.has_value());
  EXPECT_TRUE(bare.error().is<RadarDataError::MissingCoveragePattern>());
  // A record that is still bzip2 data once decompressed.
  auto twice = read_start_chunk_coverage_pattern(ChunkData::start(
      level2_writer::volume({level2_writer::record(level2_writer::record(level2_writer::padding_slot()))})));
  ASSERT_FALSE(twice.has_value());
  EXPECT_TRUE(twice.error().is<RadarDataError::CompressedData>());
}

TEST(StartChunkPattern, RealStartChunkLaysOutItsVolume) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  std::ifstream in(dir / "20260328-201457-001-S", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto pattern = read_start_chunk_coverage_pattern(ChunkData::start(std::move(bytes)));
  ASSERT_TRUE(pattern.has_value()) << describe(pattern.error());
  // With six chunks for a half-degree cut and three for a plain one, a twelve-cut pattern reaches
  // 55 when six cuts are of each sort: 1 + 36 + 18.
  auto mapper = build_elevation_chunk_mapper(pattern->elevation_cuts);
  // The real volume is 55 chunks: its pattern must say so.
  EXPECT_EQ(mapper.final_sequence(), 55u);
}

}  // namespace
}  // namespace radar_archive
