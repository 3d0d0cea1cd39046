#include "radar-archive/volume/decode.hpp"

#include "base/utf8.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <fmt/core.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <numeric>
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
// vectors of their own when the radial is converted alone. A piece holds the
// words up to the last nonzero byte; the zeros past the last echo are implied.
GateWords copy_gates(ByteView gates, base::BulkArena::Block* block) {
  if (gates.empty()) return {};
  if (!block) return GateWords(std::vector<std::uint8_t>(gates.begin(), gates.end()));
  const std::size_t held = GateWords::held_length(gates);
  if (held == 0) return GateWords({}, {}, gates.size());
  const std::span<std::uint8_t> piece = block->take(held);
  std::memcpy(piece.data(), gates.data(), held);
  return GateWords(block->owner(), piece, gates.size());
}

// The bulk room a moment's words take: its held bytes, none when all are zero.
std::size_t gates_room(ByteView gates) {
  const std::size_t held = GateWords::held_length(gates);
  return held == 0 ? 0 : base::BulkArena::room_for(held);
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
    if (has_slot(i) && m.moments[i]) room += gates_room(m.moments[i]->gates);
  }
  return room;
}
std::size_t gate_room(const level2::LegacyRadialData& m) {
  std::size_t room = 0;
  for (const auto& gates : {m.reflectivity, m.velocity, m.spectrum_width}) {
    if (gates) room += gates_room(*gates);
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
          out.radial_pattern_number = m->volume->coverage_pattern_number;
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

namespace {

// Records of one volume decoded by a few workers that take them in a given
// order, so that the records a caller waits for go first.
class RecordRun {
 public:
  // What a worker does after a record: go on, hand over what is decoded so
  // far (outside the run's lock, the others decoding meanwhile), or stop.
  enum class Next : std::uint8_t { Go, HandOver, Stop };

  RecordRun(std::span<const VolumeRecord> records, bool keep_legacy)
      : records_(records),
        keep_legacy_(keep_legacy),
        results_(records.size()),
        done_(records.size(), 0),
        taken_(records.size(), 0) {}

  // Decodes the records of `order` not yet done; `after_each` runs under the
  // run's lock after every record and may change the order of the records
  // not yet taken (reorder). When it answers HandOver, `hand_over` runs on
  // that worker without the lock, so a slow receiver holds up no other
  // record; it may only read records that are done, and returns false to
  // stop the run.
  void decode(std::vector<std::size_t> order, const std::function<Next(RecordRun&)>& after_each,
              const std::function<bool(RecordRun&)>& hand_over = {}) {
    order_ = std::move(order);
    pos_ = 0;
    stop_ = false;
    auto work = [&] {
      for (;;) {
        std::size_t i = 0;
        {
          std::lock_guard lock(mutex_);
          while (pos_ < order_.size() && (done_[order_[pos_]] || taken_[order_[pos_]])) ++pos_;
          if (stop_ || pos_ >= order_.size()) return;
          i = order_[pos_++];
          taken_[i] = 1;
        }
        auto r = decode_volume_record(records_[i], keep_legacy_, arena_);
        Next next = Next::Go;
        {
          std::lock_guard lock(mutex_);
          if (r) {
            results_[i] = std::move(*r);
          } else {
            left_out_.emplace(i, std::move(r.error()));
          }
          done_[i] = 1;
          if (after_each) next = after_each(*this);
          if (next == Next::Stop) stop_ = true;
        }
        if (next == Next::HandOver && hand_over && !hand_over(*this)) {
          std::lock_guard lock(mutex_);
          stop_ = true;
        }
      }
    };
    const std::size_t workers =
        std::min<std::size_t>(order_.size(), static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
    tbb::task_group group;
    for (std::size_t w = 1; w < workers; ++w) group.run(work);
    work();
    group.wait();
  }

  // The records still to take, in this order (called from `after_each`).
  void reorder(std::vector<std::size_t> order) {
    order_ = std::move(order);
    pos_ = 0;
  }

  bool done(std::size_t i) const { return done_[i] != 0; }
  std::size_t size() const { return results_.size(); }
  std::optional<RecordDecode>& result(std::size_t i) { return results_[i]; }
  std::span<std::optional<RecordDecode>> results() { return results_; }
  const std::map<std::size_t, RadarDataError>& left_out() const { return left_out_; }

 private:
  std::span<const VolumeRecord> records_;
  bool keep_legacy_;
  std::vector<std::optional<RecordDecode>> results_;
  std::vector<char> done_;
  std::vector<char> taken_;
  std::vector<std::size_t> order_;
  std::size_t pos_ = 0;
  bool stop_ = false;
  std::map<std::size_t, RadarDataError> left_out_;
  std::mutex mutex_;
  base::BulkArena arena_;
};

// Why a record was left out, as the warning names it.
std::string left_out_reason(const RadarDataError& error) {
  if (const auto* io = error.get_if<RadarDataError::Io>()) return "does not decompress (" + io->source + ")";
  if (error.is<RadarDataError::Decompression>()) return "does not decompress (" + describe(error) + ")";
  const auto source = error_source(error);
  return "does not decode (" + (source ? *source : describe(error)) + ")";
}

// "record 3 does not decompress (...)", or "records 3-5, 9 ..." for records
// that fail for the same reason, each reason once, in record order.
std::string left_out_text(const std::map<std::size_t, RadarDataError>& left_out, std::string_view noun = "record") {
  std::vector<std::pair<std::string, std::vector<std::size_t>>> by_reason;
  for (const auto& [index, error] : left_out) {
    std::string reason = left_out_reason(error);
    auto it = std::find_if(by_reason.begin(), by_reason.end(), [&](const auto& e) { return e.first == reason; });
    if (it == by_reason.end()) {
      by_reason.emplace_back(std::move(reason), std::vector<std::size_t>{index});
    } else {
      it->second.push_back(index);
    }
  }
  std::string out;
  for (const auto& [reason, indices] : by_reason) {
    std::string list;
    for (std::size_t k = 0; k < indices.size();) {
      std::size_t j = k;
      while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1) ++j;
      list += fmt::format("{}{}", list.empty() ? "" : ", ", indices[k]);
      if (j > k) list += fmt::format("-{}", indices[j]);
      k = j + 1;
    }
    const bool one = indices.size() == 1;
    out += fmt::format("{}{}{} {} {}{}", out.empty() ? "" : "; ", noun, one ? "" : "s", list,
                       one ? reason : std::string("do") + reason.substr(4),
                       one ? "; its radials are left out" : "; their radials are left out");
  }
  return out;
}

void add_warning(RadarScan& scan, const std::string& text) {
  scan.partial = true;
  scan.warning += (scan.warning.empty() ? "" : "; ") + text;
}

// Record index ranges [first, second).
using RecordRanges = std::vector<std::pair<std::size_t, std::size_t>>;

// What the records that were left out and the damaged headers cost, in
// record order, over the records of `ranges` (every record when empty);
// empty when nothing was lost. Read before the records are consumed.
std::string losses_text(RecordRun& run, const RecordRanges& ranges = {}) {
  const auto counted = [&](std::size_t i) {
    return ranges.empty() || std::ranges::any_of(ranges, [i](const auto& r) { return i >= r.first && i < r.second; });
  };
  std::map<std::size_t, RadarDataError> left_out;
  for (const auto& [i, error] : run.left_out())
    if (counted(i)) left_out.emplace(i, error);
  std::string lost;
  if (!left_out.empty()) lost = left_out_text(left_out);
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (!counted(i)) continue;
    const auto& r = run.result(i);
    if (!r || !r->damaged_header_at) continue;
    lost += fmt::format("{}record {}: damaged message header at byte {} (type {}); the rest of the record is "
                        "left out",
                        lost.empty() ? "" : "; ", i, *r->damaged_header_at, r->damaged_type);
  }
  return lost;
}

// The losses said in the scan's warning, with a coverage pattern they took
// away. With no sweep left there is no scan: the error names the records.
RadarResult<void> account_for_losses(RadarScan& scan, const std::string& lost, bool had_pattern_message,
                                     std::optional<std::uint16_t> radial_pattern) {
  if (lost.empty()) return {};
  if (scan.sweeps.empty()) return std::unexpected(RadarDataError::Io{"no sweep is left: " + lost});
  add_warning(scan, lost);
  if (!had_pattern_message) {
    add_warning(scan, radial_pattern ? fmt::format("the coverage pattern message is missing: pattern {} from "
                                                   "the radials, its cuts unknown",
                                                   *radial_pattern)
                                     : std::string("the coverage pattern message is missing"));
  }
  return {};
}

// The scan of the decoded records of [from, to], in record order.
RadarScan scan_of_records(RecordRun& run, std::size_t from, std::size_t to, bool consume, ByteView file) {
  ScanParts parts;
  std::vector<std::optional<RecordDecode>> copies;
  std::span<std::optional<RecordDecode>> results = run.results().subspan(from, to - from);
  if (!consume) {
    copies.assign(results.begin(), results.end());
    results = copies;
  }
  parts.sweeps.expect_runs(elevation_runs(results));
  std::optional<std::uint16_t> radial_pattern;
  for (auto& r : results) {
    if (!r) continue;
    if (!radial_pattern) radial_pattern = r->radial_pattern_number;
    parts.absorb(std::move(*r));
    r.reset();
  }
  CoveragePattern pattern;
  if (parts.pattern) {
    pattern = std::move(*parts.pattern);
  } else if (radial_pattern) {
    pattern.number = *radial_pattern;
    pattern.kind = coverage_pattern_kind(*radial_pattern);
  }
  return assemble_scan(std::move(parts), std::move(pattern), volume_header_identifier(file),
                       header_time_ms(file));
}

std::optional<std::uint16_t> first_radial_pattern(RecordRun& run) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run.result(i) && run.result(i)->radial_pattern_number) return run.result(i)->radial_pattern_number;
  }
  return std::nullopt;
}

