/*
 * Feeds volumes to the archive decode jobs and checks the scan or the error text that comes back.
 * Small volumes are built in memory from a bare header, with broken records appended where a
 * failure is wanted; recorded ones are read from the test data. A volume goes in plain or gzipped,
 * and a failure to unwrap or decode it arrives as text in the result, not as an exception. The
 * last tests run jobs on a runtime's blocking pool, where a future or a channel carries the result
 * back; the channel is read after the runtime has shut down.
 */
#include "dezova/radar/decode_tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dezova/features/radar_sites.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

using radar_archive::Bytes;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty buffer, not an error, so the decode under test is
// what reports it.
Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Level 0 stores the data uncompressed, for tests that need a stream longer than its content.
Bytes gzip(const Bytes& data, int level = 6) {
  return test_support::pack(test_support::Packing::gzip, data, level);
}

// 20 bytes and a four-letter site identifier make 24, the least that passes the length check. The
// identifier starts at offset 20, where the legacy site test writes its own.
Bytes header_only() {
  Bytes h = {'A', 'R', '2', 'V', '0', '0', '0', '6', '.', '1', '1', '6', 0, 0, 0x4a, 0x7d, 0, 7, 0xf9, 0x64};
  h.insert(h.end(), {'K', 'L', 'O', 'T'});
  return h;
}

TEST(ArchiveDecodeJob, RejectsWhatIsTooShortToBeAVolume) {
  EXPECT_EQ(archive_decode_job(Bytes(10, 'A')).error(), "volume is 10 bytes, too short to be one");
  EXPECT_EQ(archive_decode_job({}).error(), "volume is 0 bytes, too short to be one");
  // Checked again after unwrapping (stored, so the stream itself is over 24 bytes).
  const Bytes five = gzip(Bytes(5, 'x'), 0);
  // A stored stream takes 10 bytes of gzip header, 5 of block header, the 5 data bytes and an
  // 8-byte trailer, 28 in all. Below 24 the outer length check would answer and the second one
  // would go untested.
  ASSERT_GE(five.size(), 24u);
  EXPECT_EQ(archive_decode_job(five).error(), "volume is 5 bytes, too short to be one");
}

TEST(ArchiveDecodeJob, AHeaderOnlyVolumeIsAScanWithoutSweeps) {
  // No records at all is a success with nothing in it, unlike a volume whose records are all there
  // but fail.
  const auto scan = archive_decode_job(header_only());
  ASSERT_TRUE(scan.has_value()) << scan.error();
  EXPECT_TRUE(scan->sweeps.empty());
  EXPECT_EQ(scan->coverage_pattern, radar_archive::CoveragePattern{});
}

TEST(ArchiveDecodeJob, ReportsDecompressionAndDecodeFailuresByTheirText) {
  Bytes corrupt = gzip(Bytes(4000, 'v'));
  // Skips the 10-byte gzip header and the 8-byte trailer, so the data is still recognised as gzip
  // and the failure comes from the compressed body.
  for (std::size_t i = 10; i < corrupt.size() - 8; ++i) corrupt[i] ^= 0xa5;
  const auto c = archive_decode_job(corrupt);
  ASSERT_FALSE(c.has_value());
  EXPECT_TRUE(c.error().starts_with("gzip: ")) << c.error();

  // Half the stream keeps its header and loses its end, which has to read as a cut-off file and
  // not as corrupt data.
  Bytes cut = gzip(Bytes(100000, 'v'));
  cut.resize(cut.size() / 2);
  EXPECT_EQ(archive_decode_job(cut).error(), "gzip: unexpected end of file");

  Bytes truncated = header_only();
  // The record announces 0x03e8 = 1000 bytes, so with its 4-byte length field 1004 are expected.
  // Those 4 bytes and the three letters are the 7 it got.
  truncated.insert(truncated.end(), {0, 0, 0x03, 0xe8, 'B', 'Z', 'h'});
  EXPECT_EQ(archive_decode_job(truncated).error(), "truncated record: expected 1004 bytes, got 7");
  // The wrapper itself is intact here, so the record error comes through unchanged, without the
  // "gzip: " prefix.
  EXPECT_EQ(archive_decode_job(gzip(truncated)).error(), "truncated record: expected 1004 bytes, got 7");
}

