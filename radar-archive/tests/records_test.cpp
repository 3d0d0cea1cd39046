/*
 * Builds small radar volumes in memory and checks two stages on them: splitting the bytes after
 * the 24-byte header into length-prefixed records, and inflating a bzip2 record. Each volume is a
 * filler header joined to hand-made prefixes and payloads, so announced and actual lengths can
 * disagree on purpose. Splitter failures are compared by their exact debug text, while the
 * decompression tests compare bytes and error kinds. The log-capturing helper changes process-wide
 * log settings, so it has to be alive before the call whose records it collects.
 */
#include "radar-archive/volume/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "level2_writer.hpp"

namespace radar_archive {
namespace {

namespace w = level2_writer;
using E = RadarDataError;

// The filler header puts the record area at file offset 24, and its 'A' bytes cannot be taken for
// the gzip magic.
Bytes header_plus(const Bytes& area) {
  Bytes file(24, 'A');
  file.insert(file.end(), area.begin(), area.end());
  return file;
}

// The length is written as given and never checked against payload_bytes: prefix(1000, 6) is 10
// bytes that announce a record of 1004.
Bytes prefix(std::int32_t length, std::size_t payload_bytes, std::uint8_t fill = 7) {
  w::Out o;
  // The call's object is evaluated before its arguments, so o.b.end() is taken after the four
  // length bytes are appended; an iterator taken earlier could be left dangling by that growth.
  o.u32(static_cast<std::uint32_t>(length)).b.insert(o.b.end(), payload_bytes, fill);
  return o.b;
}

// Captures debug records of the record splitter while alive.
struct RecordLogCapture {
  std::vector<std::string> lines;
  RecordLogCapture() {
    base::set_log_filter(
        base::parse_log_filter("radar_archive::volume::record=debug", [](std::string_view) {}));
    // The sink holds this object's address, so the capture must stay where it was built until its
    // destructor runs.
    base::set_log_output([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~RecordLogCapture() {
    // Detach the sink here, while lines still exists: members are destroyed only after the
    // destructor body.
    base::set_log_output({});
    base::set_log_filter(base::parse_log_filter("info", [](std::string_view) {}));
  }
};

TEST(VolumeRecords, SplitsLengthPrefixedRecordsWithoutCopying) {
  // A negative length counts by its magnitude: -50 announces 50 payload bytes, a record of 54 with
  // its prefix.
  const Bytes file = header_plus(w::concat({prefix(100, 100), prefix(-50, 50)}));
  const auto records = volume_records(file);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].size(), 104u);
  EXPECT_EQ((*records)[1].size(), 54u);
  // Equal addresses show that records are views that include their prefix, so the file must
  // outlive them.
  EXPECT_EQ((*records)[0].data(), file.data() + 24);
  EXPECT_EQ((*records)[1].data(), file.data() + 24 + 104);
}

TEST(VolumeRecords, HeaderOnlyAndLegacyLayouts) {
  EXPECT_TRUE(volume_records(Bytes(24, 'A'))->empty());
  // Zero bytes at 24..27: the whole area is one uncompressed record.
  const auto legacy = volume_records(header_plus(Bytes(4, 0)));
  ASSERT_EQ(legacy->size(), 1u);
  EXPECT_EQ(legacy->front().size(), 4u);
  // The zero word stays in the record, 4 + 5000 bytes, and the nonzero bytes behind it are not
  // split further.
  const auto longer = volume_records(header_plus(w::concat({Bytes(4, 0), Bytes(5000, 9)})));
  ASSERT_EQ(longer->size(), 1u);
  EXPECT_EQ(longer->front().size(), 5004u);
}

// Only the two magic bytes change; the rest stays a well-formed volume, so the magic alone must
// cause the rejection.
Bytes gzipped(Bytes file) {
  file[0] = 0x1f;
  file[1] = 0x8b;
  return file;
}

TEST(VolumeRecords, FailuresOfTheSplitter) {
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  };
  // Expected sizes are 4 plus the length's magnitude. INT32_MIN gives 2147483648 + 4 = 2147483652,
  // which needs arithmetic wider than 32 bits signed. Offsets count from the start of the record
  // area, so the zero prefix after a 104-byte record is at 104, not 128.
  const std::vector<Case> cases = {
      {"gzip, shorter than a header", {0x1f, 0x8b, 8, 0}, "CompressedFile"},
      {"gzip before anything else", gzipped(header_plus(prefix(10, 10))), "CompressedFile"},
      {"2 bytes of prefix", header_plus({0, 0}), "TruncatedRecord { expected: 4, actual: 2 }"},
      {"first record past the end", header_plus(prefix(1000, 6)),
       "TruncatedRecord { expected: 1004, actual: 10 }"},
      {"most negative length", header_plus(prefix(INT32_MIN, 6)),
       "TruncatedRecord { expected: 2147483652, actual: 10 }"},
      {"zero prefix at 104", header_plus(w::concat({prefix(100, 100), prefix(0, 0), prefix(4, 4)})),
       "InvalidRecordSize { size: 0, offset: 104 }"},
  };
  for (const auto& c : cases) {
    const auto r = volume_records(c.file);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(debug_string(r.error()), c.error) << c.what;
  }
  // A zero prefix first is the legacy layout to volume_records, but the splitter rejects it.
  const Bytes area = w::concat({prefix(0, 0), prefix(4, 4)});
  EXPECT_EQ(debug_string(split_ldm_records(area).error()), "InvalidRecordSize { size: 0, offset: 0 }");
}

// Truncation is an error only when no whole record comes before it; after at least one, the tail
// is dropped and logged.
TEST(VolumeRecords, AVolumeStillUploadingGivesItsCompleteRecords) {
  RecordLogCapture log;
  const auto r = volume_records(header_plus(w::concat({prefix(100, 100), prefix(1000, 6)})));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), 1u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(
      log.lines[0].find("volume still uploading: 1 complete records, last one truncated (10 of 1004 bytes)"),
      std::string::npos)
      << log.lines[0];

