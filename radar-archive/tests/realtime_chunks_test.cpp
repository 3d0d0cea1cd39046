/*
 * Checks how realtime chunks are laid out, named, classified, listed and downloaded, and how the
 * newest volume in a ring of folders is found. The layout, naming and ring search tests work on
 * values in memory, with a probe function standing for the store. The others fill a fixture store
 * and call the same functions a live reader would. The last test builds a new store for each case
 * and counts listings, clearing the request record between phases so that each count covers one
 * phase.
 */
#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "radar-archive/aws/object_store.hpp"
#include "radar-archive/aws/realtime/chunk_iterator.hpp"
#include "radar-archive/aws/realtime/chunks.hpp"
#include "radar-archive/aws/realtime/elevation_chunk_mapper.hpp"
#include "test-support/object_store_server.hpp"

namespace radar_archive {
namespace {

using namespace std::chrono;

template <class V>
const V* realtime_chunks_aws_as(const RadarDataError& e) {
  // The returned pointer refers into e, so it is good only while that error lives. Null covers
  // both another outer kind and another AWS error.
  auto aws = e.get_if<RadarDataError::AWS>();
  return aws ? std::get_if<V>(&aws->error.value) : nullptr;
}

ElevationCut realtime_chunks_cut(bool super_res, double elevation, double rate) {
  ElevationCut c;
  c.super_res_half_degree_azimuth = super_res;
  c.elevation_deg = elevation;
  c.azimuth_rate_dps = rate;
  return c;
}

TEST(ElevationChunkMapper, LaysOutChunksPerCut) {
  std::vector<ElevationCut> cuts;
  // The first four cuts are super resolution and get six chunks each; the other ten get three.
  for (int i = 0; i < 14; ++i) cuts.push_back(realtime_chunks_cut(i < 4, 0.5 + i, 20.0 + i));
  auto m = build_elevation_chunk_mapper(cuts);
  ASSERT_EQ(m.elevation_ranges.size(), 14u);
  // Sequence 1 is the volume start, so the first cut covers 2 to 7. Four cuts of six end at 25,
  // the fifth runs from 26 to 28, and ten cuts of three bring the last sequence to 1 + 24 + 30 =
  // 55.
  EXPECT_EQ(m.elevation_ranges[0], (std::pair<std::uint64_t, std::uint64_t>{2, 7}));
  EXPECT_EQ(m.elevation_ranges[4], (std::pair<std::uint64_t, std::uint64_t>{26, 28}));
  EXPECT_EQ(m.final_sequence(), 55u);
  ASSERT_EQ(m.slots.size(), 55u);
  // Sequences count from 1 and slots from 0, which is why the lookups below subtract one.
  for (std::size_t i = 0; i < m.slots.size(); ++i) EXPECT_EQ(m.slots[i].sequence, i + 1);
  EXPECT_TRUE(m.slots[0].volume_start);
  // The start chunk belongs to no cut, so it has no elevation number and is neither first nor last
  // in one.
  EXPECT_FALSE(m.slots[0].elevation_number);
  EXPECT_FALSE(m.slots[0].first_in_elevation || m.slots[0].last_in_elevation);
  const auto& s = m.slots[26 - 1];  // first chunk of the fifth cut
  EXPECT_EQ(s.elevation_number, 5u);
  EXPECT_TRUE(s.first_in_elevation);
  EXPECT_EQ(s.chunk_count, 3u);
  EXPECT_EQ(s.elevation_deg, 4.5);
  EXPECT_EQ(s.azimuth_rate_dps, 24.0);
  EXPECT_TRUE(m.slots[28 - 1].last_in_elevation);
  EXPECT_EQ(m.slots[28 - 1].elevation_deg, 4.5);
  // The index counts from 0 while elevation_number counts from 1, so the fifth cut is 4 here and 5
  // in its slot.
  EXPECT_EQ(m.elevation_index(28), 4u);
  // There is no index for the start chunk, nor for 56, one past the final sequence.
  EXPECT_FALSE(m.elevation_index(1));
  EXPECT_FALSE(m.elevation_index(56));

  auto empty = build_elevation_chunk_mapper({});
  EXPECT_TRUE(empty.elevation_ranges.empty());
  EXPECT_EQ(empty.slots.size(), 1u);
  // Without cuts the start slot remains, but the final sequence is 0 and not 1, so it does not
  // equal the number of slots in this case.
  EXPECT_EQ(empty.final_sequence(), 0u);
}

TEST(ChunkNames, ParseAndCompose) {
  auto start = sys_days(2024y / April / 12) + 21h + 34min + 59s;
  struct Case {
    std::string name;
    std::uint64_t sequence;
    ChunkPosition position;
  };
  // The last name shows that the sequence is read as a number that may carry a plus sign, not as
  // exactly three digits.
  for (const auto& c : std::vector<Case>{{"20240412-213459-001-S", 1, ChunkPosition::Start},
                                         {"20240412-213459-042-I", 42, ChunkPosition::Intermediate},
                                         {"20240412-213459-060-E", 60, ChunkPosition::End},
                                         {"20240412-213459-+42-I", 42, ChunkPosition::Intermediate}}) {
    auto id = parse_chunk_name("KTLX", 5, c.name, std::nullopt);
    ASSERT_TRUE(id.has_value()) << c.name;
    EXPECT_EQ(id->sequence, c.sequence);
    EXPECT_EQ(id->position, c.position);
    EXPECT_EQ(id->date_time, start);
    EXPECT_EQ(id->volume, 5u);
  }
  auto made = make_chunk_id("KTLX", 5, start, 7, ChunkPosition::End);
  EXPECT_EQ(made.name, "20240412-213459-007-E");
  // Composing and parsing must agree in each compared field, since ids are built both from
  // listings and by prediction of a name.
  EXPECT_EQ(parse_chunk_name("KTLX", 5, made.name, std::nullopt), made);
  // Three digits is a minimum width: 7 is padded to 007, while 1234 is written in full.
  EXPECT_EQ(make_chunk_id("KTLX", 5, start, 1234, ChunkPosition::Intermediate).name,
            "20240412-213459-1234-I");
  EXPECT_EQ(chunk_key("KTLX", 5, "N"), "KTLX/5/N");
  // The closing slash keeps the folders apart: without it a listing of volume 7 would also match
  // volume 70.
  EXPECT_EQ(volume_prefix("KTLX", 5), "KTLX/5/");

  // The four kinds of refusal tell which part was wrong: a missing part, the type letter, the date
  // or the sequence. The last three also carry the text or letter that was refused.
  EXPECT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkFormat>(
      parse_chunk_name("K", 1, "20240412-213459-001", {}).error()));
  auto type = parse_chunk_name("K", 1, "20240412-213459-001-X", {});
  ASSERT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkType>(type.error()));
  EXPECT_EQ(realtime_chunks_aws_as<AwsError::UnrecognizedChunkType>(type.error())->letter, U'X');
  auto date = parse_chunk_name("K", 1, "2024041X-213459-001-S", {});
  ASSERT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkDateTime>(date.error()));
  EXPECT_EQ(realtime_chunks_aws_as<AwsError::UnrecognizedChunkDateTime>(date.error())->text,
            "2024041X-213459");
  auto seq = parse_chunk_name("K", 1, "20240412-213459-0A1-S", {});
  ASSERT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkSequence>(seq.error()));
  EXPECT_EQ(realtime_chunks_aws_as<AwsError::UnrecognizedChunkSequence>(seq.error())->text, "0A1");
  // A multi-byte character across the date's end.
  EXPECT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkDateTime>(
      parse_chunk_name("K", 1, "20240412-21345\xC3\xA9-01-S", {}).error()));
}