// The 1995 volume's header has four spaces where later ones name the site;
// with the name there the scan is placed by the site table.
TEST(ArchiveDecodeJob, LegacyVolumeTakesItsSiteFromTheHeaderIdentifier) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT19950413_132143.gz");
  auto plain = gunzip(read_file(path), kMaxUnwrappedVolumeBytes);
  ASSERT_TRUE(plain.has_value()) << plain.error();
  std::copy_n("KLOT", 4, plain->begin() + 20);
  // Passed as an lvalue, so the buffer stays usable and can be given another identifier below.
  const auto named = archive_decode_job(*plain);
  ASSERT_TRUE(named.has_value()) << named.error();
  ASSERT_TRUE(named->site.has_value());
  EXPECT_EQ(radar_archive::site_identifier(*named->site), "KLOT");
  const auto* entry = find_radar_site("KLOT");
  ASSERT_NE(entry, nullptr);
  // Exact equality holds because the coordinates are the table's own, not recomputed.
  EXPECT_EQ(named->site->latitude_deg, entry->lat);
  EXPECT_EQ(named->site->longitude_deg, entry->lon);
  EXPECT_EQ(named->sweeps.size(), 11u);

  std::copy_n("QQQQ", 4, plain->begin() + 20);
  EXPECT_FALSE(archive_decode_job(*plain)->site.has_value())
      << "an identifier the table lacks places nothing";
}

// The job that draws one sweep decodes only its tilt's cuts, placed like the
// whole volume; one that draws nothing of a volume without cuts gets it whole.
TEST(ArchiveDecodeJob, TheFirstSweepJobGivesTheTiltsCutsAlone) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const Bytes file = read_file(path);
  const auto whole = archive_decode_job(file);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  // The job hands over the volume's coverage pattern and gets back the elevation numbers to
  // decode, so the caller need not know the pattern beforehand.
  const auto wanted = [](const radar_archive::CoveragePattern& p) { return radar_archive::first_cuts_at_tilt(p, 2); };
  // The whole decode was given the plain file; the gzipped one here shows that this job unwraps
  // its input too.
  const auto first = archive_first_sweep_job(gzip(file), wanted);
  ASSERT_TRUE(first.has_value()) << first.error();
  const auto numbers = radar_archive::first_cuts_at_tilt(whole->coverage_pattern, 2);
  // With no numbers the expected list would be empty and the comparison would say nothing about
  // the choice of cuts.
  ASSERT_FALSE(numbers.empty());
  std::vector<radar_archive::RadarSweep> expected;
  for (const auto& sweep : whole->sweeps) {
    if (std::ranges::find(numbers, sweep.elevation_number) != numbers.end()) expected.push_back(sweep);
  }
  // Compares complete sweeps in volume order, so a missing, extra or reordered cut fails.
  EXPECT_EQ(first->sweeps, expected);
  EXPECT_EQ(first->site, whole->site);
  EXPECT_EQ(first->volume_time, whole->volume_time);

  const auto no_cuts = archive_first_sweep_job(header_only(), wanted);
  ASSERT_TRUE(no_cuts.has_value()) << no_cuts.error();
  EXPECT_TRUE(no_cuts->sweeps.empty());
}

// A volume with nothing left says which records failed, not a bare "IO error".
TEST(ArchiveDecodeJob, AVolumeOfFailedRecordsNamesThem) {
  Bytes volume = header_only();
  // The length field says 12 and 12 bytes follow, so the record is complete and the next one can
  // be found. What fails is the decompression: the bytes open like bzip2 but hold no whole block.
  const Bytes bad = {0, 0, 0, 12, 'B', 'Z', 'h', '9', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0, 0};
  for (int i = 0; i < 3; ++i) volume.insert(volume.end(), bad.begin(), bad.end());
  const auto r = archive_decode_job(volume);
  ASSERT_FALSE(r.has_value());
  // Records count from 0, and three failures in a row are folded into one range. The reason in the
  // brackets is left open.
  EXPECT_TRUE(r.error().starts_with("data file IO error: no sweep is left: records 0-2 do not decompress ("))
      << r.error();
}

