#include "radar-archive/volume/decode.hpp"

#include "base/utf8.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include <fmt/core.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <variant>

#include "base/bulk_memory.hpp"
#include "base/bytes.hpp"
#include "base/log.hpp"

namespace radar_archive {

namespace {

constexpr std::uint8_t kLegacyRadialType = 1;
constexpr std::uint8_t kCoveragePatternType = 5;
constexpr std::uint8_t kDecodeGenericRadialType = 31;
constexpr std::size_t kKeptScratchBytes = std::size_t{4} << 20;

// Appends radials one by one, opening a sweep whenever the elevation number
// changes: a number that reappears later opens a sweep of its own.
class SweepBuilder {
 public:
  void add(RadarRadial&& r) {
    if (sweeps_.empty() || sweeps_.back().elevation_number != r.elevation_number) {
      sweeps_.push_back(RadarSweep{r.elevation_number, {}});
      if (next_size_ < run_sizes_.size()) sweeps_.back().radials.reserve(run_sizes_[next_size_++]);
    }
    sweeps_.back().radials.push_back(std::move(r));
  }
  // The lengths of the runs of radials to come, when known beforehand, so
  // that each sweep is allocated once at its size.
  void expect_runs(std::vector<std::size_t> sizes) { run_sizes_ = std::move(sizes); }
  std::vector<RadarSweep> take() { return std::move(sweeps_); }

 private:
  std::vector<RadarSweep> sweeps_;
  std::vector<std::size_t> run_sizes_;
  std::size_t next_size_ = 0;
};

// The lengths of the runs of one elevation number over the records in order.
std::vector<std::size_t> elevation_runs(std::span<const std::optional<RecordDecode>> records) {
  std::vector<std::size_t> runs;
  std::optional<std::uint8_t> current;
  for (const auto& r : records) {
    if (!r) continue;  // a record left out
    for (const auto& radial : r->radials) {
      if (current != radial.elevation_number) {
        runs.push_back(0);
        current = radial.elevation_number;
      }
      ++runs.back();
    }
  }
  return runs;
}

// What the records of one volume add up to, taken in record order: the first
// pattern and position found, and every radial.
struct ScanParts {
  std::optional<CoveragePattern> pattern;
  std::optional<SitePosition> position;
  std::optional<std::int64_t> first_radial_ms;
  SweepBuilder sweeps;

