#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "dezova/radar/live.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/tests/chunk_fixtures.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"

namespace dezova {
namespace {

using namespace std::chrono;
using chunk_fixtures::chunk_name;
using chunk_fixtures::text;
using radar_archive::ChunkData;
using radar_archive::ChunkIterator;
using radar_archive::ChunkPosition;
using radar_archive::RadarScan;
using radar_archive::SharedScan;

const sys_seconds kVolumeStart = sys_days(2026y / March / 28) + 20h + 14min + 57s;

// ---------------------------------------------------------------- decode step

// A record of `count` radials of elevation `number`, from azimuth `first`.
ChunkData radials(std::uint8_t number, float elevation, std::uint16_t first, std::uint16_t count) {
  std::vector<level2_writer::Bytes> messages;
  for (std::uint16_t i = 0; i < count; ++i) {
    level2_writer::Radial31 r;
    r.elevation_number = number;
    r.elevation_deg = elevation;
    r.azimuth_number = static_cast<std::uint16_t>(first + i);
    r.azimuth_deg = 0.5f * r.azimuth_number;
    r.ms = 522596 + 100u * r.azimuth_number;
    r.moments = {level2_writer::Moment{.codes = {10, 20, 30, 40}}};
    messages.push_back(level2_writer::message31(r));
  }
  return ChunkData::record(level2_writer::record(level2_writer::concat(messages)));
}

ChunkData start_chunk(std::uint16_t pattern) {
  return ChunkData::start(chunk_fixtures::start_chunk(pattern, chunk_fixtures::cuts(0, 2)));
}

ChunkIterator walker_at(std::uint64_t sequence, std::optional<base::SysTime> uploaded) {
  ChunkIterator it;
  it.site = "KLOT";
  it.latest_chunk =
      radar_archive::make_chunk_id("KLOT", 42, kVolumeStart, sequence, ChunkPosition::Intermediate, uploaded);
  return it;
}

// A corrupt chunk among those of an elevation costs its own radials: the
// rest of the elevation is shown, the scan is partial and says which chunk,
// and it stays so as later decodes merge in.
TEST(LiveDecodeStep, ACorruptChunkCostsItsOwnRadialsAndMarksTheScanPartial) {
  base::VirtualClock clock(base::SysTime(kVolumeStart) + 1min);
  auto out = base::make_channel<LiveUpdate>();
  SharedScan published = std::make_shared<const RadarScan>();
  const auto it = walker_at(4, base::SysTime(kVolumeStart) + 20s);
  ChunkData corrupt = radials(1, 0.5f, 4, 3);
  auto bytes = std::make_shared<level2_writer::Bytes>(*std::get<ChunkData::Record>(corrupt.value).bytes);
  (*bytes)[bytes->size() - 20] ^= 0xff;
  corrupt = ChunkData{ChunkData::Record{bytes}};
  const std::vector<ChunkData> chunks{start_chunk(212), radials(1, 0.5f, 1, 3), corrupt,
                                      radials(1, 0.5f, 7, 3)};
  test_support::LogCapture log("warn");
  decode_live_chunks_blocking(it, chunks, published, *out, clock);
  const auto update = out->try_recv();
  ASSERT_TRUE(update);
  ASSERT_EQ(published->sweeps.size(), 1u);
  EXPECT_EQ(published->sweeps[0].radials.size(), 6u);
  EXPECT_TRUE(published->partial);
  EXPECT_EQ(published->warning,
            "chunk 3 does not decompress (bzip2: corrupt compressed data); its radials are left out");
  EXPECT_EQ(log.count("chunk 3 does not decompress"), 1u);

  // The next elevation decodes whole; the volume stays partial.
  decode_live_chunks_blocking(it, std::vector<ChunkData>{start_chunk(212), radials(2, 0.9f, 1, 3)}, published,
                              *out, clock);
  ASSERT_TRUE(out->try_recv());
  EXPECT_EQ(published->sweeps.size(), 2u);
  EXPECT_TRUE(published->partial);
  EXPECT_EQ(published->warning,
            "chunk 3 does not decompress (bzip2: corrupt compressed data); its radials are left out");
}

// A chunk is named as its volume counts it, however few chunks one decode
// is handed; and a decode whose only new chunk is lost still says so, on the
// volume already on screen.
TEST(LiveDecodeStep, ALostChunkIsNamedByItsNumberAndMarksTheShownVolumeEvenAlone) {
  base::VirtualClock clock(base::SysTime(kVolumeStart) + 1min);
  auto out = base::make_channel<LiveUpdate>();
  SharedScan published = std::make_shared<const RadarScan>();
  const auto it = walker_at(10, base::SysTime(kVolumeStart) + 50s);
  auto numbered = [](ChunkData c, std::uint64_t n) {
    c.number = n;
    return c;
  };
  decode_live_chunks_blocking(it, std::vector<ChunkData>{numbered(start_chunk(212), 1),
                                                         numbered(radials(1, 0.5f, 1, 3), 2)},
                              published, *out, clock);
  ASSERT_TRUE(out->try_recv());
  ASSERT_FALSE(published->partial);

  ChunkData corrupt = radials(1, 0.5f, 4, 3);
  auto bytes = std::make_shared<level2_writer::Bytes>(*std::get<ChunkData::Record>(corrupt.value).bytes);
  (*bytes)[bytes->size() - 20] ^= 0xff;
  corrupt = ChunkData{ChunkData::Record{bytes}};
  test_support::LogCapture log("warn");
  decode_live_chunks_blocking(it, std::vector<ChunkData>{numbered(start_chunk(212), 1), numbered(corrupt, 10)},
                              published, *out, clock);
  const auto update = out->try_recv();
  ASSERT_TRUE(update) << "a lost chunk changes what the shown volume is";
  EXPECT_EQ(update->scan, published);
  ASSERT_EQ(published->sweeps.size(), 1u);
  EXPECT_EQ(published->sweeps[0].radials.size(), 3u);
  EXPECT_TRUE(published->partial);
  EXPECT_EQ(published->warning,
            "chunk 10 does not decompress (bzip2: corrupt compressed data); its radials are left out");

  // Told once: the same loss again changes nothing.
  decode_live_chunks_blocking(it, std::vector<ChunkData>{numbered(start_chunk(212), 1), numbered(corrupt, 10)},
                              published, *out, clock);
  EXPECT_FALSE(out->try_recv());
}

TEST(LiveDecodeStep, PublishesOneUpdatePerChange) {
  base::VirtualClock clock(base::SysTime(kVolumeStart) + 1min);
  auto out = base::make_channel<LiveUpdate>();
  SharedScan published = std::make_shared<const RadarScan>();
  const auto uploaded = base::SysTime(kVolumeStart) + 20s;
  const auto it = walker_at(3, uploaded);
  const std::vector<ChunkData> chunks{start_chunk(212), radials(1, 0.5f, 1, 3)};

  decode_live_chunks_blocking(it, chunks, published, *out, clock);
  auto update = out->try_recv();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->label, chunk_name(kVolumeStart, 3, 'I'));
  EXPECT_EQ(update->time, uploaded);
  EXPECT_EQ(update->tilts, (std::vector<float>{0.5f}));
  EXPECT_EQ(update->scan, published);
  ASSERT_EQ(published->sweeps.size(), 1u);
  EXPECT_EQ(published->sweeps[0].radials.size(), 3u);