TEST(Gunzip, StopsAtItsCap) {
  const Bytes big = gzip(Bytes(3u << 20, 0));
  // Going over the cap is an error; the first 1048576 bytes are not handed out as if they were
  // everything.
  EXPECT_EQ(gunzip(big, 1u << 20).error(), "gzip content exceeds 1048576 bytes");
  // The cap is inclusive: content of exactly 3145728 bytes passes a cap of 3145728.
  EXPECT_EQ(gunzip(big, 3u << 20)->size(), 3u << 20);
}

TEST(ArchiveDecodeJob, GzipWrappedVolumeDecodesLikeItsContent) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const Bytes plain = read_file(path);
  const auto direct = archive_decode_job(plain);
  const auto wrapped = archive_decode_job(gzip(plain));
  ASSERT_TRUE(direct.has_value() && wrapped.has_value());
  EXPECT_EQ(wrapped->sweeps.size(), 11u);
  EXPECT_TRUE(*direct == *wrapped);
}

// Facts from radar-archive/tests/oracle/level2_facts.py on the same file.
TEST(ArchiveDecodeJob, LegacyGzippedVolumeOfTypeOneRadials) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT19950413_132143.gz");
  const auto scan = archive_decode_job(read_file(path));
  ASSERT_TRUE(scan.has_value()) << scan.error();
  // No type 5 and no volume data block in a 1995 volume.
  EXPECT_EQ(scan->coverage_pattern.number, 0);
  EXPECT_EQ(scan->coverage_pattern.kind, radar_archive::CoveragePatternKind::Other);
  EXPECT_FALSE(scan->site.has_value());

  ASSERT_EQ(scan->sweeps.size(), 11u);
  // The counts stray from a round 360, so the radials must come through as recorded, without being
  // resampled or trimmed to one turn.
  const std::size_t counts[] = {367, 367, 367, 368, 365, 365, 365, 365, 366, 364, 336};
  std::size_t total = 0;
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(scan->sweeps[i].radials.size(), counts[i]) << i;
    // Elevation numbers start at 1, so sweep index 0 carries number 1.
    EXPECT_EQ(scan->sweeps[i].elevation_number, i + 1);
    total += scan->sweeps[i].radials.size();
  }
  EXPECT_EQ(total, 3995u);

  const auto& first = scan->sweeps[0].radials[0];
  EXPECT_NEAR(first.azimuth_deg, 204.038, 1e-3);
  EXPECT_NEAR(first.elevation_deg, 0.439, 1e-3);
  EXPECT_EQ(first.radial_status.kind, radar_archive::RadialStatusKind::VolumeStart);
  EXPECT_EQ(first.azimuth_spacing_deg, 1.0f);
  EXPECT_EQ(first.collection_time_ms, 797779303783);  // 1995-04-13 13:21:43.783 UTC
  // The volume time is the header's (ARCHIVE2. header, date 9234, 48103364 ms),
  // 0.4 s before the first radial and the time in the file's name.
  ASSERT_TRUE(scan->volume_time.has_value());
  // Day 1 is 1970-01-01, so the header gives (9234 - 1) * 86400000 + 48103364 = 797779303364 ms.
  EXPECT_EQ(scan->volume_time->time_since_epoch().count(), 797779303364);  // 1995-04-13 13:21:43.364 UTC
  ASSERT_TRUE(first.reflectivity.has_value());
  EXPECT_FALSE(first.velocity.has_value());
  EXPECT_EQ(first.reflectivity->gate_count, 460);
  EXPECT_EQ(first.reflectivity->first_gate_range_m, 0);
  EXPECT_EQ(first.reflectivity->gate_interval_m, 1000);
  EXPECT_EQ(first.reflectivity->scale, 2.0f);
  // A value is (raw - offset) / scale, so the raw 75 checked below stands for (75 - 66) / 2 = 4.5
  // dBZ.
  EXPECT_EQ(first.reflectivity->offset, 66.0f);
  const Bytes first_words = first.reflectivity->values.bytes();
  EXPECT_EQ(Bytes(first_words.begin(), first_words.begin() + 8),
            (Bytes{0, 75, 83, 96, 109, 131, 119, 141}));

  // The Doppler cut: velocity and width from -375 m every 250 m, the gate at
  // index 1.5 over the antenna.
  const auto& doppler = scan->sweeps[1].radials[0];
  EXPECT_FALSE(doppler.reflectivity.has_value());
  ASSERT_TRUE(doppler.velocity.has_value() && doppler.spectrum_width.has_value());
  EXPECT_EQ(doppler.velocity->gate_count, 920);
  EXPECT_EQ(doppler.velocity->first_gate_range_m, -375);
  EXPECT_EQ(doppler.velocity->gate_interval_m, 250);
  EXPECT_EQ(doppler.velocity->scale, 2.0f);  // resolution code 2: 0.5 m/s
  EXPECT_EQ(doppler.velocity->offset, 129.0f);
  // With the velocity scale and offset above, 125 is (125 - 129) / 2 = -2 m/s.
  EXPECT_EQ(scan->sweeps[3].radials[10].velocity->values[30], 125);
  EXPECT_EQ(scan->sweeps[3].radials[10].spectrum_width->values[30], 136);
  // The gate count belongs to the cut: 336 here against 460 in the first sweep.
  EXPECT_EQ(scan->sweeps[4].radials[0].reflectivity->gate_count, 336);
}

