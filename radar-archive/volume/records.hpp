#pragma once
// Archive II volume files: a 24-byte volume header, then length-prefixed
// records, most of them one bzip2 stream each. Splitting borrows ranges of the
// caller's buffer; only decompression makes new buffers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/decompress.hpp"
#include "radar-archive/error.hpp"

namespace radar_archive {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// One record of a volume, its 4-byte length prefix included (a compressed
// record has "BZ" at offset 4). Borrowed from the volume's bytes.
using VolumeRecord = ByteView;

inline constexpr std::size_t kVolumeHeaderBytes = 24;

// What one decompressed record may grow to. A record carries at most a few
// hundred messages (real volumes: 1.4 MB at most); 16 MiB leaves room for any
// legal record while keeping a hostile stream from exhausting memory.
inline constexpr std::size_t kMaxDecompressedRecordBytes = 16u << 20;

// The records of a volume file in file order. Precondition: at least 24 bytes.
// A gzip-wrapped file fails with CompressedFile; a volume whose last record is
// still being written gives its complete records.
RadarResult<std::vector<VolumeRecord>> volume_records(ByteView file);

// The records of the record area (the file from offset 24).
RadarResult<std::vector<VolumeRecord>> split_ldm_records(ByteView area);

// When the file ends inside a record (or its length prefix) after `records`,
// the bytes that record needs (counted from the start of the file) against
// those present.
std::optional<RadarDataError::TruncatedRecord> truncated_tail(ByteView file,
                                                              std::span<const VolumeRecord> records);

// At least 6 bytes with "BZ" at offset 4.
bool is_compressed_record(ByteView record);

// The bzip2 stream from offset 4, decompressed; bytes after the stream's end
// are ignored. Fails with UncompressedData for a record that is not compressed
// and with Io for corrupt data or output past kMaxDecompressedRecordBytes.
RadarResult<Bytes> decompress_record(ByteView record);

// The same into a caller's buffer, reused across records: `out` only grows
// (its size is working room, not the result) and the first returned count of
// bytes are the payload. Saves zero-filling and re-faulting a fresh buffer
// for every record of a volume.
RadarResult<std::size_t> decompress_record_into(ByteView record, Bytes& out);

// The same into a workspace that one thread reuses across the records it
// decodes; the payload stays valid until the next record decoded there.
RadarResult<ByteView> decompress_record_into(ByteView record, base::DecompressWorkspace& work);

}  // namespace radar_archive
