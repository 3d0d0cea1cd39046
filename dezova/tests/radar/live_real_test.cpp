#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "dezova/radar/live.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"

namespace dezova {
namespace {

using namespace std::chrono;
using radar_archive::ChunkData;
using radar_archive::RadarScan;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ChunkData chunk_data(const std::string& name, const std::string& body) {
  radar_archive::Bytes bytes(body.begin(), body.end());
  return name.ends_with("-S") ? ChunkData::start(std::move(bytes)) : ChunkData::record(std::move(bytes));
}

std::int64_t last_collection_ms(const RadarScan& scan) {
  std::int64_t last = 0;
  for (const auto& s : scan.sweeps)
    for (const auto& r : s.radials) last = std::max(last, r.collection_time_ms);
  return last;
}

// The real volume of chunks-KLOT published chunk by chunk on the loopback
// store as the virtual clock passes each chunk's upload time (two seconds
// after its last radial was collected, as the radar's feed does), joined
// while its twentieth chunk is the newest.
TEST(LiveStreamRealChunks, FollowsAVolumeFromMidWayToItsEnd) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 55u);
  std::vector<std::string> bodies;
  std::vector<ChunkData> chunks;
  for (const auto& n : names) {
    bodies.push_back(read_file(dir / n));
    chunks.push_back(chunk_data(n, bodies.back()));
  }

  const auto start_id = radar_archive::parse_chunk_name("KLOT", 42, names[0], std::nullopt);
  ASSERT_TRUE(start_id.has_value());
  const sys_seconds volume_start = start_id->date_time;
  std::vector<base::SysTime> uploaded{base::SysTime(volume_start) + 1s};
  for (std::size_t k = 1; k < chunks.size(); ++k) {
    auto part = radar_archive::decode_volume_records_to_scan(std::vector<ChunkData>{chunks[0], chunks[k]});
    ASSERT_TRUE(part.has_value()) << names[k];
    auto at = ceil<seconds>(base::SysTime(milliseconds(last_collection_ms(*part)))) + 2s;
    ASSERT_GT(at, uploaded.back()) << names[k];
    uploaded.push_back(at);
  }

  base::VirtualClock clock(uploaded[19] + 500ms);
  const std::string bucket{radar_archive::kChunksBucket};
  test_support::ObjectStoreServer store({bucket}, &clock);
  // Older volumes in the folders before, each five minutes older.
  for (std::uint64_t v = 38; v < 42; ++v) {
    const auto older = volume_start - minutes(5 * (42 - v));
    store.put(bucket, fmt::format("KLOT/{}/{:%Y%m%d-%H%M%S}-001-S", v, older), bodies[0],
              base::SysTime(older) + 1s);
  }
  for (std::size_t k = 0; k < names.size(); ++k)
    store.put(bucket, "KLOT/42/" + names[k], bodies[k], uploaded[k], uploaded[k]);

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
    auto deadline = clock.next_deadline();
    if (clock.sleepers() == 0 || !deadline || *deadline <= clock.now()) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    clock.set(*deadline);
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

}  // namespace
}  // namespace dezova
