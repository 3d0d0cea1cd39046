/*
 * Decodes Level II messages in two steps. decode_messages cuts a record into headers and bodies,
 * and the three readers then each turn one body into fields according to its message type. The
 * readers take fields strictly in wire order, so moving, dropping or resizing one read shifts
 * everything after it. Reads are checked in groups, before a value just read is used as a count, a
 * pointer or a size, and a failure returns text that says which part did not fit.
 */
#include "radar-archive/level2/messages.hpp"

#include <fmt/core.h>

#include <cstring>

#include "radar-archive/level2/field_reader.hpp"

namespace radar_archive::level2 {

namespace {

constexpr std::uint8_t kMessagesGenericRadialType = 31;

// Makes no check of its own, because decode_messages calls it only while a whole frame is left in
// the record.
MessageHeader read_header(FieldReader& r) {
  MessageHeader h;
  h.size_halfwords = r.u16();
  h.rda_channel = r.u8();
  h.type = r.u8();
  h.sequence_number = r.u16();
  h.date = r.u16();
  h.milliseconds = r.u32();
  h.segment_count = r.u16();
  h.segment_number = r.u16();
  return h;
}

// Compares exactly three bytes with no terminator, so the trailing space in "SW " counts. The
// position in the table is cast to MomentName, so the table must keep the order of that enum.
std::optional<MomentName> moment_name(const char name[3]) {
  static constexpr const char* kNames[] = {"REF", "VEL", "SW ", "ZDR", "PHI", "RHO", "CFP"};
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (std::memcmp(name, kNames[i], 3) == 0) return static_cast<MomentName>(i);
  }
  return std::nullopt;
}

// ICD table XVII-E.
DecodeResult<VolumeDataBlock> read_volume_block(ByteView body, std::size_t at) {
  // Skips the kind letter and the three name letters, which read_generic_radial has already
  // matched.
  FieldReader r(body, at + 4);
  VolumeDataBlock v;
  v.block_size = r.u16();
  v.version_major = r.u8();
  v.version_minor = r.u8();
  v.latitude_deg = r.f32();
  v.longitude_deg = r.f32();
  v.site_height_m = r.i16();
  v.feedhorn_height_m = r.u16();
  v.calibration_constant = r.f32();
  v.horizontal_tx_power = r.f32();
  v.vertical_tx_power = r.f32();
  v.system_zdr = r.f32();
  v.initial_system_phase = r.f32();
  v.coverage_pattern_number = r.u16();
  v.processing_status = r.u16();
  if (!r.ok()) return std::unexpected(fmt::format("volume data block at {} runs past its message", at));
  return v;
}

// ICD table XVII-B.
DecodeResult<MomentBlock> read_moment_block(ByteView body, std::size_t at) {
  FieldReader r(body, at + 4);
  MomentBlock m;
  r.skip(4);  // reserved
  m.gate_count = r.u16();
  m.first_gate_range_m = r.u16();
  m.gate_interval_m = r.u16();
  m.tover = r.u16();
  m.snr_threshold = r.i16();
  m.control_flags = r.u8();
  m.word_size_bits = r.u8();
  m.scale = r.f32();
  m.offset = r.f32();
  // Checked before the word size, so that a block cut short is reported as such and not as having
  // a word size of zero.
  if (!r.ok()) return std::unexpected(fmt::format("moment block at {} runs past its message", at));
  if (m.word_size_bits != 8 && m.word_size_bits != 16) {
    return std::unexpected(fmt::format("moment block at {} has word size {}", at, m.word_size_bits));
  }
  // The word size is now known to be 8 or 16, so a gate takes 1 or 2 bytes: 1000 gates of 16 bits
  // need 2000 bytes.
  m.gates = r.bytes(std::size_t{m.gate_count} * (m.word_size_bits / 8));
  if (!r.ok()) {
    return std::unexpected(
        fmt::format("moment block at {} announces {} gates past its message", at, m.gate_count));
  }
  return m;
}

}  // namespace