bool any_pattern_message(RecordRun& run) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run.result(i) && run.result(i)->coverage_pattern) return true;
  }
  return false;
}

// A cut volume is no success: nothing whole is an error, anything else is
// marked partial.
RadarResult<void> account_for_cut(RadarScan& scan, ByteView file, std::span<const VolumeRecord> records) {
  const auto cut = truncated_tail(file, records);
  if (!cut) return {};
  if (scan.sweeps.empty()) return std::unexpected(RadarDataError{*cut});
  const std::string cut_text = fmt::format("volume is cut short: the file ends at byte {}, its last record needs {}",
                                           cut->actual, cut->expected);
  base::log_warn("radar_archive::volume", "{}", cut_text);
  add_warning(scan, cut_text);
  return {};
}

// The whole scan once every record is done.
RadarResult<RadarScan> finish_archive_scan(ByteView file, std::span<const VolumeRecord> records, RecordRun& run) {
  const bool had_pattern_message = any_pattern_message(run);
  const auto radial_pattern = first_radial_pattern(run);
  const std::string lost = losses_text(run);
  RadarScan scan = scan_of_records(run, 0, run.size(), /*consume=*/true, file);
  if (auto ok = account_for_losses(scan, lost, had_pattern_message, radial_pattern); !ok)
    return std::unexpected(std::move(ok.error()));
  if (!scan.warning.empty()) base::log_warn("radar_archive::volume", "{}", scan.warning);
  if (auto ok = account_for_cut(scan, file, records); !ok) return std::unexpected(std::move(ok.error()));
  // An archived volume is whole: records that all read but hold no radial
  // leave nothing to show, which the user is told as for a partial volume.
  if (scan.sweeps.empty()) {
    const std::string none = records.empty() ? std::string("no radials: the volume has no records")
                                             : fmt::format("no radials in the volume's {} record{}", records.size(),
                                                           records.size() == 1 ? "" : "s");
    base::log_warn("radar_archive::volume", "{}", none);
    add_warning(scan, none);
  }
  return scan;
}