  // The same chunks again change nothing: no update, the slot keeps its scan.
  const auto before = published;
  decode_live_chunks_blocking(it, chunks, published, *out, clock);
  EXPECT_FALSE(out->try_recv());
  EXPECT_EQ(published, before);

  // The first chunk of a volume with another pattern: no radials, nothing to show yet.
  decode_live_chunks_blocking(it, std::vector<ChunkData>{start_chunk(215)}, published, *out, clock);
  EXPECT_FALSE(out->try_recv());
  EXPECT_EQ(published, before);

  // Known only by its volume number, the walker's update is "live", sent now.
  ChunkIterator bare;
  bare.latest_chunk = std::uint64_t{42};
  decode_live_chunks_blocking(bare, std::vector<ChunkData>{start_chunk(212), radials(2, 0.9f, 1, 2)},
                              published, *out, clock);
  update = out->try_recv();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->label, "live");
  EXPECT_EQ(update->time, clock.now());
  EXPECT_EQ(update->tilts, (std::vector<float>{0.9f}));
  EXPECT_EQ(published->sweeps.size(), 2u);

  // A chunk without upload time is stamped with the time of sending.
  decode_live_chunks_blocking(walker_at(5, std::nullopt),
                              std::vector<ChunkData>{start_chunk(212), radials(2, 0.9f, 3, 2)}, published,
                              *out, clock);
  update = out->try_recv();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->time, clock.now());

  // A receiver that has gone: the update is dropped, the slot still moves on.
  out->close();
  decode_live_chunks_blocking(it, std::vector<ChunkData>{start_chunk(212), radials(3, 1.5f, 1, 2)}, published,
                              *out, clock);
  EXPECT_EQ(published->sweeps.size(), 3u);
}