  void absorb(RecordDecode&& r) {
    if (!pattern && r.coverage_pattern) pattern = std::move(r.coverage_pattern);
    if (!position && r.site_position) position = r.site_position;
    if (!first_radial_ms && !r.radials.empty()) first_radial_ms = r.radials.front().collection_time_ms;
    for (auto& radial : r.radials) sweeps.add(std::move(radial));
    r.radials.clear();
  }
};

// The volume header's date (offset 12, 1 = 1970-01-01) and milliseconds past
// midnight (offset 16); nothing when the date is 0, as in headers written
// without one.
std::optional<std::int64_t> header_time_ms(ByteView file) {
  if (file.size() < kVolumeHeaderBytes) return std::nullopt;
  const std::uint32_t date = base::read_be_u32(file, 12);
  if (date == 0) return std::nullopt;
  const std::int64_t in_day = base::read_be_u32(file, 16) % 86'400'000;
  return (std::int64_t{date} - 1) * 86'400'000 + in_day;
}

// Where a radial's gate words go: pieces of the record's bulk block, or
// vectors of their own when the radial is converted alone.
GateWords copy_gates(ByteView gates, base::BulkArena::Block* block) {
  if (gates.empty()) return {};
  if (!block) return GateWords(std::vector<std::uint8_t>(gates.begin(), gates.end()));
  const std::span<std::uint8_t> piece = block->take(gates.size());
  std::memcpy(piece.data(), gates.data(), gates.size());
  return GateWords(block->owner(), piece);
}

MomentData moment_from_block(const level2::MomentBlock& b, base::BulkArena::Block* block) {
  MomentData m;
  m.gate_count = b.gate_count;
  m.first_gate_range_m = b.first_gate_range_m;
  m.gate_interval_m = b.gate_interval_m;
  m.word_size_bits = b.word_size_bits;
  m.scale = b.scale;
  m.offset = b.offset;
  m.values = copy_gates(b.gates, block);
  return m;
}

MomentData legacy_moment(ByteView gates, std::int16_t first_gate_m, std::uint16_t interval_m, float scale,
                         float offset, base::BulkArena::Block* block) {
  MomentData m;
  m.gate_count = static_cast<std::uint16_t>(gates.size());
  m.first_gate_range_m = first_gate_m;
  m.gate_interval_m = interval_m;
  m.word_size_bits = 8;
  m.scale = scale;
  m.offset = offset;
  m.values = copy_gates(gates, block);
  return m;
}

// The clutter filter power block has no slot: the last slot holds specific
// differential phase, which other formats send, and one slot never holds two
// quantities.
bool has_slot(std::size_t block_index) {
  return static_cast<level2::MomentName>(block_index) != level2::MomentName::CFP;
}

RadarRadial generic_radial(const level2::GenericRadialData& m, base::BulkArena::Block* block) {
  RadarRadial r;
  r.collection_time_ms = level2_collection_time_ms(m.date, m.collection_time_ms);
  r.azimuth_number = m.azimuth_number;
  r.azimuth_deg = m.azimuth_deg;
  r.azimuth_spacing_deg = static_cast<float>(m.azimuth_resolution_code) * 0.5f;
  r.radial_status = radial_status_from_code(m.radial_status);
  r.elevation_number = m.elevation_number;
  r.elevation_deg = m.elevation_deg;
  // The first six blocks fill the slots of the same order.
  for (std::size_t i = 0; i < m.moments.size(); ++i) {
    if (has_slot(i) && m.moments[i])
      moment_slot(r, static_cast<MomentSlot>(i)) = moment_from_block(*m.moments[i], block);
  }
  return r;
}

RadarRadial legacy_radial(const level2::LegacyRadialData& m, base::BulkArena::Block* block) {
  RadarRadial r;
  r.collection_time_ms = level2_collection_time_ms(m.date, m.collection_time_ms);
  r.azimuth_number = m.azimuth_number;
  r.azimuth_deg = static_cast<float>(m.azimuth_angle_code * 180.0 / 32768.0);
  r.azimuth_spacing_deg = 1.0f;
  r.radial_status = m.radial_status < 5 ? radial_status_from_code(static_cast<std::uint8_t>(m.radial_status))
                                        : radial_status_from_code(1);
  r.elevation_number = static_cast<std::uint8_t>(m.elevation_number & 0xff);
  r.elevation_deg = static_cast<float>(m.elevation_angle_code * 180.0 / 32768.0);
  if (m.reflectivity) {
    r.reflectivity = legacy_moment(*m.reflectivity, m.surveillance_first_gate_m,
                                   m.surveillance_gate_interval_m, 2.0f, 66.0f, block);
  }
  if (m.velocity) {
    const float scale = m.doppler_velocity_resolution == 4 ? 1.0f : 2.0f;
    r.velocity =
        legacy_moment(*m.velocity, m.doppler_first_gate_m, m.doppler_gate_interval_m, scale, 129.0f, block);
  }
  if (m.spectrum_width) {
    r.spectrum_width = legacy_moment(*m.spectrum_width, m.doppler_first_gate_m, m.doppler_gate_interval_m,
                                     2.0f, 129.0f, block);
  }
  return r;
}

// The bulk room the gate words of one radial message take.
std::size_t gate_room(const level2::GenericRadialData& m) {
  std::size_t room = 0;
  for (std::size_t i = 0; i < m.moments.size(); ++i) {
    if (has_slot(i) && m.moments[i] && !m.moments[i]->gates.empty())
      room += base::BulkArena::room_for(m.moments[i]->gates.size());
  }
  return room;
}
std::size_t gate_room(const level2::LegacyRadialData& m) {
  std::size_t room = 0;
  for (const auto& gates : {m.reflectivity, m.velocity, m.spectrum_width}) {
    if (gates && !gates->empty()) room += base::BulkArena::room_for(gates->size());
  }
  return room;
}

RadarScan assemble_scan(ScanParts&& parts, CoveragePattern pattern,
                        std::optional<std::array<char, 4>> identifier,
                        std::optional<std::int64_t> header_ms) {
  RadarScan scan;
  scan.coverage_pattern = std::move(pattern);
  if (const auto ms = header_ms ? header_ms : parts.first_radial_ms)
    scan.volume_time = ScanTime(std::chrono::milliseconds(*ms));
  scan.sweeps = parts.sweeps.take();
  if (parts.position) {
    RadarSite site;
    site.identifier = identifier.value_or(std::array<char, 4>{});
    site.latitude_deg = parts.position->latitude_deg;
    site.longitude_deg = parts.position->longitude_deg;
    site.height_m = parts.position->height_m;
    site.feedhorn_height_m = parts.position->feedhorn_height_m;
    scan.site = site;
  }
  return scan;
}

// The highest message type of the format; a header naming a higher one is damaged.
constexpr std::uint8_t kHighestMessageType = 33;
constexpr std::size_t kMessageFrameBytes = level2::kCtmPaddingBytes + level2::kMessageHeaderBytes;

// An uncompressed record split from a volume still starts with its length
// word, which names exactly the bytes after it; the legacy layout's one
// record starts with the zero padding of its first message instead.
bool has_length_prefix(ByteView record) {
  if (record.size() < 4) return false;
  const auto length = static_cast<std::int32_t>(base::read_be_u32(record, 0));
  if (length == 0) return false;
  const std::uint64_t payload = length < 0
                                    ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{length})
                                    : static_cast<std::uint64_t>(length);
  return payload == record.size() - 4;
}

void warn_damaged_header(const RecordDecode& r, std::size_t record_index) {
  if (!r.damaged_header_at) return;
  base::log_warn("radar_archive::volume",
                 "record {}: damaged message header at byte {} (type {}); the rest of the record is skipped",
                 record_index, *r.damaged_header_at, r.damaged_type);
}

}  // namespace

