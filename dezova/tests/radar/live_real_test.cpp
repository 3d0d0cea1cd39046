#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <thread>
#include <vector>

#include "dezova/radar/live.hpp"
#include "dezova/radar/live_merge.hpp"
#include "dezova/tests/radar/real_chunks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"

namespace dezova {
namespace {

using namespace std::chrono;
using radar_archive::ChunkData;
using radar_archive::RadarScan;

// The real volume of chunks-KLOT published chunk by chunk on the loopback
// store as the virtual clock passes each chunk's upload time (two seconds
// after its last radial was collected, as the radar's feed does), joined
// while its twentieth chunk is the newest.
TEST(LiveStreamRealChunks, FollowsAVolumeFromMidWayToItsEnd) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  const auto real = real_chunks::load_real_live_volume(dir);
  ASSERT_TRUE(real);
  ASSERT_EQ(real->names.size(), 55u);
  const auto& names = real->names;
  const auto& chunks = real->chunks;
  const auto& uploaded = real->uploaded;

  base::VirtualClock clock(uploaded[19] + 500ms);
  test_support::ObjectStoreServer store({std::string(radar_archive::kChunksBucket)}, &clock);
  real->publish(store);

  auto out = base::make_channel<LiveUpdate>();
  std::jthread stream([&](std::stop_token stop) {
    auto r = run_live_stream("KLOT", std::make_shared<const RadarScan>(), out, clock, stop);
    if (!r) ADD_FAILURE() << r.error();
  });

  std::vector<LiveUpdate> updates;
  auto drain = [&] {
    while (auto u = out->try_recv()) updates.push_back(std::move(*u));
    return !updates.empty() && updates.back().label == names.back();
  };
  const auto limit = uploaded.back() + 60s;
  const auto give_up = steady_clock::now() + 300s;
  while (!drain() && clock.now() < limit && steady_clock::now() < give_up) {
    if (!real_chunks::step_to_next_deadline(clock)) std::this_thread::sleep_for(1ms);
  }
  stream.request_stop();
  stream.join();
  ASSERT_FALSE(updates.empty());
  ASSERT_EQ(updates.back().label, names.back()) << "the end chunk never arrived";

  // The layout the volume's own pattern gives: one update for the join, then
  // exactly one per elevation completed after it.
  auto pattern = radar_archive::read_start_chunk_coverage_pattern(chunks[0]);
  ASSERT_TRUE(pattern.has_value());
  const auto mapper = radar_archive::build_elevation_chunk_mapper(pattern->elevation_cuts);
  ASSERT_EQ(mapper.final_sequence(), 55u);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> completed;
  for (const auto& range : mapper.elevation_ranges)
    if (range.second > 20) completed.push_back(range);
  ASSERT_EQ(updates.size(), 1 + completed.size());

  // The join: everything up to chunk 20, the backfill included.
  auto joined = radar_archive::decode_volume_records_to_scan(std::span(chunks).first(20));
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(updates[0].label, names[19]);
  EXPECT_EQ(updates[0].time, uploaded[19]);
  EXPECT_EQ(*updates[0].scan, *joined);
  EXPECT_EQ(updates[0].tilts, radar_archive::scan_tilt_angles(joined->sweeps));

  for (std::size_t i = 0; i < completed.size(); ++i) {
    const auto [first, last] = completed[i];
    const auto& u = updates[i + 1];
    EXPECT_EQ(u.label, names[last - 1]) << i;
    EXPECT_EQ(u.time, uploaded[last - 1]) << i;
    // The tilt of the elevation just completed, from its own chunks.
    std::vector<ChunkData> own{chunks[0]};
    for (auto s = first; s <= last; ++s) own.push_back(chunks[s - 1]);
    auto elevation = radar_archive::decode_volume_records_to_scan(own);
    ASSERT_TRUE(elevation.has_value());
    ASSERT_EQ(elevation->sweeps.size(), 1u) << "elevation " << i;
    EXPECT_EQ(u.tilts, std::vector<float>{*radar_archive::sweep_elevation_deg(elevation->sweeps[0])}) << i;
  }

  // What the stream ends with is the whole volume, decoded at once.
  auto whole = radar_archive::decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*updates.back().scan, *whole);
}