TEST(LiveDecodeStep, AFailedDecodeIsLoggedAndPublishesNothing) {
  base::VirtualClock clock{base::SysTime(kVolumeStart)};
  auto out = base::make_channel<LiveUpdate>();
  SharedScan published = std::make_shared<const RadarScan>();
  const auto before = published;
  test_support::LogCapture log;
  decode_live_chunks_blocking(walker_at(3, std::nullopt), std::vector<ChunkData>{radials(1, 0.5f, 1, 3)},
                              published, *out, clock);
  EXPECT_FALSE(out->try_recv());
  EXPECT_EQ(published, before);
  EXPECT_EQ(log.count("live chunks not decoded: volume missing coverage pattern (message type 5)"), 1u);
  EXPECT_TRUE(log.has("dezova::live"));
}

TEST(LiveStreamWait, BoundsTheEstimate) {
  EXPECT_EQ(live_poll_wait(std::nullopt), 2s);
  EXPECT_EQ(live_poll_wait(300ms), 1s);
  EXPECT_EQ(live_poll_wait(0ms), 1s);
  EXPECT_EQ(live_poll_wait(999ms), 1s);
  EXPECT_EQ(live_poll_wait(1s), 1s);
  EXPECT_EQ(live_poll_wait(7250ms), 7250ms);
  EXPECT_EQ(live_poll_wait(14999ms), 14999ms);
  EXPECT_EQ(live_poll_wait(15s), 15s);
  EXPECT_EQ(live_poll_wait(22s), 15s);
}

// ---------------------------------------------------------------- the stream

// A site's live volumes on the loopback store, published as the virtual clock
// passes their upload times. The pattern has three cuts of six chunks and
// three of three: elevations end at sequences 7, 13, 19, 22, 25 and 28 (the
// last). Chunk s of a volume is uploaded 5 s after chunk s - 1.
class LiveStreamTest : public ::testing::Test {
 protected:
  const std::string bucket{radar_archive::kChunksBucket};
  base::VirtualClock clock{base::SysTime(kVolumeStart)};
  test_support::ObjectStoreServer store{{bucket}, &clock};

  std::mutex mutex;
  std::vector<std::vector<std::string>> decodes;  // the chunk tags each decode saw
  std::vector<milliseconds> sleeps;               // every sleep step of the stream
  std::optional<base::Status> result;
  std::jthread thread;

  ~LiveStreamTest() override {
    thread.request_stop();
    if (thread.joinable()) thread.join();
  }

  static base::SysTime upload_time(sys_seconds volume_start, std::uint64_t sequence) {
    return base::SysTime(volume_start) + seconds(1 + 5 * (sequence - 1));
  }
  void publish(std::uint64_t volume, sys_seconds volume_start, std::uint64_t sequence,
               std::optional<base::SysTime> at = std::nullopt, std::string body = {}) {
    const char letter = sequence == 1 ? 'S' : (sequence == 28 ? 'E' : 'I');
    if (body.empty()) {
      body = sequence == 1 ? text(chunk_fixtures::start_chunk(215, chunk_fixtures::cuts(3, 3),
                                                              static_cast<std::uint32_t>(volume)))
                           : text(chunk_fixtures::tagged_record(fmt::format("{}/{}", volume, sequence)));
    }
    const auto when = at.value_or(upload_time(volume_start, sequence));
    store.put(bucket, fmt::format("KLOT/{}/{}", volume, chunk_name(volume_start, sequence, letter)), body,
              when, when);
  }
  void publish_range(std::uint64_t volume, sys_seconds volume_start, std::uint64_t first,
                     std::uint64_t last) {
    for (auto s = first; s <= last; ++s) publish(volume, volume_start, s);
  }

  void start_stream() {
    LiveDecodeStep recorder = [this](const ChunkIterator&, std::span<const ChunkData> chunks, SharedScan&,
                                     base::Channel<LiveUpdate>&) {
      std::vector<std::string> tags;
      for (const auto& c : chunks)
        tags.push_back(chunk_fixtures::payload_tag(c.bytes().data(), c.bytes().size()));
      std::lock_guard lock(mutex);
      decodes.push_back(std::move(tags));
    };
    thread = std::jthread([this, recorder](std::stop_token stop) {
      auto r = run_live_stream("KLOT", std::make_shared<const RadarScan>(), base::make_channel<LiveUpdate>(),
                               clock, stop, recorder);
      std::lock_guard lock(mutex);
      result = std::move(r);
    });
  }

