#pragma once
// Our Level II message decoder: frames the messages of one decompressed
// Archive II record and reads the three message types a scan is built from,
// after the RDA/RPG interface control document (2620002):
//   type 1  digital radar data (legacy radials),
//   type 5  volume coverage pattern,
//   type 31 generic digital radar data with its data blocks.
// Every other type fills a fixed 2,432-byte slot and is passed over whole.
// All integers are big-endian. Moment gate bytes stay views into the record.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace radar_archive::level2 {

using ByteView = std::span<const std::uint8_t>;

// The decoder's own error: a plain text naming what did not fit.
using DecodeError = std::string;
template <class T>
using DecodeResult = std::expected<T, DecodeError>;

// Channel terminal manager padding before every message header.
inline constexpr std::size_t kCtmPaddingBytes = 12;
inline constexpr std::size_t kMessageHeaderBytes = 16;
// The slot of every message type but 31.
inline constexpr std::size_t kFixedSlotBytes = 2432;

// Message header (ICD table II).
struct MessageHeader {
  std::uint16_t size_halfwords = 0;  // from this header on, padding excluded
  std::uint8_t rda_channel = 0;
  std::uint8_t type = 0;
  std::uint16_t sequence_number = 0;
  std::uint16_t date = 0;  // days, 1 = 1970-01-01
  std::uint32_t milliseconds = 0;
  std::uint16_t segment_count = 0;
  std::uint16_t segment_number = 0;
};

struct Message {
  MessageHeader header;
  ByteView body;  // the message's bytes after its header
};

// The record's messages in order. A tail too short for a message header ends
// the list; a type-31 message running past the record is an error.
DecodeResult<std::vector<Message>> decode_messages(ByteView record);

// ------------------------------------------------------------------ type 31

// Moment data block, "D" + name (ICD table XVII-B).
struct MomentBlock {
  std::uint16_t gate_count = 0;
  std::uint16_t first_gate_range_m = 0;
  std::uint16_t gate_interval_m = 0;
  std::uint16_t tover = 0;
  std::int16_t snr_threshold = 0;
  std::uint8_t control_flags = 0;
  std::uint8_t word_size_bits = 0;
  float scale = 0.0f;
  float offset = 0.0f;
  ByteView gates;  // gate_count words of word_size_bits
};

// Volume data block, "RVOL" (ICD table XVII-E).
struct VolumeDataBlock {
  std::uint16_t block_size = 0;
  std::uint8_t version_major = 0;
  std::uint8_t version_minor = 0;
  float latitude_deg = 0.0f;
  float longitude_deg = 0.0f;
  std::int16_t site_height_m = 0;
  std::uint16_t feedhorn_height_m = 0;
  float calibration_constant = 0.0f;
  float horizontal_tx_power = 0.0f;
  float vertical_tx_power = 0.0f;
  float system_zdr = 0.0f;
  float initial_system_phase = 0.0f;
  std::uint16_t coverage_pattern_number = 0;
  std::uint16_t processing_status = 0;
};

// Moment blocks by the radial's slot order.
enum class MomentName : std::uint8_t { REF, VEL, SW, ZDR, PHI, RHO, CFP };

// Data header block (ICD table XVII-A) with the blocks it points to.
struct GenericRadialData {
  std::array<char, 4> site_identifier{};
  std::uint32_t collection_time_ms = 0;  // past midnight
  std::uint16_t date = 0;                // days, 1 = 1970-01-01
  std::uint16_t azimuth_number = 0;
  float azimuth_deg = 0.0f;
  std::uint8_t compression_indicator = 0;
  std::uint16_t radial_length = 0;
  std::uint8_t azimuth_resolution_code = 0;  // 1 = 0.5 degree, 2 = 1.0 degree
  std::uint8_t radial_status = 0;
  std::uint8_t elevation_number = 0;
  std::uint8_t cut_sector_number = 0;
  float elevation_deg = 0.0f;
  std::uint8_t spot_blanking_status = 0;
  std::uint8_t azimuth_indexing_mode = 0;
  std::uint16_t data_block_count = 0;
  std::optional<VolumeDataBlock> volume;
  std::array<std::optional<MomentBlock>, 7> moments;  // indexed by MomentName
};