// A real Level II volume cut into the chunks the feed would send: the start
// chunk (volume header and metadata record), then one chunk per record.
std::vector<ChunkData> live_chunks_of_archive(const std::filesystem::path& file) {
  const std::string body = test_support::slurp(file);
  const radar_archive::Bytes bytes(body.begin(), body.end());
  const auto records = radar_archive::volume_records(bytes);
  if (!records || records->size() < 3) {
    ADD_FAILURE() << file << " has no records";
    return {};
  }
  std::vector<ChunkData> out;
  const auto first = (*records)[0];
  out.push_back(ChunkData::start(
      radar_archive::Bytes(bytes.begin(), bytes.begin() + (first.data() - bytes.data()) + first.size())));
  for (std::size_t i = 1; i < records->size(); ++i)
    out.push_back(ChunkData::record(radar_archive::Bytes((*records)[i].begin(), (*records)[i].end())));
  return out;
}

// The stream's way with a volume: a first decode of the chunks held at the
// join, then each later decode of the start chunk and the chunks since the
// one before, folded into what was published.
RadarScan live_replay(const std::vector<ChunkData>& chunks, std::size_t join, std::size_t every,
                      const RadarScan& base) {
  RadarScan published = base;
  std::size_t decoded = 0;
  while (decoded < chunks.size()) {
    const std::size_t upto = std::min(chunks.size(), decoded == 0 ? join : decoded + every);
    std::vector<ChunkData> list;
    if (decoded > 0) list.push_back(chunks[0]);
    list.insert(list.end(), chunks.begin() + static_cast<std::ptrdiff_t>(decoded),
                chunks.begin() + static_cast<std::ptrdiff_t>(upto));
    decoded = upto;
    auto part = radar_archive::decode_volume_records_to_scan(list);
    if (!part) continue;  // nothing decodable yet, as the stream skips it
    published = merge_live_scan(published, std::move(*part)).scan;
  }
  return published;
}

// Every decode schedule, over nothing shown and over the previous volume of
// the same pattern, ends with the scan a decode of the whole volume gives:
// on the real chunk set and on chunk sets cut from two real archive volumes,
// with decodes after every chunk (each sweep split at every record) and at
// coarser steps.
TEST(LiveStreamRealChunks, EveryDecodeScheduleEndsWithTheWholeDecode) {
  GUSTLINE_REQUIRE_DATA(chunk_dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  const auto real = real_chunks::load_real_live_volume(chunk_dir);
  ASSERT_TRUE(real);
  const std::pair<std::string, std::vector<ChunkData>> sets[] = {{"chunks-KLOT", real->chunks},
                                                                 {"KLOT 2022", live_chunks_of_archive(klot)},
                                                                 {"KLBB 2016", live_chunks_of_archive(klbb)}};
  for (const auto& [name, chunks] : sets) {
    SCOPED_TRACE(name);
    ASSERT_GT(chunks.size(), 10u);
    const auto whole = radar_archive::decode_volume_records_to_scan(chunks);
    ASSERT_TRUE(whole) << describe(whole.error());
    ASSERT_TRUE(whole->volume_time);
    // The volume before, five minutes earlier, with one radial more in each
    // sweep: kept by mistake, it would show.
    const RadarScan kNoLiveScan;
    RadarScan before = *whole;
    before.volume_time = *whole->volume_time - minutes(5);
    for (auto& sweep : before.sweeps) {
      for (auto& r : sweep.radials) r.collection_time_ms -= 300'000;
      if (sweep.radials.empty()) continue;
      auto extra = sweep.radials.back();
      extra.azimuth_number = static_cast<std::uint16_t>(extra.azimuth_number + 1);
      sweep.radials.push_back(extra);
    }
    for (const auto& [join, every] : std::vector<std::pair<std::size_t, std::size_t>>{
             {2, 1}, {5, 2}, {9, 3}, {4, 7}, {chunks.size() / 2, 5}}) {
      SCOPED_TRACE(fmt::format("join {} every {}", join, every));
      for (const RadarScan* base : std::array<const RadarScan*, 2>{&kNoLiveScan, &before}) {
        const auto got = live_replay(chunks, join, every, *base);
        EXPECT_TRUE(got.sweeps == whole->sweeps) << (base == &before ? "over the volume before" : "");
        EXPECT_TRUE(got.volume_time == whole->volume_time)
            << (base == &before ? "over the volume before" : "");
        EXPECT_TRUE(got.site == whole->site);
        EXPECT_TRUE(got.coverage_pattern == whole->coverage_pattern);
      }
    }
  }
}

}  // namespace
}  // namespace dezova