  bool finished() {
    std::lock_guard lock(mutex);
    return result.has_value();
  }
  std::size_t decode_count() {
    std::lock_guard lock(mutex);
    return decodes.size();
  }

  // Moves the clock from one sleep of the stream to the next until `until`
  // holds, the stream ends, or the clock reaches `limit`.
  template <class Until>
  bool run_until(Until until, base::SysTime limit) {
    const auto give_up = steady_clock::now() + 60s;
    while (steady_clock::now() < give_up) {
      if (finished()) return until();
      auto deadline = clock.next_deadline();
      if (clock.sleepers() == 0 || !deadline || *deadline <= clock.now()) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (until()) return true;
      if (clock.now() >= limit) return false;
      sleeps.push_back(duration_cast<milliseconds>(*deadline - clock.now()));
      clock.set(*deadline);
    }
    return false;
  }

  static std::vector<std::string> tags(std::uint64_t volume, std::initializer_list<std::uint64_t> sequences) {
    std::vector<std::string> out;
    for (auto s : sequences) out.push_back(fmt::format("{}/{}", volume, s));
    return out;
  }
  static std::vector<std::string> tag_range(std::uint64_t volume, std::uint64_t first, std::uint64_t last) {
    std::vector<std::string> out;
    for (auto s = first; s <= last; ++s) out.push_back(fmt::format("{}/{}", volume, s));
    return out;
  }
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(LiveStreamTest, JoinsMidVolumeBackfillsAndDecodesPerElevation) {
  // An older volume in the folder before, so the search has a ring to look at.
  publish_range(41, kVolumeStart - 5min, 1, 28);
  publish_range(42, kVolumeStart, 1, 28);
  store.remove(bucket, fmt::format("KLOT/42/{}", chunk_name(kVolumeStart, 9, 'I')));  // lost in the backfill
  // The next volume's start chunk is the newest when the walker first looks.
  const auto next_start = kVolumeStart + 143s;
  publish_range(43, next_start, 1, 9);
  clock.set(upload_time(kVolumeStart, 20) + 500ms);
  start_stream();

  ASSERT_TRUE(run_until([&] { return decode_count() >= 5; }, upload_time(next_start, 9) + 30s));
  std::lock_guard lock(mutex);
  ASSERT_EQ(decodes.size(), 5u);
  // The join: start chunk, the backfill in sequence order without the lost 9, then the newest.
  EXPECT_EQ(decodes[0], concat(concat(tags(42, {1}), tag_range(42, 2, 8)), tag_range(42, 10, 20)));
  // Then one decode per completed elevation: the start chunk and what came since.
  EXPECT_EQ(decodes[1], tags(42, {1, 21, 22}));
  EXPECT_EQ(decodes[2], tags(42, {1, 23, 24, 25}));
  EXPECT_EQ(decodes[3], tags(42, {1, 26, 27, 28}));
  // The next volume's start chunk empties the list without a decode; its first
  // elevation's decode sees that volume only.
  EXPECT_EQ(decodes[4], tag_range(43, 1, 7));
  for (auto step : sleeps) {
    EXPECT_GT(step, 0ms);
    EXPECT_LE(step, 1s);
  }
}

TEST_F(LiveStreamTest, BackfillsSixDownloadsAtATime) {
  publish_range(42, kVolumeStart, 1, 20);
  clock.set(upload_time(kVolumeStart, 20) + 500ms);
  store.set_download_delay(100ms);
  start_stream();
  ASSERT_TRUE(run_until([&] { return decode_count() >= 1; }, clock.now() + 30s));
  std::lock_guard lock(mutex);
  EXPECT_EQ(decodes[0], tag_range(42, 1, 20));
  // Sequences 2-19 in batches of 6, 6 and 6, each batch awaited whole.
  EXPECT_EQ(store.max_downloads_in_flight(), 6u);
}

TEST_F(LiveStreamTest, JoiningAVolumeThatJustStarted) {
  publish_range(42, kVolumeStart, 1, 1);
  clock.set(upload_time(kVolumeStart, 1) + 100ms);
  start_stream();
  ASSERT_TRUE(run_until([&] { return decode_count() >= 1; }, clock.now() + 30s));
  std::lock_guard lock(mutex);
  EXPECT_EQ(decodes[0], tags(42, {1}));
}

TEST_F(LiveStreamTest, AVolumeEnteredMidWayIsCaughtUpOnItsOwn) {
  publish_range(42, kVolumeStart, 1, 28);
  const auto next_start = kVolumeStart + 140s;
  // The next volume is already five chunks in when the walker first sees it.
  for (std::uint64_t s = 1; s <= 5; ++s) publish(43, next_start, s, upload_time(kVolumeStart, 28) + 20s);
  publish_range(43, next_start, 6, 7);
  clock.set(upload_time(kVolumeStart, 26) + 500ms);
  start_stream();

  ASSERT_TRUE(run_until([&] { return decode_count() >= 4; }, upload_time(next_start, 7) + 30s));
  std::lock_guard lock(mutex);
  EXPECT_EQ(decodes[1], tags(42, {1, 27, 28}));
  EXPECT_EQ(decodes[2], tag_range(43, 1, 5));
  EXPECT_EQ(decodes[3], tags(43, {1, 6, 7}));
  for (const auto& d : decodes) {
    for (const auto& tag : d)
      EXPECT_EQ(tag.substr(0, 3), d.front().substr(0, 3)) << "two volumes in one decode";
  }
}

TEST_F(LiveStreamTest, EndsWithTheWalkersError) {
  // A volume without its start chunk: no layout, so the first poll fails.
  publish_range(42, kVolumeStart, 2, 5);
  clock.set(upload_time(kVolumeStart, 5) + 100ms);
  start_stream();
  ASSERT_TRUE(run_until([&] { return finished(); }, clock.now() + 60s));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), "chunk stream: failed to determine next chunk");
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(decodes[0], tag_range(42, 2, 5));
  }
}