// Radials a cut holds: 720 at half-degree azimuths, else 360.
std::size_t cut_radials(const ElevationCut& cut) {
  return cut.super_res_half_degree_azimuth ? 720 : 360;
}

// Records of a message-31 volume hold 120 radials each.
constexpr std::size_t kRadialsPerRecord = 120;

// Record indices with the estimated first record of the wanted cuts (one
// early, for the estimate's slack) first, then the rest of the volume after
// it, then the records before it, nearest first.
std::vector<std::size_t> sweep_first_order(const CoveragePattern& pattern, std::uint8_t first_wanted,
                                           std::size_t n) {
  std::size_t radials_before = 0;
  for (std::size_t c = 0; c + 1 < first_wanted && c < pattern.elevation_cuts.size(); ++c)
    radials_before += cut_radials(pattern.elevation_cuts[c]);
  const std::size_t estimate = 1 + radials_before / kRadialsPerRecord;
  const std::size_t start = std::clamp<std::size_t>(estimate, 2, std::max<std::size_t>(n, 2)) - 1;
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = start; i < n; ++i) order.push_back(i);
  for (std::size_t i = std::min(start, n); i-- > 1;) order.push_back(i);
  return order;
}

struct ElevationSpan {
  std::uint8_t low = 255, high = 0;
};
std::optional<ElevationSpan> elevations_of(const std::optional<RecordDecode>& r) {
  if (!r || r->radials.empty()) return std::nullopt;
  ElevationSpan s;
  for (const auto& radial : r->radials) {
    s.low = std::min(s.low, radial.elevation_number);
    s.high = std::max(s.high, radial.elevation_number);
  }
  return s;
}