  // Cleared so that the count below covers the second call alone.
  log.lines.clear();
  const auto mid = volume_records(header_plus(w::concat({prefix(10, 10), prefix(20, 20), {0, 0, 1}})));
  ASSERT_TRUE(mid.has_value());
  EXPECT_EQ(mid->size(), 2u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("volume ends mid-length-prefix after 2 records; using what's complete"),
            std::string::npos)
      << log.lines[0];
}

TEST(RecordDecompression, RoundTripsAndIgnoresBytesAfterTheStream) {
  Bytes messages(300000);
  // The pattern repeats every 251 bytes, so most shifted or misplaced output would differ from the
  // input.
  for (std::size_t i = 0; i < messages.size(); ++i) messages[i] = static_cast<std::uint8_t>(i * 7 % 251);
  Bytes rec = w::record(messages);
  ASSERT_TRUE(is_compressed_record(rec));
  rec.insert(rec.end(), {1, 2, 3, 4, 5});
  const auto out = decompress_record(rec);
  ASSERT_TRUE(out.has_value()) << debug_string(out.error());
  EXPECT_EQ(*out, messages);
}

TEST(RecordDecompression, AReusedBufferGivesEachRecordItsOwnBytes) {
  const Bytes big(700000, 'b');
  const Bytes small = {'s', 'm', 'a', 'l', 'l'};
  Bytes buffer;
  // Comparing the result with a plain size also requires success, since an expected holding an
  // error equals no value.
  ASSERT_EQ(decompress_record_into(w::record(big), buffer), big.size());
  const std::size_t room = buffer.size();
  // The returned count, not buffer.size(), tells where this record ends.
  const auto n = decompress_record_into(w::record(small), buffer);
  ASSERT_EQ(n, small.size());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5), small);
  EXPECT_EQ(buffer.size(), room);  // the room stays for the next record
}

TEST(RecordDecompression, AWorkspaceGivesEachRecordItsOwnBytes) {
  Bytes big(1'500'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 % 241);
  const Bytes small = {'s', 'm', 'a', 'l', 'l'};
  Bytes corrupt = w::record(Bytes(5000, 'x'));
  // Flipping starts at byte 20, past the length prefix and the "BZ" mark, so the record is still
  // recognised as compressed and fails while inflating.
  for (std::size_t i = 20; i < corrupt.size(); ++i) corrupt[i] ^= 0x5a;
  base::DecompressWorkspace work;
  const auto first = decompress_record_into(w::record(big), work);
  ASSERT_TRUE(first.has_value()) << debug_string(first.error());
  // Each result is compared before the workspace is used again, since a later call may overwrite
  // the room it lies in.
  EXPECT_TRUE(std::ranges::equal(*first, big));
  const auto second = decompress_record_into(w::record(small), work);
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(std::ranges::equal(*second, small));
  EXPECT_TRUE(decompress_record_into(corrupt, work).error().is<E::Io>());
  EXPECT_TRUE(decompress_record_into(prefix(10, 10), work).error().is<E::UncompressedData>());
  // Neither failure above may leave state behind that spoils the next good record.
  const auto after = decompress_record_into(w::record(small), work);
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(std::ranges::equal(*after, small));
}

TEST(RecordDecompression, RejectsWhatIsNotASoundBzip2Stream) {
  // Five bytes are never a compressed record, even with "BZ" where it would be.
  EXPECT_FALSE(is_compressed_record(Bytes{0, 0, 0, 1, 'B'}));
  EXPECT_TRUE(decompress_record(Bytes{0, 0, 0, 1, 'B'}).error().is<E::UncompressedData>());
  EXPECT_TRUE(decompress_record(prefix(10, 10)).error().is<E::UncompressedData>());

  Bytes corrupt = w::record(Bytes(5000, 'x'));
  for (std::size_t i = 20; i < corrupt.size(); ++i) corrupt[i] ^= 0x5a;
  const auto c = decompress_record(corrupt);
  ASSERT_FALSE(c.has_value());
  EXPECT_TRUE(c.error().is<E::Io>()) << debug_string(c.error());
  EXPECT_EQ(describe(c.error()), "data file IO error");

  Bytes cut = w::record(Bytes(50000, 'y'));
  // Half a stream must give an error, not a shorter result.
  cut.resize(cut.size() / 2);
  const auto t = decompress_record(cut);
  ASSERT_FALSE(t.has_value());
  EXPECT_TRUE(t.error().is<E::Io>()) << debug_string(t.error());
}

TEST(RecordDecompression, StopsAtTheRecordSizeCap) {
  // A few hundred bytes that would inflate past what any record holds.
  const Bytes bomb = w::record(Bytes(kMaxDecompressedRecordBytes + 1, 0));
  // Confirms the premise: the input is tiny, so only the inflated size can trip the cap.
  ASSERT_LT(bomb.size(), 1000u);
  const auto r = decompress_record(bomb);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(debug_string(r.error()), "Io(\"decompressed record exceeds 16777216 bytes\")");
  // Exactly the cap is still a record.
  const auto full = decompress_record(w::record(Bytes(kMaxDecompressedRecordBytes, 0)));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), kMaxDecompressedRecordBytes);
}

}  // namespace
}  // namespace radar_archive