TEST(ChunkNames, PayloadClasses) {
  EXPECT_EQ(classify_chunk_payload(Bytes{'A', 'R', '2', 'V'}), ChunkPayloadKind::Start);
  // The "BZh" mark is looked for after the first four bytes, so a payload too short to hold it
  // cannot be a record.
  EXPECT_EQ(classify_chunk_payload(Bytes{0, 0, 0, 9, 'B', 'Z', 'h'}), ChunkPayloadKind::Record);
  for (const auto& bad : std::vector<Bytes>{{'A', 'R'}, {0, 0, 0, 0, 'B', 'X'}, {}})
    EXPECT_TRUE(
        realtime_chunks_aws_as<AwsError::UnrecognizedChunkFormat>(classify_chunk_payload(bad).error()));
}

// A ring of volumes as the search sees it: index -> first upload time.
struct Ring {
  // An empty value stands for a volume without an upload.
  std::vector<SearchValue> values;
  // Indices in the order they were asked for, repeats included, so that a test can check the
  // course of the search.
  std::vector<std::size_t> probed;
  // The probe refers to this ring, which must outlive it. An index outside the ring throws from
  // at() and so fails the test.
  SearchProbe probe() {
    return [this](std::size_t i) -> RadarResult<SearchValue> {
      probed.push_back(i);
      return values.at(i);
    };
  }
};