TEST_F(LiveStreamTest, EndsWhenTheNextChunkCannotBeRead) {
  publish_range(42, kVolumeStart, 1, 5);
  publish(42, kVolumeStart, 6, std::nullopt, "not a chunk");
  clock.set(upload_time(kVolumeStart, 5) + 100ms);
  start_stream();
  ASSERT_TRUE(run_until([&] { return finished(); }, clock.now() + 60s));
  std::lock_guard lock(mutex);
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), "chunk stream: chunk data in unrecognized format");
}

TEST_F(LiveStreamTest, StartErrorsEndItUnchangedAndAStopEndsItCleanly) {
  start_stream();
  ASSERT_TRUE(run_until([&] { return finished(); }, clock.now() + 10min));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), "failed to locate latest volume");
  }
  thread.join();
  result.reset();

  publish_range(42, kVolumeStart, 1, 3);
  clock.set(upload_time(kVolumeStart, 3));
  start_stream();
  ASSERT_TRUE(run_until([&] { return decode_count() >= 1; }, clock.now() + 60s));
  thread.request_stop();
  thread.join();
  std::lock_guard lock(mutex);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->has_value());
}

// A radar down for maintenance lists nothing. Each ask costs one listing, not
// a search of the whole ring, and the asks come after growing waits, then
// the stream ends and leaves the next start to its owner; a radar back
// within that time is taken up.
TEST_F(LiveStreamTest, AnEmptyBucketIsAskedAfterGrowingWaitsUntilTheStreamGivesUp) {
  const auto began = clock.now();
  start_stream();
  ASSERT_TRUE(run_until([&] { return finished(); }, began + 10min));
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), "failed to locate latest volume");
  }
  const auto waited = clock.now() - began;
  EXPECT_GE(waited, 120s);
  EXPECT_LE(waited, 150s);
  // One listing per ask; asked at 0, 2, 6 and 14 s, then every 15 s.
  EXPECT_EQ(store.list_count(bucket), 12u);
  thread.join();
  result.reset();

  // Back from maintenance while the stream waits: taken up at its next ask.
  const auto restarted = clock.now();
  start_stream();
  ASSERT_TRUE(run_until([&] { return clock.now() >= restarted + 20s; }, restarted + 1min));
  const auto volume_start = floor<seconds>(clock.now());
  publish_range(42, volume_start, 1, 3);
  clock.set(upload_time(volume_start, 3) + 100ms);
  ASSERT_TRUE(run_until([&] { return decode_count() >= 1; }, clock.now() + 30s));
  EXPECT_LE(clock.now() - upload_time(volume_start, 3), 16s);
  std::lock_guard lock(mutex);
  EXPECT_EQ(decodes[0], tag_range(42, 1, 3));
}

}  // namespace
}  // namespace dezova