TEST(ArchiveDecodeJob, RunsOnTheBlockingPool) {
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2});
  auto fut = start_archive_decode(runtime, header_only());
  // The bounded wait turns a job that never runs into a failed test instead of a hang.
  ASSERT_EQ(fut.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(fut.get().has_value());
  // A failed decode is an ordinary value in the future, so get() returns it and does not throw.
  EXPECT_EQ(start_archive_decode(runtime, Bytes(3, 0)).get().error(),
            "volume is 3 bytes, too short to be one");
}

TEST(SpawnBlockingToChannel, SendsValuesAndNothingElse) {
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2});
  auto ch = base::make_channel<int>();
  spawn_blocking_to_channel(
      runtime, [] { return std::optional<int>(7); }, ch);
  spawn_blocking_to_channel(
      runtime, [] { return std::optional<int>(); }, ch);
  spawn_blocking_to_channel(
      runtime, []() -> std::optional<int> { throw std::runtime_error("job failed"); }, ch);
  // Later jobs still run after one that threw.
  spawn_blocking_to_channel(
      runtime, [] { return std::optional<int>(8); }, ch);
  // Has to come before the reads: try_recv does not wait, so a job still running would be missed.
  runtime.shutdown();  // runs every queued blocking job first
  std::vector<int> got;
  while (auto v = ch->try_recv()) got.push_back(*v);
  // Two blocking threads may finish the jobs in either order.
  std::ranges::sort(got);
  EXPECT_EQ(got, (std::vector<int>{7, 8}));
}

TEST(SpawnBlockingToChannel, DropsTheValueWhenTheReceiverIsGone) {
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  auto ch = base::make_channel<std::string>();
  // Closed before the job is queued, so the send cannot slip in ahead of the close.
  ch->close();
  // Written on a pool thread through a reference. It is destroyed before the runtime, so the
  // explicit shutdown must end the job while the reference is still valid.
  std::atomic<bool> ran = false;
  spawn_blocking_to_channel(
      runtime,
      [&] {
        ran = true;
        return std::optional<std::string>("scan");
      },
      ch);
  runtime.shutdown();
  // A closed channel does not cancel the job; it runs and its value is dropped.
  EXPECT_TRUE(ran);
  EXPECT_EQ(ch->size(), 0u);
}

}  // namespace
}  // namespace dezova