std::optional<std::array<char, 4>> volume_header_identifier(ByteView file) {
  if (file.size() < kVolumeHeaderBytes) return std::nullopt;
  const ByteView id = file.subspan(20, 4);
  if (!base::is_valid_utf8(id)) return std::nullopt;
  std::array<char, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(id[i]);
  return out;
}

ByteView ChunkData::bytes() const {
  const SharedBytes& b = std::visit([](const auto& v) -> const SharedBytes& { return v.bytes; }, value);
  return b ? ByteView(*b) : ByteView{};
}

std::int64_t level2_collection_time_ms(std::uint16_t date, std::uint32_t milliseconds) {
  const std::int64_t seconds = (milliseconds / 1000) % 86'400;
  const std::int64_t in_day = seconds * 1000 + milliseconds % 1000;
  return (std::int64_t{date} - 1) * 86'400'000 + in_day;
}

RadarRadial radial_from_generic(const level2::GenericRadialData& m) {
  return generic_radial(m, nullptr);
}

RadarRadial radial_from_legacy(const level2::LegacyRadialData& m) {
  return legacy_radial(m, nullptr);
}

CoveragePattern coverage_pattern_from_message(const level2::CoveragePatternData& m) {
  CoveragePattern p;
  p.number = m.pattern_number;
  p.kind = coverage_pattern_kind(m.pattern_number);
  p.version = m.version;
  p.velocity_resolution_mps = velocity_resolution_mps(m.doppler_velocity_resolution);
  p.pulse_width = pulse_width_from_code(m.pulse_width);
  apply_pattern_flags(p, m.sequencing, m.supplemental_data);
  p.elevation_cuts.reserve(m.cuts.size());
  for (const auto& c : m.cuts) {
    ElevationCut cut;
    cut.elevation_deg = cut_elevation_deg(c.elevation_angle_code);
    cut.azimuth_rate_dps = cut_azimuth_rate_dps(c.azimuth_rate_code);
    cut.channel_configuration = channel_configuration_from_code(c.channel_configuration);
    cut.waveform = waveform_from_code(c.waveform_type);
    cut.surveillance_prf_number = c.surveillance_prf_number;
    cut.surveillance_prf_pulse_count = c.surveillance_prf_pulse_count;
    for (std::size_t i = 0; i < c.snr_thresholds.size(); ++i) {
      cut.snr_thresholds_db[i] = static_cast<float>(c.snr_thresholds[i]) * 0.125f;
    }
    apply_cut_flags(cut, c.super_resolution_control, c.supplemental_data);
    p.elevation_cuts.push_back(cut);
  }
  return p;
}

