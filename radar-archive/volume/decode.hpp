#pragma once
// Level II bytes to a RadarScan. Two entry points share one record step:
// decode_archive_volume (one archived volume file, its records decoded in
// parallel and combined in file order) and decode_volume_records_to_scan (the
// real-time chunks of one volume gathered so far, in order). Both are plain
// blocking functions that keep no state; call them off the frame.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/bulk_memory.hpp"
#include "radar-archive/error.hpp"
#include "radar-archive/level2/messages.hpp"
#include "radar-archive/scan.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_archive {

using SharedBytes = std::shared_ptr<const Bytes>;

// The payload of one real-time chunk. Bytes are shared so the live stream can
// hand the volume's start chunk to every decode without copying it.
struct ChunkData {
  struct Start {
    SharedBytes bytes;  // a whole volume file: 24-byte header and records
  };
  struct Record {
    SharedBytes bytes;  // one bare record: length prefix and payload
  };
  std::variant<Start, Record> value;
  // Its number in its volume as the bucket names it (the start chunk is 1,
  // `...-001-S`), from its name; 0 when not known, and the chunk is then
  // counted by its place in the decode's list, the first being 1.
  std::uint64_t number = 0;

  static ChunkData start(Bytes bytes) { return {Start{std::make_shared<const Bytes>(std::move(bytes))}}; }
  static ChunkData record(Bytes bytes) { return {Record{std::make_shared<const Bytes>(std::move(bytes))}}; }
  ByteView bytes() const;
  bool is_start() const { return std::holds_alternative<Start>(value); }
};

// Where the radar stands, from a type-31 volume data block.
struct SitePosition {
  float latitude_deg = 0.0f;
  float longitude_deg = 0.0f;
  std::int16_t height_m = 0;
  std::uint16_t feedhorn_height_m = 0;

  bool operator==(const SitePosition&) const = default;
};

// What one record gives: its radials in message order, its first coverage
// pattern and its first site position.
struct RecordDecode {
  std::vector<RadarRadial> radials;
  std::optional<CoveragePattern> coverage_pattern;
  std::optional<SitePosition> site_position;
  // Byte offset, in the decompressed record, of a message header whose type
  // no message has; the messages from there on were not read.
  std::optional<std::size_t> damaged_header_at;
  std::uint8_t damaged_type = 0;
  // The pattern number of the first radial's volume data block.
  std::optional<std::uint16_t> radial_pattern_number;
};

// One record, decompressed when compressed. Legacy type-1 radials are kept
// only when asked (the archive path); real-time chunks never carry them. The
// radials' gate words go to one block of `arena`; the form without one gives
// the record a block of its own.
RadarResult<RecordDecode> decode_volume_record(VolumeRecord record, bool keep_legacy, base::BulkArena& arena);
RadarResult<RecordDecode> decode_volume_record(VolumeRecord record, bool keep_legacy);

// Bytes 20 to 23 of a volume file (the site's ICAO, four spaces or zeros in
// some old headers) when the file has them and they are valid UTF-8.
std::optional<std::array<char, 4>> volume_header_identifier(ByteView file);

// One archived volume file of at least 24 bytes, not gzip-wrapped. A volume
// without a coverage-pattern message decodes with the radials' pattern
// number, or the empty pattern. A record that fails is left out: the scan is
// `partial` and its warning names the record and why; with no sweep left
// the error (Io) names the records.
RadarResult<RadarScan> decode_archive_volume(ByteView file);

// The first sweep before the volume. `wanted` picks elevation numbers from
// the coverage pattern (of the volume's first record); their records are
// decoded first and, once they are whole, `first` is given a scan of the
// pattern, the site and those sweeps alone, on a decoding thread while the
// other records decode on (a slow `first` holds up only its own thread). It
// returns Continue (the call then gives the whole volume, as decode_archive_volume does) or Stop (the call gives
// that first scan and decodes nothing more). Without a pattern, or when no
// record holds a wanted cut, `first` is not called and the whole volume is
// the answer.
enum class AfterFirstSweep { Continue, Stop };
using WantedElevations = std::function<std::vector<std::uint8_t>(const CoveragePattern&)>;
using FirstSweepHandler = std::function<AfterFirstSweep(const RadarScan&)>;
RadarResult<RadarScan> decode_archive_volume_sweep_first(ByteView file, const WantedElevations& wanted,
                                                         const FirstSweepHandler& first);

// The elevation numbers of the first run of cuts at the pattern's tilt
// `tilt_index` (its distinct cut angles, lowest first), as scan_tilt_angles
// counts tilts: a split cut's two numbers, not the repeats later in the volume.
std::vector<std::uint8_t> first_cuts_at_tilt(const CoveragePattern& pattern, std::size_t tilt_index);

// The chunks of one volume in order: a Start chunk is a whole volume file,
// a Record chunk one record. Fails with MissingCoveragePattern when no chunk
// carried a coverage-pattern message.
RadarResult<RadarScan> decode_volume_records_to_scan(std::span<const ChunkData> chunks);

// The message conversions the record step applies, for one radial alone (its
// gate words in vectors of their own).
RadarRadial radial_from_generic(const level2::GenericRadialData& message);
RadarRadial radial_from_legacy(const level2::LegacyRadialData& message);
CoveragePattern coverage_pattern_from_message(const level2::CoveragePatternData& message);

// Milliseconds since 1970-01-01 from a Level II date (1 = 1970-01-01) and
// milliseconds past midnight, whole seconds reduced modulo one day.
std::int64_t level2_collection_time_ms(std::uint16_t date, std::uint32_t milliseconds);

}  // namespace radar_archive