DecodeResult<std::vector<Message>> decode_messages(ByteView record) {
  std::vector<Message> messages;
  constexpr std::size_t kFrame = kCtmPaddingBytes + kMessageHeaderBytes;
  std::size_t p = 0;
  // No extent goes past the end of the record, so p stays within it and the unsigned subtraction
  // cannot wrap. A tail shorter than one frame is ignored without an error.
  while (record.size() - p >= kFrame) {
    FieldReader r(record, p + kCtmPaddingBytes);
    const MessageHeader h = read_header(r);
    std::size_t extent = kFixedSlotBytes;
    if (h.type == kMessagesGenericRadialType) {
      // The size field counts halfwords and covers the message header but not the padding in front
      // of it. A size of 100 means 200 bytes after the padding.
      extent = kCtmPaddingBytes + 2 * std::size_t{h.size_halfwords};
      // An extent below one frame would make the body length further down wrap around to a huge
      // value.
      if (extent < kFrame) {
        return std::unexpected(
            fmt::format("message 31 at {} has size {} halfwords, less than its header", p, h.size_halfwords));
      }
      if (extent > record.size() - p) {
        return std::unexpected(
            fmt::format("message 31 at {} needs {} bytes, {} present", p, extent, record.size() - p));
      }
    } else {
      // A fixed slot cut short at the end of the record keeps what is there.
      extent = std::min(extent, record.size() - p);
    }
    messages.push_back({h, record.subspan(p + kFrame, extent - kFrame)});
    p += extent;
  }
  return messages;
}

// ICD table XVII-A, then the blocks its pointers name.
DecodeResult<GenericRadialData> read_generic_radial(ByteView body) {
  FieldReader r(body);
  GenericRadialData d;
  for (char& c : d.site_identifier) c = r.ch();
  d.collection_time_ms = r.u32();
  d.date = r.u16();
  d.azimuth_number = r.u16();
  d.azimuth_deg = r.f32();
  d.compression_indicator = r.u8();
  r.skip(1);  // spare
  d.radial_length = r.u16();
  d.azimuth_resolution_code = r.u8();
  d.radial_status = r.u8();
  d.elevation_number = r.u8();
  d.cut_sector_number = r.u8();
  d.elevation_deg = r.f32();
  d.spot_blanking_status = r.u8();
  d.azimuth_indexing_mode = r.u8();
  d.data_block_count = r.u16();
  // The block count drives the loop below, so the header has to be complete before it is used.
  if (!r.ok()) return std::unexpected(std::string("type 31 data header is cut short"));

  for (std::uint16_t i = 0; i < d.data_block_count; ++i) {
    // Pointers are offsets from the start of the body. The outer reader stays in the pointer table
    // while separate readers visit the blocks, which may therefore lie in any order.
    const std::size_t at = r.u32();
    if (!r.ok()) {
      return std::unexpected(
          fmt::format("type 31 pointer table of {} blocks is cut short", d.data_block_count));
    }
    FieldReader name_reader(body, at);
    const char kind = name_reader.ch();
    // A braced list is evaluated from left to right, so the letters arrive in wire order.
    const char name[3] = {name_reader.ch(), name_reader.ch(), name_reader.ch()};
    if (!name_reader.ok())
      return std::unexpected(fmt::format("type 31 block pointer {} lies outside its message", at));
    if (kind == 'R' && std::memcmp(name, "VOL", 3) == 0) {
      auto v = read_volume_block(body, at);
      if (!v) return std::unexpected(v.error());
      // The first volume block wins. A repeated one is still decoded, so a broken duplicate fails
      // the whole radial; moments follow the same rule.
      if (!d.volume) d.volume = *v;
    } else if (kind == 'D') {
      const auto slot = moment_name(name);
      // Leaves before the block is decoded, so an unknown moment cannot fail the radial, whatever
      // it contains.
      if (!slot) continue;  // a moment this model has no slot for
      auto m = read_moment_block(body, at);
      if (!m) return std::unexpected(m.error());
      auto& target = d.moments[static_cast<std::size_t>(*slot)];
      if (!target) target = *m;
    }
    // Elevation and radial constant blocks carry nothing a scan keeps.
  }
  return d;
}

