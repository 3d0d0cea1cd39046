#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "dezova/radar/live.hpp"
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

}  // namespace
}  // namespace dezova