RadarResult<RecordDecode> decode_volume_record(VolumeRecord record, bool keep_legacy,
                                               base::BulkArena& arena) {
  // Moments are copied out of the decompressed bytes, so one workspace per
  // thread serves every record that thread decodes: its room and bzip2's
  // tables are mapped once, not faulted in again for every record or volume.
  thread_local base::DecompressWorkspace work;
  struct Shrink {
    // A rare huge record should not stay pinned to the thread.
    ~Shrink() { work.release_room_above(kKeptScratchBytes); }
  } shrink;
  ByteView bytes = record;
  if (is_compressed_record(record)) {
    auto payload = decompress_record_into(record, work);
    if (!payload) return std::unexpected(std::move(payload.error()));
    bytes = *payload;
    if (is_compressed_record(bytes)) return std::unexpected(RadarDataError::CompressedData{});
  } else if (has_length_prefix(record)) {
    bytes = record.subspan(4);
  }
  auto messages = level2::decode_messages(bytes);
  if (!messages) return std::unexpected(RadarDataError::Decode{std::move(messages.error())});

  // Every radial message is read first, so that the gate words of the whole
  // record can be copied into one block.
  RecordDecode out;
  std::vector<std::variant<level2::GenericRadialData, level2::LegacyRadialData>> radial_messages;
  radial_messages.reserve(messages->size());
  std::size_t room = 0;
  for (const auto& msg : *messages) {
    // Past a header of no known type the framing is lost: what follows would
    // be read at the wrong offsets.
    if (msg.header.type > kHighestMessageType) {
      out.damaged_header_at = static_cast<std::size_t>(msg.body.data() - bytes.data()) - kMessageFrameBytes;
      out.damaged_type = msg.header.type;
      break;
    }
    switch (msg.header.type) {
      case kDecodeGenericRadialType: {
        auto m = level2::read_generic_radial(msg.body);
        if (!m) return std::unexpected(RadarDataError::Decode{std::move(m.error())});
        if (!out.site_position && m->volume) {
          out.site_position = SitePosition{m->volume->latitude_deg, m->volume->longitude_deg,
                                           m->volume->site_height_m, m->volume->feedhorn_height_m};
        }
        room += gate_room(*m);
        radial_messages.emplace_back(std::move(*m));
        break;
      }
      case kLegacyRadialType: {
        if (!keep_legacy) break;
        auto m = level2::read_legacy_radial(msg.body);
        if (!m) return std::unexpected(RadarDataError::Decode{std::move(m.error())});
        room += gate_room(*m);
        radial_messages.emplace_back(std::move(*m));
        break;
      }
      case kCoveragePatternType: {
        if (out.coverage_pattern) break;
        auto m = level2::read_coverage_pattern(msg.body);
        if (!m) return std::unexpected(RadarDataError::Decode{std::move(m.error())});
        out.coverage_pattern = coverage_pattern_from_message(*m);
        break;
      }
      default:
        break;
    }
  }
  if (radial_messages.empty()) return out;
  base::BulkArena::Block block = arena.reserve(room);
  out.radials.reserve(radial_messages.size());
  for (const auto& m : radial_messages) {
    if (const auto* generic = std::get_if<level2::GenericRadialData>(&m))
      out.radials.push_back(generic_radial(*generic, &block));
    else
      out.radials.push_back(legacy_radial(std::get<level2::LegacyRadialData>(m), &block));
  }
  return out;
}

RadarResult<RecordDecode> decode_volume_record(VolumeRecord record, bool keep_legacy) {
  // One record alone: its block is sized to it.
  base::BulkArena arena(0);
  return decode_volume_record(record, keep_legacy, arena);
}