// The records [from, to) that hold every radial of the elevation numbers in
// [low, high], once all of them and a record on either side beyond the
// numbers (or the volume's ends) are decoded. Elevation numbers rise through
// a volume, so what lies between those bounds is the whole of the cuts.
std::optional<std::pair<std::size_t, std::size_t>> wanted_records(RecordRun& run, std::uint8_t low,
                                                                   std::uint8_t high) {
  const std::size_t n = run.size();
  std::optional<std::size_t> hit;
  for (std::size_t i = 1; i < n && !hit; ++i) {
    const auto e = run.done(i) ? elevations_of(run.result(i)) : std::nullopt;
    if (e && e->high >= low && e->low <= high) hit = i;
  }
  if (!hit) return std::nullopt;
  std::size_t from = *hit;
  for (;;) {
    if (from == 1) break;
    if (!run.done(from - 1)) return std::nullopt;
    const auto e = elevations_of(run.result(from - 1));
    if (e && e->high < low) break;
    --from;
  }
  std::size_t to = *hit + 1;
  for (; to < n; ++to) {
    if (!run.done(to)) return std::nullopt;
    const auto e = elevations_of(run.result(to));
    if (e && e->low > high) break;
  }
  return std::pair{from, to};
}

// Record indices, the largest record first: with nothing waited for, the
// workers then end together rather than one of them finishing a big record
// alone while the others have none left.
std::vector<std::size_t> largest_first(std::span<const VolumeRecord> records) {
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, std::ranges::greater{}, [&](std::size_t i) { return records[i].size(); });
  return order;
}

RadarResult<std::vector<VolumeRecord>> archive_records(ByteView file) {
  return volume_records(file);
}

}  // namespace

RadarResult<RadarScan> decode_archive_volume(ByteView file) {
  auto records = archive_records(file);
  if (!records) return std::unexpected(std::move(records.error()));
  RecordRun run(*records, /*keep_legacy=*/true);
  run.decode(largest_first(*records), {});
  return finish_archive_scan(file, *records, run);
}

std::vector<std::uint8_t> first_cuts_at_tilt(const CoveragePattern& pattern, std::size_t tilt_index) {
  std::vector<double> angles;
  for (const auto& cut : pattern.elevation_cuts) angles.push_back(cut.elevation_deg);
  std::ranges::sort(angles);
  std::vector<double> tilts;
  for (double a : angles) {
    if (tilts.empty() || !(std::abs(a - tilts.back()) < kTiltToleranceDeg)) tilts.push_back(a);
  }
  if (tilt_index >= tilts.size()) return {};
  const double target = tilts[tilt_index];
  std::vector<std::uint8_t> out;
  for (std::size_t c = 0; c < pattern.elevation_cuts.size() && c < 255; ++c) {
    const bool at = std::abs(pattern.elevation_cuts[c].elevation_deg - target) < kTiltToleranceDeg;
    if (at) {
      out.push_back(static_cast<std::uint8_t>(c + 1));
    } else if (!out.empty()) {
      break;  // the first run of cuts at the angle only
    }
  }
  return out;
}

