/*
 * Cuts a volume file into records and inflates them one at a time. Splitting copies nothing: the
 * records are views into the caller's bytes, so those bytes must outlive them. A volume still
 * being uploaded yields the records complete so far, and a separate check then tells from the last
 * record's end whether a cut-off one follows. The decompression forms differ only in who owns the
 * output, and share one size cap and one mapping from outcome to error.
 */
#include "radar-archive/volume/records.hpp"

#include <bzlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/bytes.hpp"
#include "base/decompress.hpp"
#include "base/log.hpp"

namespace radar_archive {

namespace {

constexpr std::string_view kLogTarget = "radar_archive::volume::record";

std::string bzip2_error_text(int code) {
  switch (code) {
    case BZ_DATA_ERROR:
      return "bzip2: corrupt compressed data";
    case BZ_DATA_ERROR_MAGIC:
      return "bzip2: data does not begin with the bzip2 signature";
    case BZ_MEM_ERROR:
      return "bzip2: out of memory";
    case BZ_PARAM_ERROR:
      return "bzip2: bad parameter";
    case BZ_SEQUENCE_ERROR:
      return "bzip2: calls out of order";
    default:
      return "bzip2: error " + std::to_string(code);
  }
}

}  // namespace

// Gzip's two signature bytes are tested first, since wrapped data would otherwise be read as a
// header and length prefixes. A file with nothing past the header gives an empty list, not an
// error.
RadarResult<std::vector<VolumeRecord>> volume_records(ByteView file) {
  if (file.size() >= 2 && file[0] == 0x1f && file[1] == 0x8b) {
    return std::unexpected(RadarDataError::CompressedFile{});
  }
  const ByteView area = file.size() > kVolumeHeaderBytes ? file.subspan(kVolumeHeaderBytes) : ByteView{};
  // Legacy volumes: no length prefixes, the messages follow the header directly.
  if (area.size() >= 4 &&
      std::all_of(area.begin(), area.begin() + 4, [](std::uint8_t b) { return b == 0; })) {
    // The whole area becomes one record. Left to the splitter, the four zero bytes would read as a
    // length of 0 and be refused.
    return std::vector<VolumeRecord>{area};
  }
  return split_ldm_records(area);
}

RadarResult<std::vector<VolumeRecord>> split_ldm_records(ByteView area) {
  std::vector<VolumeRecord> records;
  const std::uint64_t size = area.size();
  std::uint64_t p = 0;
  while (p < size) {
    // The loop condition keeps p below size, so this subtraction cannot wrap. A cut-off prefix is
    // an error only when no complete record came before it.
    if (size - p < 4) {
      if (records.empty()) return std::unexpected(RadarDataError::TruncatedRecord{p + 4, size});
      base::log_debug(kLogTarget, "volume ends mid-length-prefix after {} records; using what's complete",
                      records.size());
      return records;
    }
    // Read as signed, then widened to 64 bits before negation, so even the lowest value,
    // -2147483648, gives a payload of 2147483648 without overflow.
    const auto length = static_cast<std::int32_t>(base::read_be_u32(area, p));
    // Unlike truncation, a zero length fails the whole split even after good records. The reported
    // offset counts from the start of the area, not of the file.
    if (length == 0) return std::unexpected(RadarDataError::InvalidRecordSize{0, p});
    // The sign only marks the last record of a real-time volume.
    const std::uint64_t payload = length < 0
                                      ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{length})
                                      : static_cast<std::uint64_t>(length);
    const std::uint64_t end = p + 4 + payload;
    if (end > size) {
      if (records.empty()) return std::unexpected(RadarDataError::TruncatedRecord{end, size});
      base::log_debug(kLogTarget,
                      "volume still uploading: {} complete records, last one truncated ({} of {} bytes)",
                      records.size(), size - p, payload + 4);
      return records;
    }
    // The view keeps its 4-byte prefix; the compression test and the decompressors count on that
    // offset.
    records.push_back(area.subspan(p, end - p));
    p = end;
  }
  return records;
}

std::optional<RadarDataError::TruncatedRecord> truncated_tail(ByteView file,
                                                              std::span<const VolumeRecord> records) {
  if (records.empty()) return std::nullopt;
  // Pointer subtraction finds where the last record ends, so the records must be views into this
  // same file. If it ends at 900 of 1000 bytes and the next prefix says 200, the result is 1104
  // bytes needed, 1000 present.
  const std::uint64_t p =
      static_cast<std::uint64_t>(records.back().data() + records.back().size() - file.data());
  if (p >= file.size()) return std::nullopt;
  const std::uint64_t size = file.size();
  if (size - p < 4) return RadarDataError::TruncatedRecord{p + 4, size};
  const auto length = static_cast<std::int32_t>(base::read_be_u32(file, p));
  const std::uint64_t payload = length < 0
                                    ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{length})
                                    : static_cast<std::uint64_t>(length);
  return RadarDataError::TruncatedRecord{p + 4 + payload, size};
}

bool is_compressed_record(ByteView record) {
  // The bzip2 signature follows the length prefix, hence bytes 4 and 5 and the minimum of six.
  return record.size() >= 6 && record[4] == 'B' && record[5] == 'Z';
}

namespace {

// What one record's decompression came to, as the record step reports it.
RadarResult<std::size_t> record_outcome(const base::Decompressed& r) {
  switch (r.status) {
    case base::DecompressStatus::complete:
      return r.produced;
    case base::DecompressStatus::over_cap:
      return std::unexpected(RadarDataError::Io{"decompressed record exceeds " +
                                                std::to_string(kMaxDecompressedRecordBytes) + " bytes"});
    case base::DecompressStatus::truncated:
      return std::unexpected(RadarDataError::Io{"bzip2: stream ends before its end marker"});
    case base::DecompressStatus::corrupt:
    case base::DecompressStatus::failed:
      break;
  }
  return std::unexpected(RadarDataError::Io{bzip2_error_text(r.code)});
}

// Room for a record's first pass: real records inflate about tenfold.
std::size_t first_room(ByteView input) {
  // An input of 5,000 bytes gets the 65,536 floor; one of 100,000 gets 1,000,000.
  return std::max<std::size_t>(std::size_t{64} << 10, input.size() * 10);
}

}  // namespace

RadarResult<std::size_t> decompress_record_into(ByteView record, Bytes& out) {
  if (!is_compressed_record(record)) return std::unexpected(RadarDataError::UncompressedData{});
  const ByteView input = record.subspan(4);
  return record_outcome(base::decompress_into(base::Compression::bzip2, input, out,
                                              kMaxDecompressedRecordBytes, first_room(input)));
}

RadarResult<ByteView> decompress_record_into(ByteView record, base::DecompressWorkspace& work) {
  if (!is_compressed_record(record)) return std::unexpected(RadarDataError::UncompressedData{});
  const ByteView input = record.subspan(4);
  const auto r = base::decompress_into(base::Compression::bzip2, input, work, kMaxDecompressedRecordBytes,
                                       first_room(input));
  auto produced = record_outcome(r.result);
  if (!produced) return std::unexpected(std::move(produced.error()));
  // A view, not a copy: use it only while the bytes behind it remain.
  return r.output;
}

RadarResult<Bytes> decompress_record(ByteView record) {
  Bytes out;
  auto produced = decompress_record_into(record, out);
  if (!produced) return std::unexpected(std::move(produced.error()));
  // The buffer may be larger than the output, so it is trimmed to the count produced.
  out.resize(*produced);
  return out;
}

}  // namespace radar_archive