RadarResult<RadarScan> decode_archive_volume(ByteView file) {
  auto records = volume_records(file);
  if (!records) return std::unexpected(std::move(records.error()));

  const std::size_t n = records->size();
  std::vector<std::optional<RecordDecode>> results(n);
  std::optional<RadarDataError> failure;
  // Records whose bzip2 data does not decompress, by index: like a cut, they
  // cost their own radials only.
  std::map<std::size_t, RadarDataError> undecompressed;
  std::mutex failure_mutex;
  tbb::task_group_context context;
  base::BulkArena arena;
  // One record per task: records differ a lot in cost (the metadata record
  // is mostly padding), so the pool's stealing balances them.
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, n, 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          if (context.is_group_execution_cancelled()) return;
          auto r = decode_volume_record((*records)[i], /*keep_legacy=*/true, arena);
          if (r) warn_damaged_header(*r, i);
          if (!r) {
            std::lock_guard lock(failure_mutex);
            if (is_compressed_record((*records)[i]) &&
                (r.error().is<RadarDataError::Io>() || r.error().is<RadarDataError::Decompression>())) {
              undecompressed.emplace(i, std::move(r.error()));
              continue;
            }
            if (!failure) failure = std::move(r.error());
            context.cancel_group_execution();
            return;
          }
          results[i] = std::move(*r);
        }
      },
      context);
  if (failure) return std::unexpected(std::move(*failure));

  ScanParts parts;
  parts.sweeps.expect_runs(elevation_runs(results));
  for (auto& r : results) {
    if (!r) continue;
    parts.absorb(std::move(*r));
    r.reset();
  }
  CoveragePattern pattern = parts.pattern ? std::move(*parts.pattern) : CoveragePattern{};
  RadarScan scan = assemble_scan(std::move(parts), std::move(pattern), volume_header_identifier(file),
                                 header_time_ms(file));
  if (!undecompressed.empty()) {
    if (scan.sweeps.empty()) return std::unexpected(std::move(undecompressed.begin()->second));
    scan.partial = true;
    for (const auto& [index, error] : undecompressed) {
      const auto* io = error.get_if<RadarDataError::Io>();
      scan.warning += fmt::format("{}record {} does not decompress ({}); its radials are left out",
                                  scan.warning.empty() ? "" : "; ", index, io ? io->source : describe(error));
    }
    base::log_warn("radar_archive::volume", "{}", scan.warning);
  }
  if (const auto cut = truncated_tail(file, *records)) {
    // A cut volume is no success: nothing whole is an error, anything else is marked partial.
    if (scan.sweeps.empty()) return std::unexpected(RadarDataError{*cut});
    scan.partial = true;
    const std::string cut_text =
        fmt::format("volume is cut short: the file ends at byte {}, its last record needs {}", cut->actual,
                    cut->expected);
    base::log_warn("radar_archive::volume", "{}", cut_text);
    scan.warning += (scan.warning.empty() ? "" : "; ") + cut_text;
  }
  return scan;
}

RadarResult<RadarScan> decode_volume_records_to_scan(std::span<const ChunkData> chunks) {
  std::optional<std::array<char, 4>> identifier;
  std::optional<std::int64_t> header_ms;
  ScanParts parts;

  std::size_t record_index = 0;
  base::BulkArena arena;
  auto step = [&](VolumeRecord record) -> std::optional<RadarDataError> {
    auto r = decode_volume_record(record, /*keep_legacy=*/false, arena);
    if (!r) return std::move(r.error());
    warn_damaged_header(*r, record_index++);
    parts.absorb(std::move(*r));
    return std::nullopt;
  };

  for (const auto& chunk : chunks) {
    const ByteView bytes = chunk.bytes();
    if (chunk.is_start()) {
      // Shorter than a volume header: nothing to split.
      if (bytes.size() < kVolumeHeaderBytes) {
        return std::unexpected(RadarDataError::TruncatedRecord{kVolumeHeaderBytes, bytes.size()});
      }
      if (!identifier) identifier = volume_header_identifier(bytes);
      if (!header_ms) header_ms = header_time_ms(bytes);
      auto records = volume_records(bytes);
      if (!records) return std::unexpected(std::move(records.error()));
      for (const auto& record : *records) {
        if (auto e = step(record)) return std::unexpected(std::move(*e));
      }
    } else {
      if (auto e = step(bytes)) return std::unexpected(std::move(*e));
    }
  }
  if (!parts.pattern) return std::unexpected(RadarDataError::MissingCoveragePattern{});
  CoveragePattern pattern = std::move(*parts.pattern);
  return assemble_scan(std::move(parts), std::move(pattern), identifier, header_ms);
}

}  // namespace radar_archive