TEST(LatestVolumeSearch, FindsTheNewestOnFullPartlyFilledAndWrappedRings) {
  const auto t0 = base::SysTime(sys_days(2026y / March / 1));
  const std::size_t n = 998;
  // Full rings: the newest volume at every position, the oldest right after it.
  for (std::size_t newest = 0; newest < n; ++newest) {
    Ring ring;
    ring.values.resize(n);
    // Gives the newest index the largest offset, n - 1, and the one after it 0. With newest at
    // 997, index 0 gets (0 + 998 - 997 - 1) % 998 = 0; adding n first keeps the unsigned sum from
    // going below zero.
    for (std::size_t i = 0; i < n; ++i) ring.values[i] = t0 + minutes((i + n - newest - 1) % n);
    // The target time lies after the upload times in the ring, so the search has to settle on the
    // newest of them.
    auto r = search(n, base::SysTime::max(), ring.probe());
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(*r, newest) << "newest at " << newest;
  }
  // Partly filled: volumes 1..k written, the rest never used.
  for (std::size_t k : {1u, 2u, 3u, 100u, 500u, 997u}) {
    Ring ring;
    ring.values.assign(n, std::nullopt);
    for (std::size_t i = 0; i < k; ++i) ring.values[i] = t0 + minutes(i);
    auto r = search(n, base::SysTime::max(), ring.probe());
    ASSERT_TRUE(r.has_value());
    // The k filled entries end at index k - 1, so a single volume must be found at index 0.
    EXPECT_EQ(*r, k - 1) << k;
  }
  // Wrapped after a gap: 1..w new, a stretch empty (cleaned), then older ones.
  {
    Ring ring;
    ring.values.assign(n, std::nullopt);
    for (std::size_t i = 0; i < 40; ++i) ring.values[i] = t0 + hours(10) + minutes(i);
    for (std::size_t i = 60; i < n; ++i) ring.values[i] = t0 + minutes(i);
    auto r = search(n, base::SysTime::max(), ring.probe());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 39u);
  }
}

TEST(LatestVolumeSearch, EmptyRingAndProbeErrors) {
  Ring ring;
  ring.values.assign(998, std::nullopt);
  auto r = search(998, base::SysTime::max(), ring.probe());
  ASSERT_TRUE(r.has_value());
  // An empty ring is a success without an index, so callers must check both levels of the result.
  EXPECT_FALSE(*r);
  // Every index in phase one, then index 0 again before the bisection.
  std::vector<std::size_t> seen(ring.probed.begin() + 1, ring.probed.begin() + 999);
  std::sort(seen.begin(), seen.end());
  for (std::size_t i = 0; i < 998; ++i) ASSERT_EQ(seen[i], i);
  // Position 0 holds the opening probe and positions 1 to 998 the sweep, sorted above because its
  // order is not that of the indices. This is therefore the thousandth probe.
  EXPECT_EQ(ring.probed.at(999), 0u);

  // A failing probe must end the search with its own error; taking it for an empty volume would
  // report an empty ring instead.
  auto failing = search(998, base::SysTime::max(), [](std::size_t) -> RadarResult<SearchValue> {
    return std::unexpected(RadarDataError(AwsError::S3ListObjects{"down"}));
  });
  ASSERT_FALSE(failing.has_value());
  EXPECT_TRUE(realtime_chunks_aws_as<AwsError::S3ListObjects>(failing.error()));
}

class ChunkStoreTest : public ::testing::Test {
 protected:
  const std::string bucket{kChunksBucket};
  base::SysTime t0 = base::SysTime(sys_days(2026y / March / 28) + 20h + 15min);
  test_support::ObjectStoreServer store{{bucket}};
};

TEST_F(ChunkStoreTest, ListsDownloadsAndFindsTheLatestVolume) {
  store.put(bucket, "KLOT/7/20260328-201457-001-S", "AR2V0006.", t0);
  // The length is given because the payload starts with zero bytes: four of prefix and five of
  // "BZh91" make 9. The literal is split since the B would otherwise be read as another hex digit
  // of \x09.
  store.put(bucket, "KLOT/7/20260328-201457-002-I",
            std::string("\0\0\0\x09"
                        "BZh91",
                        9),
            t0 + 9s);
  // Volume 7 is the newest, 6 is five minutes older and 8 fifteen, as in a ring about to overwrite
  // 8. Taking the highest folder number would give 70.
  store.put(bucket, "KLOT/6/20260328-200957-001-S", "AR2V0006.", t0 - 5min);
  store.put(bucket, "KLOT/8/20260328-195957-001-S", "AR2V0006.", t0 - 15min);
  store.put(bucket, "KLOT/70/20260328-195957-001-S", "AR2V0006.", t0 - 15min);

  auto listed = list_chunks_in_volume("KLOT", 7, 100);
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1].sequence, 2u);
  // The upload time is the store's modification time, not the time in the name, which both chunks
  // of the volume share.
  EXPECT_EQ((*listed)[1].upload_time, t0 + 9s);
  EXPECT_EQ(store.requests().back().query, "list-type=2&prefix=KLOT/7/&max-keys=100");

  auto chunk = download_chunk("KLOT", (*listed)[1]);
  ASSERT_TRUE(chunk.has_value());
  // The kind is decided from the payload downloaded, where "BZh" follows the four leading bytes.
  EXPECT_FALSE(chunk->data.is_start());
  EXPECT_EQ(chunk->data.bytes().size(), 9u);
  EXPECT_EQ(chunk->id, (*listed)[1]);
  auto missing = download_chunk(
      "KLOT", make_chunk_id("KLOT", 7, (*listed)[0].date_time, 3, ChunkPosition::Intermediate));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(realtime_chunks_aws_as<AwsError::S3ObjectNotFound>(missing.error()));

  auto latest = get_latest_volume("KLOT");
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(*latest, 7u);

  // One key that cannot be parsed fails the whole listing; it is not skipped.
  store.put(bucket, "KLOT/7/garbage", "x", t0);
  auto bad = list_chunks_in_volume("KLOT", 7, 100);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(realtime_chunks_aws_as<AwsError::UnrecognizedChunkFormat>(bad.error()));
}

