// The record step and both decode paths on small volumes written by
// level2_writer, for the cases the real files cannot show.

#include "radar-archive/volume/decode.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <vector>

#include "level2_writer.hpp"
#include "test-support/log_capture.hpp"

namespace radar_archive {
namespace {

namespace w = level2_writer;
using E = RadarDataError;

w::Radial31 radial(std::uint8_t elevation_number, float azimuth = 10.0f) {
  w::Radial31 r;
  r.elevation_number = elevation_number;
  r.azimuth_deg = azimuth;
  r.moments.push_back({.name = "REF", .gates = 4, .codes = {0, 1, 44, 200}});
  return r;
}

w::Radial31 radial_with_site(std::uint8_t elevation_number) {
  auto r = radial(elevation_number);
  r.position = std::array<float, 2>{41.6f, -88.1f};
  return r;
}

w::Bytes pattern_message() {
  return w::message5(35, {w::Cut{}, w::Cut{.angle_code = 160, .waveform = 4, .super_res = 14}});
}

// Metadata record (padding, the pattern) then one record per group of radials.
w::Bytes volume_of(const std::vector<std::vector<w::Radial31>>& groups, bool with_pattern = true,
                   const char* site = "KLOT") {
  std::vector<w::Bytes> records;
  records.push_back(
      w::record(w::concat({w::padding_slot(), with_pattern ? pattern_message() : w::padding_slot()})));
  for (const auto& g : groups) {
    std::vector<w::Bytes> msgs;
    for (const auto& r : g) msgs.push_back(w::message31(r));
    records.push_back(w::record(w::concat(msgs)));
  }
  return w::volume(records, site);
}

// The same volume as real-time chunks: the start chunk with the metadata record, then one record each.
std::vector<ChunkData> chunks_of(const std::vector<std::vector<w::Radial31>>& groups,
                                 bool with_pattern = true, const char* site = "KLOT") {
  std::vector<ChunkData> chunks;
  chunks.push_back(ChunkData::start(volume_of({}, with_pattern, site)));
  for (const auto& g : groups) {
    std::vector<w::Bytes> msgs;
    for (const auto& r : g) msgs.push_back(w::message31(r));
    chunks.push_back(ChunkData::record(w::record(w::concat(msgs))));
  }
  return chunks;
}

std::vector<std::uint8_t> sweep_numbers(const RadarScan& scan) {
  std::vector<std::uint8_t> out;
  for (const auto& s : scan.sweeps) out.push_back(s.elevation_number);
  return out;
}

TEST(DecodeArchiveVolume, CombinesRecordsInFileOrder) {
  const auto file = volume_of({{radial_with_site(1), radial(1)}, {radial(1), radial(2)}, {radial(2)}});
  const auto scan = decode_archive_volume(file);
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
  EXPECT_EQ(scan->coverage_pattern.number, 35);
  EXPECT_EQ(scan->coverage_pattern.kind, CoveragePatternKind::Vcp35);
  ASSERT_EQ(scan->coverage_pattern.elevation_cuts.size(), 2u);
  EXPECT_EQ(scan->coverage_pattern.elevation_cuts[1].waveform, Waveform::Batch);
  EXPECT_EQ(sweep_numbers(*scan), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(scan->sweeps[0].radials.size(), 3u);
  EXPECT_EQ(scan->sweeps[1].radials.size(), 2u);
  ASSERT_TRUE(scan->site.has_value());
  EXPECT_EQ(site_identifier(*scan->site), "KLOT");
  EXPECT_FLOAT_EQ(scan->site->latitude_deg, 41.6f);
  EXPECT_EQ(scan->site->height_m, 202);
  const MomentData& ref = *scan->sweeps[0].radials[0].reflectivity;
  EXPECT_EQ(ref.values, (Bytes{0, 1, 44, 200}));
  EXPECT_EQ(ref.first_gate_range_m, 2125);
  EXPECT_FALSE(scan->sweeps[0].radials[0].velocity.has_value());
}

TEST(DecodeArchiveVolume, GateWordsOutliveTheScanTheyCameFrom) {
  // The words sit in blocks the radials of a volume share: a radial kept
  // after its scan is gone still reads its own words, and copies compare equal.
  std::optional<RadarRadial> kept;
  {
    auto scan = decode_archive_volume(volume_of({{radial_with_site(1), radial(1)}, {radial(2)}}));
    ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
    kept = scan->sweeps[1].radials[0];
  }
  ASSERT_TRUE(kept->reflectivity.has_value());
  EXPECT_EQ(kept->reflectivity->values, (Bytes{0, 1, 44, 200}));
  EXPECT_EQ(moment_raw_code(*kept->reflectivity, 3), 200);
  // Words of a vector of their own equal the same words in a shared block.
  RadarRadial owned = *kept;
  owned.reflectivity->values = GateWords(Bytes{0, 1, 44, 200});
  EXPECT_EQ(owned, *kept);
  owned.reflectivity->values = GateWords(Bytes{0, 1, 44, 201});
  EXPECT_NE(owned, *kept);
}

// Radials whose moments end in zeros, are all zero, have none, or end on a
// nonzero last gate; a 16-bit moment whose last echo's low byte is zero.
std::vector<w::Radial31> radials_of_every_ending() {
  const std::vector<std::pair<Bytes, Bytes>> words = {
      {{44, 60, 0, 0, 0, 0}, {0x01, 0x10, 0x02, 0x00, 0x00, 0x00}},
      {{0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {{9, 8, 7, 6, 5, 4}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
      {{0, 0, 0, 0, 0, 200}, {0x00, 0x00, 0x00, 0x00, 0x02, 0x00}},
      {{0, 31, 0, 0, 2, 0}, {0x00, 0x00, 0x03, 0x00, 0x00, 0x00}},
  };
  std::vector<w::Radial31> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    w::Radial31 r;
    r.azimuth_deg = 10.0f + static_cast<float>(i);
    r.azimuth_number = static_cast<std::uint16_t>(i + 1);
    r.moments.push_back({.name = "REF", .gates = 6, .codes = words[i].first});
    r.moments.push_back({.name = "ZDR", .gates = 3, .word_bits = 16, .scale = 32.0f, .offset = 418.0f,
                         .codes = words[i].second});
    out.push_back(std::move(r));
  }
  return out;
}

// Every gate of `m` reads as the words written, and only the bytes up to the
// last nonzero one are held.
void expect_words_as_written(const MomentData& m, const Bytes& written, std::size_t gates) {
  EXPECT_EQ(m.gate_count, gates);
  EXPECT_EQ(moment_gates_present(m), gates);
  const std::size_t word = m.word_size_bits == 16 ? 2 : 1;
  for (std::size_t g = 0; g < gates; ++g) {
    const std::uint16_t expected =
        word == 2 ? static_cast<std::uint16_t>(written[2 * g] << 8 | written[2 * g + 1]) : written[g];
    EXPECT_EQ(moment_raw_code(m, g), expected) << "gate " << g;
  }
  std::size_t last = written.size();
  while (last > 0 && written[last - 1] == 0) --last;
  EXPECT_EQ(m.values.stored().size(), last);
  EXPECT_EQ(m.values.bytes(), written);
}

TEST(DecodeVolume, MomentsHoldTheirWordsUpToTheLastEchoAndReadBackWhole) {
  const auto written = radials_of_every_ending();
  std::vector<w::Radial31> with_site = written;
  with_site.front().position = std::array<float, 2>{41.6f, -88.1f};
  const auto archive = decode_archive_volume(volume_of({{with_site[0], with_site[1]}, {with_site[2], with_site[3], with_site[4]}}));
  ASSERT_TRUE(archive.has_value()) << debug_string(archive.error());
  const auto live = decode_volume_records_to_scan(chunks_of({{written[0], written[1], written[2]}, {written[3], written[4]}}));
  ASSERT_TRUE(live.has_value()) << debug_string(live.error());
  for (const RadarScan* scan : {&*archive, &*live}) {
    ASSERT_EQ(scan->sweeps.size(), 1u);
    const auto& radials = scan->sweeps[0].radials;
    ASSERT_EQ(radials.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(fmt::format("{} radial {}", scan == &*archive ? "archive" : "chunks", i));
      ASSERT_TRUE(radials[i].reflectivity && radials[i].differential_reflectivity);
      expect_words_as_written(*radials[i].reflectivity, written[i].moments[0].codes, 6);
      expect_words_as_written(*radials[i].differential_reflectivity, written[i].moments[1].codes, 3);
    }
  }
  // Both paths give equal radials: the implied zeros compare as words.
  EXPECT_EQ(archive->sweeps[0].radials[3], live->sweeps[0].radials[3]);
}

TEST(DecodeArchiveVolume, RepeatedElevationNumbersFormSweepsOfTheirOwn) {
  const auto file = volume_of({{radial(1), radial(1), radial(2)}, {radial(2), radial(1)}});
  const auto scan = decode_archive_volume(file);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(sweep_numbers(*scan), (std::vector<std::uint8_t>{1, 2, 1}));
  EXPECT_EQ(scan->sweeps[1].radials.size(), 2u);
  EXPECT_EQ(scan->sweeps[2].radials.size(), 1u);
}

TEST(DecodeVolume, WithoutAPatternTheArchivePathGoesOnAndTheChunkPathFails) {
  const auto archive = decode_archive_volume(volume_of({{radial(1)}}, /*with_pattern=*/false));
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(archive->coverage_pattern, CoveragePattern{});
  EXPECT_EQ(archive->coverage_pattern.kind, CoveragePatternKind::Other);
  EXPECT_EQ(archive->sweeps.size(), 1u);

  const auto chunks = chunks_of({{radial(1)}}, /*with_pattern=*/false);
  const auto live = decode_volume_records_to_scan(chunks);
  ASSERT_FALSE(live.has_value());
  EXPECT_TRUE(live.error().is<E::MissingCoveragePattern>());
  EXPECT_EQ(describe(live.error()), "volume missing coverage pattern (message type 5)");
}

TEST(DecodeVolume, NoVolumeDataBlockMeansNoSite) {
  const auto scan = decode_archive_volume(volume_of({{radial(1), radial(1)}}));
  ASSERT_TRUE(scan.has_value());
  EXPECT_FALSE(scan->site.has_value());
  EXPECT_FALSE(decode_volume_records_to_scan(chunks_of({{radial(1)}}))->site.has_value());
}

// An archived volume with no radial is said to be partial, whatever the
// first-sweep path picks; a live volume's start chunk alone is no loss.
TEST(DecodeVolume, AnArchivedVolumeWithoutRadialsIsPartialAndSaysSo) {
  const w::Bytes metadata = w::record(w::concat({w::padding_slot(), pattern_message()}));
  const struct {
    const char* name;
    w::Bytes file;
    const char* warning;
  } cases[] = {
      {"header only", w::volume_header(), "no radials: the volume has no records"},
      {"metadata record only", w::volume({metadata}), "no radials in the volume's 1 record"},
      {"empty records", w::volume({metadata, w::record(w::padding_slot()), w::record(w::padding_slot())}),
       "no radials in the volume's 3 records"},
  };
  for (const auto& c : cases) {
    const auto scan = decode_archive_volume(c.file);
    ASSERT_TRUE(scan.has_value()) << c.name;
    EXPECT_TRUE(scan->sweeps.empty()) << c.name;
    EXPECT_TRUE(scan->partial) << c.name;
    EXPECT_EQ(scan->warning, c.warning) << c.name;
    bool first_called = false;
    const auto swept = decode_archive_volume_sweep_first(
        c.file, [](const CoveragePattern& p) { return first_cuts_at_tilt(p, 0); },
        [&](const RadarScan&) {
          first_called = true;
          return AfterFirstSweep::Stop;
        });
    ASSERT_TRUE(swept.has_value()) << c.name;
    EXPECT_FALSE(first_called) << c.name << ": no first sweep is handed over";
    EXPECT_TRUE(swept->partial) << c.name;
    EXPECT_EQ(swept->warning, c.warning) << c.name;
  }
  EXPECT_FALSE(decode_archive_volume(volume_of({{radial(1)}}))->partial) << "one radial is a volume";
}

TEST(DecodeVolume, AHeaderOnlyVolumeIsAnEmptyScan) {
  const auto scan = decode_archive_volume(w::volume_header());
  ASSERT_TRUE(scan.has_value());
  EXPECT_TRUE(scan->sweeps.empty());
  EXPECT_FALSE(scan->site.has_value());
}

TEST(DecodeVolumeChunks, StartChunkAloneGivesThePatternAndNoSweeps) {
  const auto scan = decode_volume_records_to_scan(chunks_of({}));
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(scan->coverage_pattern.number, 35);
  EXPECT_TRUE(scan->sweeps.empty());
  EXPECT_FALSE(scan->partial) << "a live volume's first chunk holds no radials yet";
  EXPECT_TRUE(scan->warning.empty());
}

// Chunks are named as the volume's bucket numbers them, the start chunk
// `001` being chunk 1: a whole volume handed over without numbers counts
// from its start chunk, and a live decode, handed the start chunk and only
// the new chunks, names each by its own number. Both name the bucket's
// `010` chunk 10, and `004`-`006` chunks 4-6.
TEST(DecodeVolumeChunks, ADamagedChunkIsNamedAsTheBucketNumbersIt) {
  std::vector<std::vector<w::Radial31>> groups;
  for (int i = 0; i < 11; ++i) groups.push_back({radial(1)});
  auto whole = chunks_of(groups);  // the bucket's 001 to 012
  ASSERT_EQ(whole.size(), 12u);
  const auto damaged = [](const ChunkData& c) {
    w::Bytes b(c.bytes().begin(), c.bytes().end());
    b[b.size() - 20] ^= 0xff;
    return ChunkData::record(std::move(b));
  };
  for (const std::size_t at : {3, 4, 5, 9}) whole[at] = damaged(whole[at]);
  const auto chunk_path = decode_volume_records_to_scan(whole);
  ASSERT_TRUE(chunk_path.has_value()) << debug_string(chunk_path.error());
  EXPECT_TRUE(chunk_path->partial);
  EXPECT_EQ(chunk_path->warning,
            "chunks 4-6, 10 do not decompress (bzip2: corrupt compressed data); their radials are left out");

  // The live decode of the elevation that ends with chunk 10: the start
  // chunk, then 8 to 11 as new, each with its number.
  std::vector<ChunkData> live_list = {whole[0], whole[7], whole[8], whole[9], whole[10]};
  const std::uint64_t numbers[] = {1, 8, 9, 10, 11};
  for (std::size_t i = 0; i < live_list.size(); ++i) live_list[i].number = numbers[i];
  const auto live = decode_volume_records_to_scan(live_list);
  ASSERT_TRUE(live.has_value()) << debug_string(live.error());
  EXPECT_EQ(live->warning,
            "chunk 10 does not decompress (bzip2: corrupt compressed data); its radials are left out");
}

TEST(DecodeVolumeChunks, TakesTheFirstReadableIdentifierAndTheFirstPosition) {
  auto chunks = chunks_of({{radial(1)}}, true, "\xff\xfe\x41\x42");
  chunks.push_back(ChunkData::start(volume_of({{radial_with_site(2)}}, true, "KTLX")));
  chunks.push_back(ChunkData::start(volume_of({}, true, "KOUN")));
  const auto scan = decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
  ASSERT_TRUE(scan->site.has_value());
  EXPECT_EQ(site_identifier(*scan->site), "KTLX");
  EXPECT_EQ(sweep_numbers(*scan), (std::vector<std::uint8_t>{1, 2}));

  // An unreadable identifier with nothing better: four zero bytes.
  auto unreadable = chunks_of({{radial_with_site(1)}}, true, "K\xc0\x80T");
  const auto zero = decode_volume_records_to_scan(unreadable);
  ASSERT_TRUE(zero->site.has_value());
  EXPECT_EQ(zero->site->identifier, (std::array<char, 4>{}));
  // The archive path reads its one header the same way.
  EXPECT_EQ(
      decode_archive_volume(volume_of({{radial_with_site(1)}}, true, "\xe2\x82\xac\x21"))->site->identifier,
      (std::array<char, 4>{'\xe2', '\x82', '\xac', '!'}));
}

TEST(DecodeVolume, VolumeTimeFromTheHeaderElseTheFirstRadial) {
  using std::chrono::milliseconds;
  auto at = [](std::uint16_t date, std::uint32_t ms) {
    return ScanTime(milliseconds(level2_collection_time_ms(date, ms)));
  };
  auto early = radial(1), late = radial(2);
  early.date = 19070;
  early.ms = 1000;
  late.date = 19070;
  late.ms = 500;  // later in the file, earlier in time: the first radial still counts
  // The writer's header says day 19069, 522596 ms past midnight.
  const auto with_header = volume_of({{early}, {late}});
  auto without_header = with_header;
  std::fill_n(without_header.begin() + 12, 4, 0);  // a header written without a date
  struct Case {
    const char* what;
    w::Bytes file;
    std::optional<ScanTime> want;
  };
  const Case cases[] = {
      {"header", with_header, at(19069, 522596)},
      {"no header date", without_header, at(19070, 1000)},
      {"no header date, no radials",
       [&] {
         auto b = volume_of({});
         std::fill_n(b.begin() + 12, 4, 0);
         return b;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_archive_volume(c.file)->volume_time, c.want) << c.what;
    const ChunkData start[] = {ChunkData::start(c.file)};
    EXPECT_EQ(decode_volume_records_to_scan(start)->volume_time, c.want) << c.what;
  }
  // Chunks: the first start chunk with a header date, else the first radial.
  auto chunks = chunks_of({{early}});
  EXPECT_EQ(decode_volume_records_to_scan(chunks)->volume_time, at(19069, 522596));
  std::vector<ChunkData> dateless = {ChunkData::start(without_header)};
  EXPECT_EQ(decode_volume_records_to_scan(dateless)->volume_time, at(19070, 1000));
  dateless.push_back(chunks.front());
  EXPECT_EQ(decode_volume_records_to_scan(dateless)->volume_time, at(19069, 522596));
}

TEST(DecodeVolumeRecord, LegacyRadialsOnlyWhenAsked) {
  const w::Bytes messages = w::concat({w::message1(0x0102, 37144, {0, 75, 83}), w::padding_slot()});
  const auto kept = decode_volume_record(w::record(messages), true);
  ASSERT_TRUE(kept.has_value()) << debug_string(kept.error());
  ASSERT_EQ(kept->radials.size(), 1u);
  const RadarRadial& r = kept->radials[0];
  EXPECT_EQ(r.elevation_number, 2);  // the low byte of 0x0102
  EXPECT_NEAR(r.azimuth_deg, 204.038, 1e-3);
  EXPECT_EQ(r.azimuth_spacing_deg, 1.0f);
  ASSERT_TRUE(r.reflectivity.has_value());
  EXPECT_EQ(r.reflectivity->values, (Bytes{0, 75, 83}));
  EXPECT_EQ(r.reflectivity->gate_interval_m, 1000);
  EXPECT_FALSE(r.velocity.has_value());
  EXPECT_TRUE(decode_volume_record(w::record(messages), false)->radials.empty());

  // In a chunk list they are dropped: the scan has the pattern and no sweeps.
  std::vector<ChunkData> chunks = chunks_of({});
  chunks.push_back(ChunkData::record(w::record(messages)));
  EXPECT_TRUE(decode_volume_records_to_scan(chunks)->sweeps.empty());
}

TEST(DecodeVolumeRecord, AnUncompressedRecordIsReadAfterItsLengthWord) {
  const w::Bytes messages = w::concat({pattern_message(), w::message31(radial(3)), w::message31(radial(3))});
  const auto compressed = decode_volume_record(w::record(messages), true);
  ASSERT_TRUE(compressed.has_value()) << debug_string(compressed.error());
  for (const bool last : {false, true}) {
    const auto plain = decode_volume_record(w::record(messages, /*compress=*/false, last), true);
    ASSERT_TRUE(plain.has_value()) << debug_string(plain.error());
    EXPECT_EQ(plain->radials, compressed->radials) << "last record: " << last;
    EXPECT_EQ(plain->coverage_pattern, compressed->coverage_pattern);
  }
  // Split from a volume file, as the archive path does.
  const auto scan = decode_archive_volume(w::volume({w::record(messages, false)}));
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
  ASSERT_EQ(scan->sweeps.size(), 1u);
  EXPECT_EQ(scan->sweeps[0].radials.size(), 2u);
}

TEST(DecodeVolumeRecord, KeepsTheFirstPatternAndSkipsOtherSlotsWhole) {
  // A status message (type 2) whose size field lies: its slot is 2,432 bytes regardless.
  w::Bytes status = w::frame(2, 9, {}, 2432);
  const w::Bytes messages =
      w::concat({status, pattern_message(), w::message5(12, {}), w::message31(radial(3))});
  // Uncompressed, as the legacy layout's one record is.
  const auto bare = decode_volume_record(messages, true);
  ASSERT_TRUE(bare.has_value()) << debug_string(bare.error());
  EXPECT_EQ(bare->coverage_pattern->number, 35);
  ASSERT_EQ(bare->radials.size(), 1u);
  EXPECT_EQ(bare->radials[0].elevation_number, 3);
}

TEST(DecodeVolumeRecord, FailuresOfTheRecordStep) {
  auto with_moment = [](w::Moment m) {
    auto r = radial(1);
    r.moments = {m};
    return w::message31(r);
  };
  w::Bytes past_end = w::message31(radial(1));
  past_end.resize(past_end.size() - 2);
  w::Bytes tiny = w::frame(31, 4, {});

  struct Case {
    const char* what;
    w::Bytes record;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"compressed inside compressed", w::record(w::record(w::message31(radial(1)))), "CompressedData"},
      {"corrupt bzip2",
       [] {
         auto r = w::record(w::message31(radial(1)));
         for (std::size_t i = 14; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(r[i] * 31 + 7);
         return r;
       }(),
       "Io(\"bzip2: corrupt compressed data\")"},
      {"type 31 past the record", w::record(past_end),
       "Decode(\"message 31 at 0 needs 96 bytes, 94 present\")"},
      {"type 31 smaller than its header", w::record(tiny),
       "Decode(\"message 31 at 0 has size 4 halfwords, less than its header\")"},
      {"moment gates past the message", w::record([&] {
         auto m = with_moment({.gates = 4, .codes = {1, 2, 3, 4}});
         m[12 + 16 + 32 + 4 + 8] = 0x10;  // the moment's gate count high byte: 4100 gates
         return m;
       }()),
       "Decode(\"moment block at 36 announces 4100 gates past its message\")"},
      {"moment word size 12", w::record(with_moment({.word_bits = 12, .codes = {1, 2, 3, 4, 5, 6}})),
       "Decode(\"moment block at 36 has word size 12\")"},
      {"block pointer outside the message", w::record([&] {
         auto m = w::message31(radial(1));
         m[12 + 16 + 32] = 0x7f;  // first pointer's high byte
         return m;
       }()),
       "Decode(\"type 31 block pointer 2130706468 lies outside its message\")"},
      {"type 5 announcing more cuts than its slot", w::record([] {
         auto m = pattern_message();
         m[12 + 16 + 6] = 0x01;  // 258 cuts
         return m;
       }()),
       "Decode(\"type 5 message announces 258 cuts past its slot\")"},
  };
  for (const auto& c : cases) {
    const auto r = decode_volume_record(c.record, true);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(debug_string(r.error()), c.error) << c.what;
  }
}

TEST(DecodeVolume, ErrorsOfTheFileAndChunks) {
  // A record announcing more bytes than the file has.
  w::Bytes cut = volume_of({{radial(1)}});
  cut.resize(24 + 10);
  EXPECT_TRUE(decode_archive_volume(cut).error().is<E::TruncatedRecord>());
  // A zero-length record after a good one.
  const w::Bytes good = w::record(w::message31(radial(1)));
  const auto zero = decode_archive_volume(w::concat({w::volume_header(), good, {0, 0, 0, 0}}));
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(debug_string(zero.error()),
            fmt::format("InvalidRecordSize {{ size: 0, offset: {} }}", good.size()));
  // A start chunk shorter than a volume header cannot be split.
  const ChunkData short_start[] = {ChunkData::start({'A', 'R', '2'})};
  EXPECT_EQ(debug_string(decode_volume_records_to_scan(short_start).error()),
            "TruncatedRecord { expected: 24, actual: 3 }");
  // A start chunk of header alone has no records, so no pattern either.
  const ChunkData header_start[] = {ChunkData::start(w::volume_header())};
  EXPECT_TRUE(decode_volume_records_to_scan(header_start).error().is<E::MissingCoveragePattern>());
  // No chunks at all: nothing carried a pattern.
  EXPECT_TRUE(decode_volume_records_to_scan({}).error().is<E::MissingCoveragePattern>());
  // One record that does not decompress costs only its radials: the scan is partial and names it.
  w::Bytes bad = volume_of({{radial(1)}, {radial(2)}, {radial(3)}});
  bad[bad.size() - 20] ^= 0xff;
  bad[bad.size() - 40] ^= 0xff;
  const auto partial = decode_archive_volume(bad);
  ASSERT_TRUE(partial.has_value()) << debug_string(partial.error());
  EXPECT_TRUE(partial->partial);
  EXPECT_EQ(partial->warning,
            "record 3 does not decompress (bzip2: corrupt compressed data); its radials are left out");
  std::size_t radials = 0;
  for (const auto& sweep : partial->sweeps) radials += sweep.radials.size();
  EXPECT_EQ(radials, 2u);
  // A failing chunk costs its own radials: the chunks that read are decoded,
  // the scan is partial and names the chunk.
  auto chunks = chunks_of({{radial(1)}, {radial(2)}});
  chunks.insert(chunks.begin() + 2, ChunkData::record(w::record(w::record(w::message31(radial(2))))));
  const auto live = decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(live.has_value()) << debug_string(live.error());
  EXPECT_TRUE(live->partial);
  EXPECT_EQ(live->warning, "chunk 3 does not decode (compressed data cannot be decoded); its radials are left out");
  EXPECT_EQ(sweep_numbers(*live), (std::vector<std::uint8_t>{1, 2}));
  // When the start chunk's pattern record is what failed, the error says so.
  auto no_pattern = chunks_of({{radial(1)}});
  w::Bytes start(no_pattern[0].bytes().begin(), no_pattern[0].bytes().end());
  start[start.size() - 20] ^= 0xff;
  no_pattern[0] = ChunkData::start(start);
  const auto lost = decode_volume_records_to_scan(no_pattern);
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(error_source(lost.error()).value_or(""),
            "volume missing coverage pattern (message type 5): chunk 1 does not decompress (bzip2: corrupt "
            "compressed data); its radials are left out");
}

// Without a pattern, or with no record of a wanted cut, nothing is handed
// over first and the whole volume is the answer.
TEST(DecodeArchiveVolume, SweepFirstWithNothingToPickGivesTheWholeVolume) {
  const auto pick_first = [](const CoveragePattern& p) { return first_cuts_at_tilt(p, 0); };
  for (const bool with_pattern : {false, true}) {
    SCOPED_TRACE(with_pattern);
    // The writer's pattern has cuts 1 and 2 at two angles; radials of 3 and 4 only.
    const auto file = volume_of({{radial(3), radial(3)}, {radial(4)}}, with_pattern);
    int calls = 0;
    const auto scan = decode_archive_volume_sweep_first(file, pick_first, [&](const RadarScan&) {
      ++calls;
      return AfterFirstSweep::Stop;
    });
    ASSERT_TRUE(scan);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sweep_numbers(*scan), (std::vector<std::uint8_t>{3, 4}));
  }
}

// Every record failing leaves no scan; the error names the records and why.
TEST(DecodeArchiveVolume, WithNoRecordLeftTheErrorNamesTheRecords) {
  w::Bytes bad = volume_of({{radial(1)}, {radial(2)}, {radial(3)}});
  const auto records = volume_records(bad);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    const auto at = static_cast<std::size_t>((*records)[i].data() - bad.data()) + (*records)[i].size() - 12;
    bad[at] ^= 0xff;
  }
  const auto scan = decode_archive_volume(bad);
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(describe(scan.error()), "data file IO error");
  EXPECT_EQ(error_source(scan.error()).value_or(""),
            "no sweep is left: records 1, 3 do not decompress (bzip2: stream ends before its end marker); their "
            "radials are left out; record 2 does not decompress (bzip2: corrupt compressed data); its radials "
            "are left out");
}

TEST(DecodeConversions, CollectionTimeReducesWholeSecondsModuloADay) {
  EXPECT_EQ(level2_collection_time_ms(1, 0), 0);
  EXPECT_EQ(level2_collection_time_ms(19069, 522596), 1647475722596);
  // 86,400.5 s past midnight wraps to 0.5 s into the same day.
  EXPECT_EQ(level2_collection_time_ms(2, 86'400'500), 86'400'000 + 500);
  EXPECT_EQ(level2_collection_time_ms(0, 1000), -86'400'000 + 1000);
}

TEST(DecodeConversions, LegacyRadialTable) {
  level2::LegacyRadialData m;
  m.date = 9234;
  m.collection_time_ms = 48103000;
  m.azimuth_angle_code = 16384;
  m.elevation_angle_code = 80;
  m.radial_status = 7;
  m.elevation_number = 0x0203;
  m.surveillance_first_gate_m = -1000;
  m.doppler_first_gate_m = -375;
  m.surveillance_gate_interval_m = 1000;
  m.doppler_gate_interval_m = 250;
  m.doppler_velocity_resolution = 4;
  const Bytes ref{2, 3}, dop{4, 5, 6};
  m.reflectivity = ref;
  m.velocity = dop;
  m.spectrum_width = dop;

  RadarRadial r = radial_from_legacy(m);
  EXPECT_EQ(r.collection_time_ms, (9234 - 1) * 86'400'000LL + 48103000);
  EXPECT_FLOAT_EQ(r.azimuth_deg, 90.0f);
  EXPECT_FLOAT_EQ(r.elevation_deg, 80 * 180.0f / 32768);
  EXPECT_EQ(r.radial_status, (RadialStatus{RadialStatusKind::Intermediate, 1}));
  EXPECT_EQ(r.elevation_number, 3);
  // The first-gate ranges keep their sign.
  EXPECT_EQ(*r.reflectivity, (MomentData{2, -1000, 1000, 8, 2.0f, 66.0f, ref, std::nullopt}));
  EXPECT_EQ(*r.velocity, (MomentData{3, -375, 250, 8, 1.0f, 129.0f, dop, std::nullopt}));
  EXPECT_EQ(*r.spectrum_width, (MomentData{3, -375, 250, 8, 2.0f, 129.0f, dop, std::nullopt}));
  EXPECT_FALSE(r.differential_reflectivity || r.differential_phase || r.correlation_coefficient ||
               r.specific_differential_phase);

  m.doppler_velocity_resolution = 2;
  m.radial_status = 4;
  r = radial_from_legacy(m);
  EXPECT_EQ(r.velocity->scale, 2.0f);
  EXPECT_EQ(r.radial_status.kind, RadialStatusKind::VolumeEnd);
}

TEST(DecodeConversions, GenericRadialKeepsCodesAndFillsSlotsByName) {
  level2::GenericRadialData m;
  m.date = 19069;
  m.collection_time_ms = 86'400'000 + 5;
  m.azimuth_resolution_code = 1;
  m.radial_status = 9;
  const Bytes codes{0x01, 0x02};
  m.moments[static_cast<std::size_t>(level2::MomentName::RHO)] = level2::MomentBlock{
      .gate_count = 1, .word_size_bits = 16, .scale = 1.0f, .offset = 8.0f, .gates = codes};
  m.moments[static_cast<std::size_t>(level2::MomentName::CFP)] = level2::MomentBlock{
      .gate_count = 1, .word_size_bits = 8, .scale = 1.0f, .offset = 8.0f, .gates = Bytes{0x09}};
  const RadarRadial r = radial_from_generic(m);
  EXPECT_EQ(r.collection_time_ms, 19068 * 86'400'000LL + 5);
  EXPECT_EQ(r.azimuth_spacing_deg, 0.5f);
  EXPECT_EQ(r.radial_status, (RadialStatus{RadialStatusKind::Other, 9}));
  ASSERT_TRUE(r.correlation_coefficient.has_value());
  EXPECT_EQ(moment_raw_code(*r.correlation_coefficient, 0), 0x0102);
  // Clutter filter power has no slot; the last slot is for specific differential phase only.
  EXPECT_FALSE(r.specific_differential_phase.has_value());
  EXPECT_FALSE(r.reflectivity.has_value());
}

}  // namespace
}  // namespace radar_archive

namespace radar_archive {
namespace {

TEST(DecodeArchiveVolume, DamagedMessageHeaderIsReportedWithItsRecord) {
  const w::Bytes first = w::message31(radial(1, 10.0f));
  w::Bytes second = w::message31(radial(1, 11.0f));
  second[level2::kCtmPaddingBytes + 3] = 0xEE;  // the type byte
  const w::Bytes third = w::message31(radial(1, 12.0f));
  std::vector<w::Bytes> records = {
      w::record(w::concat({w::padding_slot(), pattern_message()})),
      w::record(w::concat({first, second, third})),
  };
  test_support::LogCapture log("warn");
  const auto scan = decode_archive_volume(w::volume(records, "KLOT"));
  ASSERT_TRUE(scan);
  ASSERT_EQ(scan->sweeps.size(), 1u);
  EXPECT_EQ(scan->sweeps[0].radials.size(), 1u);
  // The radials lost behind the header make the scan partial.
  EXPECT_TRUE(scan->partial);
  EXPECT_EQ(scan->warning, fmt::format("record 1: damaged message header at byte {} (type 238); the rest of "
                                       "the record is left out",
                                       first.size()));
  // The chunk path says the same of the chunk.
  std::vector<ChunkData> chunks = {ChunkData::start(w::volume({records[0]}, "KLOT")),
                                   ChunkData::record(records[1])};
  const auto live = decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->partial);
  EXPECT_EQ(live->warning, fmt::format("chunk 2: damaged message header at byte {} (type 238); the rest of "
                                       "the chunk is left out",
                                       first.size()));
  EXPECT_EQ(log.count(fmt::format("record 1: damaged message header at byte {} (type 238)", first.size())),
            1u)
      << fmt::format("{}", fmt::join(log.lines(), "\n"));

  // An undamaged record says nothing.
  const test_support::LogCapture quiet("warn");
  ASSERT_TRUE(decode_archive_volume(volume_of({{radial(1), radial(1)}})));
  EXPECT_TRUE(quiet.lines().empty());
}

}  // namespace
}  // namespace radar_archive