// Reads a type-31 message body through its block pointers, every block
// checked against the message's extent.
DecodeResult<GenericRadialData> read_generic_radial(ByteView body);

// ------------------------------------------------------------------ type 1

// Digital radar data, legacy radial (ICD table III).
struct LegacyRadialData {
  std::uint32_t collection_time_ms = 0;
  std::uint16_t date = 0;
  std::uint16_t unambiguous_range = 0;  // 0.1 km
  std::uint16_t azimuth_angle_code = 0;
  std::uint16_t azimuth_number = 0;
  std::uint16_t radial_status = 0;
  std::uint16_t elevation_angle_code = 0;
  std::uint16_t elevation_number = 0;
  std::int16_t surveillance_first_gate_m = 0;
  std::int16_t doppler_first_gate_m = 0;
  std::uint16_t surveillance_gate_interval_m = 0;
  std::uint16_t doppler_gate_interval_m = 0;
  std::uint16_t surveillance_gate_count = 0;
  std::uint16_t doppler_gate_count = 0;
  std::uint16_t sector_number = 0;
  float calibration_constant = 0.0f;
  std::uint16_t reflectivity_pointer = 0;  // from the start of the body; 0 = absent
  std::uint16_t velocity_pointer = 0;
  std::uint16_t spectrum_width_pointer = 0;
  std::uint16_t doppler_velocity_resolution = 0;  // 2 = 0.5 m/s, 4 = 1.0 m/s
  std::uint16_t coverage_pattern_number = 0;
  // One byte per gate; present when the pointer and the gate count are non-zero.
  std::optional<ByteView> reflectivity;
  std::optional<ByteView> velocity;
  std::optional<ByteView> spectrum_width;
};

DecodeResult<LegacyRadialData> read_legacy_radial(ByteView body);

// ------------------------------------------------------------------ type 5

// One elevation entry of the pattern (ICD table XI).
struct CoveragePatternCut {
  std::uint16_t elevation_angle_code = 0;
  std::uint8_t channel_configuration = 0;
  std::uint8_t waveform_type = 0;
  std::uint8_t super_resolution_control = 0;
  std::uint8_t surveillance_prf_number = 0;
  std::uint16_t surveillance_prf_pulse_count = 0;
  std::uint16_t azimuth_rate_code = 0;
  std::array<std::int16_t, 6> snr_thresholds{};  // 0.125 dB
  std::uint16_t edge_angle_1 = 0;
  std::uint16_t doppler_prf_number_1 = 0;
  std::uint16_t doppler_prf_pulse_count_1 = 0;
  std::uint16_t supplemental_data = 0;
  std::uint16_t edge_angle_2 = 0;
  std::uint16_t doppler_prf_number_2 = 0;
  std::uint16_t doppler_prf_pulse_count_2 = 0;
  std::uint16_t ebc_angle = 0;
  std::uint16_t edge_angle_3 = 0;
  std::uint16_t doppler_prf_number_3 = 0;
  std::uint16_t doppler_prf_pulse_count_3 = 0;
};
inline constexpr std::size_t kCoveragePatternCutBytes = 46;

struct CoveragePatternData {
  std::uint16_t size_halfwords = 0;
  std::uint16_t pattern_type = 0;
  std::uint16_t pattern_number = 0;
  std::uint16_t cut_count = 0;
  std::uint8_t version = 0;
  std::uint8_t clutter_map_group = 0;
  std::uint8_t doppler_velocity_resolution = 0;
  std::uint8_t pulse_width = 0;
  std::uint16_t sequencing = 0;
  std::uint16_t supplemental_data = 0;
  std::vector<CoveragePatternCut> cuts;
};

DecodeResult<CoveragePatternData> read_coverage_pattern(ByteView body);

}  // namespace radar_archive::level2