// ICD table III.
DecodeResult<LegacyRadialData> read_legacy_radial(ByteView body) {
  FieldReader r(body);
  LegacyRadialData d;
  d.collection_time_ms = r.u32();
  d.date = r.u16();
  d.unambiguous_range = r.u16();
  d.azimuth_angle_code = r.u16();
  d.azimuth_number = r.u16();
  d.radial_status = r.u16();
  d.elevation_angle_code = r.u16();
  d.elevation_number = r.u16();
  d.surveillance_first_gate_m = r.i16();
  d.doppler_first_gate_m = r.i16();
  d.surveillance_gate_interval_m = r.u16();
  d.doppler_gate_interval_m = r.u16();
  d.surveillance_gate_count = r.u16();
  d.doppler_gate_count = r.u16();
  d.sector_number = r.u16();
  d.calibration_constant = r.f32();
  d.reflectivity_pointer = r.u16();
  d.velocity_pointer = r.u16();
  d.spectrum_width_pointer = r.u16();
  d.doppler_velocity_resolution = r.u16();
  d.coverage_pattern_number = r.u16();
  if (!r.ok()) return std::unexpected(std::string("type 1 message is cut short"));

  auto gates = [&](std::uint16_t pointer, std::uint16_t count,
                   const char* what) -> DecodeResult<std::optional<ByteView>> {
    // A zero pointer or count means the moment was not recorded. That is a success holding an
    // empty optional, distinct from the error returned for gates that run past the body.
    if (pointer == 0 || count == 0) return std::nullopt;
    FieldReader g(body, pointer);
    // Legacy gates are one byte each, so the gate count is also the byte count.
    const ByteView bytes = g.bytes(count);
    if (!g.ok())
      return std::unexpected(fmt::format("type 1 {} gates at {} run past the message", what, pointer));
    return bytes;
  };
  auto ref = gates(d.reflectivity_pointer, d.surveillance_gate_count, "reflectivity");
  auto vel = gates(d.velocity_pointer, d.doppler_gate_count, "velocity");
  // Velocity and spectrum width share the Doppler gate count; only reflectivity uses the
  // surveillance count.
  auto sw = gates(d.spectrum_width_pointer, d.doppler_gate_count, "spectrum width");
  if (!ref) return std::unexpected(ref.error());
  if (!vel) return std::unexpected(vel.error());
  if (!sw) return std::unexpected(sw.error());
  d.reflectivity = *ref;
  d.velocity = *vel;
  d.spectrum_width = *sw;
  return d;
}

// ICD table XI.
DecodeResult<CoveragePatternData> read_coverage_pattern(ByteView body) {
  FieldReader r(body);
  CoveragePatternData d;
  d.size_halfwords = r.u16();
  d.pattern_type = r.u16();
  d.pattern_number = r.u16();
  d.cut_count = r.u16();
  d.version = r.u8();
  d.clutter_map_group = r.u8();
  d.doppler_velocity_resolution = r.u8();
  d.pulse_width = r.u8();
  r.skip(4);  // reserved
  d.sequencing = r.u16();
  d.supplemental_data = r.u16();
  r.skip(2);  // reserved
  if (!r.ok()) return std::unexpected(std::string("type 5 message is cut short"));
  // Checks the announced count against the bytes left before any memory is reserved for it. The
  // header check above has passed, so the position lies inside the body and the subtraction cannot
  // wrap.
  if (std::size_t{d.cut_count} * kCoveragePatternCutBytes > body.size() - r.position()) {
    return std::unexpected(fmt::format("type 5 message announces {} cuts past its slot", d.cut_count));
  }
  d.cuts.reserve(d.cut_count);
  for (std::uint16_t i = 0; i < d.cut_count; ++i) {
    CoveragePatternCut c;
    c.elevation_angle_code = r.u16();
    c.channel_configuration = r.u8();
    c.waveform_type = r.u8();
    c.super_resolution_control = r.u8();
    c.surveillance_prf_number = r.u8();
    c.surveillance_prf_pulse_count = r.u16();
    c.azimuth_rate_code = r.u16();
    for (auto& t : c.snr_thresholds) t = r.i16();
    c.edge_angle_1 = r.u16();
    c.doppler_prf_number_1 = r.u16();
    c.doppler_prf_pulse_count_1 = r.u16();
    c.supplemental_data = r.u16();
    c.edge_angle_2 = r.u16();
    c.doppler_prf_number_2 = r.u16();
    c.doppler_prf_pulse_count_2 = r.u16();
    c.ebc_angle = r.u16();
    c.edge_angle_3 = r.u16();
    c.doppler_prf_number_3 = r.u16();
    c.doppler_prf_pulse_count_3 = r.u16();
    // These bytes belong to the cut; without the skip, each later cut would be read two bytes too
    // early.
    r.skip(2);  // reserved
    d.cuts.push_back(c);
  }
  if (!r.ok()) return std::unexpected(std::string("type 5 cuts are cut short"));
  return d;
}

}  // namespace radar_archive::level2