// The live start finds the folder being written with a bounded number of
// listings, whichever part of the ring the store holds: one of the folders,
// then a bisection of those, at most the budget's; the newest volume is the
// one whose first chunk came last, also across the ring's wrap.
TEST(LatestVolumeSearch, TheLatestVolumeIsFoundWithinTheListingBound) {
  const std::string bucket{kChunksBucket};
  const base::SysTime t0 = base::SysTime(sys_days(2026y / March / 28) + 20h + 15min);
  struct Case {
    const char* what;
    std::vector<std::uint64_t> volumes;  // oldest first, in the order they were written
  };
  const auto run = [](std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> v;
    // Stepping with next_volume() lets a run cross the ring's end, so 900 to 60 gives 160 folders.
    // The loop stops at the last one without adding it, hence the push after it.
    for (std::uint64_t i = from; i != to; i = next_volume(i)) v.push_back(i);
    v.push_back(to);
    return v;
  };
  const Case cases[] = {
      {"one folder", {412}},
      {"two folders", {998, 999}},
      {"the newest few hours", run(300, 460)},
      {"across the wrap", run(900, 60)},
      {"ending on the ring's last folder", run(840, 999)},
      {"the whole ring, the wrap inside it", run(501, 500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own store, so neither folders nor counts of an earlier case remain.
    test_support::ObjectStoreServer ring{{bucket}};
    for (std::size_t i = 0; i < c.volumes.size(); ++i) {
      // Folders are written five minutes apart and the last one lands five minutes before t0, so
      // the expected answer is the final entry whatever its number.
      const auto start = t0 - minutes(5 * static_cast<int>(c.volumes.size() - i));
      ring.put(bucket, fmt::format("KLOT/{}/{:%Y%m%d-%H%M%S}-001-S", c.volumes[i], floor<seconds>(start)), "AR2V0006.",
               start);
    }
    auto latest = get_latest_volume("KLOT");
    ASSERT_TRUE(latest.has_value()) << describe(latest.error());
    EXPECT_EQ(*latest, c.volumes.back());
    const std::size_t listings = ring.list_count(bucket);
    // The one extra listing is the one that finds the folders; the budget covers the bisection
    // among them.
    EXPECT_LE(listings, 1 + latest_volume_probe_budget(c.volumes.size())) << c.volumes.size() << " folders";

    // The whole start, up to its first chunk: within the stated bound.
    ring.server().clear_requests();
    // The start looks for the newest volume again by itself, so its count includes that search as
    // well as the chunk listings.
    auto started = chunk_iterator_start("KLOT");
    ASSERT_TRUE(started.has_value()) << describe(started.error());
    EXPECT_EQ(started->newest.id.volume, c.volumes.back());
    const std::size_t start_listings = ring.list_count(bucket);
    EXPECT_LE(start_listings, kMostLiveStartListings);

    // The blind search over the whole ring it replaces, in the same store.
    ring.server().clear_requests();
    // Folder numbers begin at 1 and search indices at 0. One chunk per folder is enough, as its
    // upload time dates the volume, and an empty folder becomes an empty value.
    const auto blind = search(kVolumeRing - 1, base::SysTime::max(), [&](std::size_t index) -> RadarResult<SearchValue> {
      auto chunks = list_chunks_in_volume("KLOT", index + 1, 1);
      if (!chunks) return std::unexpected(std::move(chunks.error()));
      return chunks->empty() ? SearchValue{} : chunks->front().upload_time;
    });
    ASSERT_TRUE(blind.has_value());
    // The blind count is printed for comparison and not checked. The start's own count was saved
    // earlier because the record has been cleared since.
    std::cout << "[counts] live start, " << c.what << " (" << c.volumes.size() << " folders): " << start_listings
              << " listings to the first chunk; the blind ring search alone took " << ring.list_count(bucket)
              << "\n";
  }
}

}  // namespace
}  // namespace radar_archive