RadarResult<RadarScan> decode_archive_volume_sweep_first(ByteView file, const WantedElevations& wanted,
                                                         const FirstSweepHandler& first) {
  auto records = archive_records(file);
  if (!records) return std::unexpected(std::move(records.error()));
  const std::size_t n = records->size();
  RecordRun run(*records, /*keep_legacy=*/true);
  // Records go in file order until record 0 gives the pattern (the lowest
  // tilt's cuts follow it, and the pattern record is decoded beside them);
  // then from the picked cuts' estimated first record.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::optional<std::vector<std::uint8_t>> numbers;
  std::uint8_t low = 0, high = 0;
  bool delivered = false, stopped = false;
  std::optional<RadarScan> handed;
  // Found under the run's lock: the records to hand over and what they lost.
  std::pair<std::size_t, std::size_t> span{0, 0};
  std::string lost;
  using Next = RecordRun::Next;
  const auto after_each = [&](RecordRun& r) {
    if (delivered) return Next::Go;
    if (!numbers) {
      if (!r.done(0)) return Next::Go;
      numbers.emplace();
      if (r.result(0) && r.result(0)->coverage_pattern && wanted) *numbers = wanted(*r.result(0)->coverage_pattern);
      if (numbers->empty()) {
        delivered = true;  // nothing to hand over: the whole volume follows
        return Next::Go;
      }
      const auto bounds = std::ranges::minmax(*numbers);
      low = bounds.min;
      high = bounds.max;
      r.reorder(sweep_first_order(*r.result(0)->coverage_pattern, low, n));
    }
    const auto found = wanted_records(r, low, high);
    if (!found) return Next::Go;
    delivered = true;
    span = *found;
    // Only their own losses count (read here, while no worker adds one).
    lost = losses_text(r, {{0, 1}, span});
    return Next::HandOver;
  };
  // Without the lock: the records read here are done and stay untouched
  // while the others decode.
  const auto hand_over = [&](RecordRun& r) {
    // The pattern record and the wanted records, the others' sweeps dropped.
    // A cut volume costs these cuts only when they run to the file's end.
    RadarScan scan = scan_of_records(r, 0, 1, /*consume=*/false, file);
    RadarScan cuts = scan_of_records(r, span.first, span.second, /*consume=*/false, file);
    for (auto& sweep : cuts.sweeps) {
      if (std::ranges::find(*numbers, sweep.elevation_number) != numbers->end())
        scan.sweeps.push_back(std::move(sweep));
    }
    // Picked cuts without a radial are no first sweep: the whole volume's answer says what is.
    if (scan.sweeps.empty()) return true;
    if (!scan.site) scan.site = cuts.site;
    if (!scan.volume_time) scan.volume_time = cuts.volume_time;
    // The pattern came with record 0, or no cut would have been picked.
    // With nothing of them left there is nothing to hand over: the whole
    // volume's answer says what is.
    if (!account_for_losses(scan, lost, /*had_pattern_message=*/true, std::nullopt)) return true;
    if (!scan.warning.empty()) base::log_warn("radar_archive::volume", "{}", scan.warning);
    if (span.second == n && !account_for_cut(scan, file, *records)) return true;
    if (first(scan) == AfterFirstSweep::Stop) {
      stopped = true;
      handed = std::move(scan);
      return false;
    }
    return true;
  };
  run.decode(std::move(order), after_each, hand_over);
  if (stopped) return std::move(*handed);
  return finish_archive_scan(file, *records, run);
}

RadarResult<RadarScan> decode_volume_records_to_scan(std::span<const ChunkData> chunks) {
  std::optional<std::array<char, 4>> identifier;
  std::optional<std::int64_t> header_ms;
  ScanParts parts;
  // Chunks with a record that failed, by their number: like a
  // record of an archived volume, each costs its own radials only.
  std::map<std::size_t, RadarDataError> left_out;
  std::string damaged;

  base::BulkArena arena;
  auto step = [&](VolumeRecord record, std::size_t chunk_index) {
    auto r = decode_volume_record(record, /*keep_legacy=*/false, arena);
    if (!r) {
      left_out.emplace(chunk_index, std::move(r.error()));
      return;
    }
    if (r->damaged_header_at) {
      damaged += fmt::format("{}chunk {}: damaged message header at byte {} (type {}); the rest of the chunk "
                             "is left out",
                             damaged.empty() ? "" : "; ", chunk_index, *r->damaged_header_at, r->damaged_type);
    }
    parts.absorb(std::move(*r));
  };

  for (std::size_t index = 0; index < chunks.size(); ++index) {
    const ChunkData& chunk = chunks[index];
    // Warnings name a chunk as its volume's bucket counts it (the start chunk
    // is 1, the bucket's `001`): a live decode hands over the start chunk and
    // only the chunks that are new, each with its number. A chunk without
    // one stands at its place in a list that holds the volume from its start.
    const std::size_t c = chunk.number != 0 ? static_cast<std::size_t>(chunk.number) : index + 1;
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
      for (const auto& record : *records) step(record, c);
    } else {
      step(bytes, c);
    }
  }
  if (!parts.pattern) {
    // The pattern's chunk itself failing is what is missing.
    if (!left_out.empty()) {
      return std::unexpected(RadarDataError::Io{"volume missing coverage pattern (message type 5): " +
                                                left_out_text(left_out, "chunk")});
    }
    return std::unexpected(RadarDataError::MissingCoveragePattern{});
  }
  CoveragePattern pattern = std::move(*parts.pattern);
  RadarScan scan = assemble_scan(std::move(parts), std::move(pattern), identifier, header_ms);
  std::string lost = left_out.empty() ? std::string() : left_out_text(left_out, "chunk");
  if (!damaged.empty()) lost += (lost.empty() ? "" : "; ") + damaged;
  if (!lost.empty()) {
    base::log_warn("radar_archive::volume", "{}", lost);
    add_warning(scan, lost);
  }
  return scan;
}

}  // namespace radar_archive
