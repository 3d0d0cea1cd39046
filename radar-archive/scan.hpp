#pragma once
// RadarScan: the one in-memory form of a decoded radar volume. The Level II
// decode builds it; the TDWR, ODIM and European readers build the same shape.
// Moments stay as the raw codes the radar sent, with their scale and offset;
// turning them into display codes or physical values is the consumers' work.
// A scan is built once and then only read: publish it as a SharedScan.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace radar_archive {

// ---------------------------------------------------------------- moments

// The words of one moment's gates, shared read-only. Most gates of a volume
// lie past its last echo, and their words are zero: a producer may hold only
// the words up to the last nonzero byte and imply the zeros after them, so a
// clear-air volume keeps a sixth of its words. Reads go through operator[],
// which answers zero past the held bytes; stored() is the held part alone.
// The Level II decode carves the held bytes from bulk blocks that the radials
// of a volume share (one allocation per record instead of one per moment);
// other producers hand over a vector of their own, of which the same part is
// kept. Copies share the words.
class GateWords {
 public:
  GateWords() = default;
  // A vector is the plain way for a producer to give its words.
  GateWords(std::vector<std::uint8_t> words);  // NOLINT(google-explicit-constructor)
  GateWords(std::initializer_list<std::uint8_t> words) : GateWords(std::vector<std::uint8_t>(words)) {}
  // Words that live in memory `owner` keeps alive.
  GateWords(std::shared_ptr<const void> owner, std::span<const std::uint8_t> words)
      : GateWords(std::move(owner), words, words.size()) {}
  // `size` bytes of which the first are `held` (never more than `size` of
  // them) and the rest zero.
  GateWords(std::shared_ptr<const void> owner, std::span<const std::uint8_t> held, std::size_t size);

  // The bytes up to and including the last nonzero one: what a producer
  // needs to hold of `words`.
  static std::size_t held_length(std::span<const std::uint8_t> words);

  // Bytes, the implied zeros included.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t operator[](std::size_t i) const { return i < held_.size() ? held_[i] : std::uint8_t{0}; }
  // The held bytes, never more than size(); every byte past them is zero.
  std::span<const std::uint8_t> stored() const { return held_; }
  // Every byte, the implied zeros written out.
  std::vector<std::uint8_t> bytes() const;

  // Equal words, wherever they live and however many zeros are held.
  friend bool operator==(const GateWords& a, const GateWords& b);

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> held_;
  std::size_t size_ = 0;
};

// The words that mark a gate below detection and a gate with no data, when a
// producer names its own; every other word is a value, 0 and 1 included.
struct StoredMarkers {
  std::optional<std::uint16_t> undetect;
  std::optional<std::uint16_t> nodata;

  bool operator==(const StoredMarkers&) const = default;
};

// The gates of one moment on one radial.
struct MomentData {
  std::uint16_t gate_count = 0;
  // Range to the centre of the first gate, signed: legacy Doppler cuts start
  // before the antenna (-375 m), so that gate n is centred at first + n * interval.
  std::int32_t first_gate_range_m = 0;
  std::uint16_t gate_interval_m = 0;
  std::uint8_t word_size_bits = 8;  // 8 or 16
  float scale = 0.0f;
  float offset = 0.0f;
  // One word per gate; a 16-bit word is two bytes, high byte first.
  GateWords values;
  // Words kept as stored with markers of their own (ODIM's undetect and
  // nodata) in place of the shared codes 0 and 1; Level II has none.
  std::optional<StoredMarkers> stored_markers;

  bool operator==(const MomentData&) const = default;
};

// What a raw code stands for under the shared code rule.
struct MomentValue {
  enum class Kind : std::uint8_t { BelowThreshold, RangeFolded, Value, NoData };
  Kind kind = Kind::BelowThreshold;
  float value = 0.0f;  // meaningful for Kind::Value only

  bool operator==(const MomentValue&) const = default;
};

// Number of gates whose words are actually present in `values` (never more
// than gate_count): a producer may hand over fewer bytes than announced.
std::size_t moment_gates_present(const MomentData& m);

// The raw word of `gate`, or nothing when the gate lies past the words present.
std::optional<std::uint16_t> moment_raw_code(const MomentData& m, std::size_t gate);

// Code 0 is below threshold, 1 range folded, any other c is (c - offset) / scale.
// With stored markers, the undetect word is below threshold, the nodata word
// no data and every other word a value.
// A scale of exactly zero marks codes that are the physical values themselves,
// 0 and 1 included.
MomentValue moment_code_value(const MomentData& m, std::uint16_t code);

// The code rule applied to one gate; nothing when the gate is not present.
std::optional<MomentValue> moment_gate_value(const MomentData& m, std::size_t gate);

// ---------------------------------------------------------------- radials

enum class RadialStatusKind : std::uint8_t {
  ElevationStart,      // 0
  Intermediate,        // 1
  ElevationEnd,        // 2
  VolumeStart,         // 3
  VolumeEnd,           // 4
  ElevationStartLast,  // 5: start of the last elevation of the pattern
  Other,               // any other code; `code` keeps it
};

// Position of the radial in its elevation and volume, with the code as sent.
struct RadialStatus {
  RadialStatusKind kind = RadialStatusKind::Intermediate;
  std::uint8_t code = 1;

  bool operator==(const RadialStatus&) const = default;
};

RadialStatus radial_status_from_code(std::uint8_t code);

// The seven moment slots of a radial, in the order the Level II moment blocks fill them.
enum class MomentSlot : std::uint8_t {
  Reflectivity,
  Velocity,
  SpectrumWidth,
  DifferentialReflectivity,
  DifferentialPhase,
  CorrelationCoefficient,
  SpecificDifferentialPhase,
};
inline constexpr std::size_t kMomentSlotCount = 7;

struct RadarRadial {
  std::int64_t collection_time_ms = 0;  // since 1970-01-01 00:00 UTC
  std::uint16_t azimuth_number = 0;     // index within its elevation, as sent
  float azimuth_deg = 0.0f;             // centre, clockwise from north
  float azimuth_spacing_deg = 0.0f;     // 0.5 or 1.0
  RadialStatus radial_status;
  std::uint8_t elevation_number = 0;
  float elevation_deg = 0.0f;  // measured
  std::optional<MomentData> reflectivity;
  std::optional<MomentData> velocity;
  std::optional<MomentData> spectrum_width;
  std::optional<MomentData> differential_reflectivity;
  std::optional<MomentData> differential_phase;
  std::optional<MomentData> correlation_coefficient;
  std::optional<MomentData> specific_differential_phase;

  bool operator==(const RadarRadial&) const = default;
};

std::optional<MomentData>& moment_slot(RadarRadial& radial, MomentSlot slot);
const std::optional<MomentData>& moment_slot(const RadarRadial& radial, MomentSlot slot);

// ---------------------------------------------------------------- sweeps and site

// One elevation scan: a run of radials sharing one elevation number.
struct RadarSweep {
  std::uint8_t elevation_number = 0;
  std::vector<RadarRadial> radials;  // arrival order

  bool operator==(const RadarSweep&) const = default;
};

struct RadarSite {
  // Four ASCII letters (KTLX); four zero bytes when the volume gave no readable one.
  std::array<char, 4> identifier{};
  float latitude_deg = 0.0f;
  float longitude_deg = 0.0f;           // negative west
  std::int16_t height_m = 0;            // above sea level
  std::uint16_t feedhorn_height_m = 0;  // above the ground

  bool operator==(const RadarSite&) const = default;
};

// The identifier as text; empty when it is four zero bytes.
std::string site_identifier(const RadarSite& site);

// ---------------------------------------------------------------- coverage pattern

enum class CoveragePatternKind : std::uint8_t { Vcp12, Vcp31, Vcp32, Vcp35, Vcp112, Vcp212, Vcp215, Other };
enum class PulseWidth : std::uint8_t { Short, Long, Unspecified };
enum class ChannelConfiguration : std::uint8_t { ConstantPhase, RandomPhase, Sz2Phase, Unspecified };
enum class Waveform : std::uint8_t {
  ContiguousSurveillance,
  ContiguousDopplerWithAmbiguityResolution,
  ContiguousDopplerWithoutAmbiguityResolution,
  Batch,
  StaggeredPulsePair,
  Unspecified,
};

struct ElevationCut {
  double elevation_deg = 0.0;     // commanded
  double azimuth_rate_dps = 0.0;  // negative for counter-clockwise
  ChannelConfiguration channel_configuration = ChannelConfiguration::Unspecified;
  Waveform waveform = Waveform::Unspecified;
  bool super_res_half_degree_azimuth = false;
  bool super_res_quarter_km_reflectivity = false;
  bool super_res_doppler_300km = false;
  bool super_res_dual_pol_300km = false;
  std::uint8_t surveillance_prf_number = 0;
  std::uint16_t surveillance_prf_pulse_count = 0;
  // Reflectivity, velocity, spectrum width, differential reflectivity,
  // differential phase, correlation coefficient.
  std::array<float, 6> snr_thresholds_db{};
  bool sails_cut = false;
  std::uint8_t sails_sequence = 0;
  bool mrle_cut = false;
  std::uint8_t mrle_sequence = 0;
  bool mpda_cut = false;
  bool base_tilt_cut = false;

  bool operator==(const ElevationCut&) const = default;
};

// A default-constructed pattern is the empty one a volume without a type-5
// message decodes to: number 0, kind Other, every flag and count zero.
struct CoveragePattern {
  std::uint16_t number = 0;
  CoveragePatternKind kind = CoveragePatternKind::Other;
  std::uint8_t version = 0;
  float velocity_resolution_mps = 0.0f;
  PulseWidth pulse_width = PulseWidth::Unspecified;
  bool sails = false;
  std::uint8_t sails_cuts = 0;
  bool mrle = false;
  std::uint8_t mrle_cuts = 0;
  bool mpda = false;
  bool base_tilt = false;
  std::uint8_t base_tilt_count = 0;
  bool sequence_active = false;
  bool truncated = false;
  std::vector<ElevationCut> elevation_cuts;  // message order

  bool operator==(const CoveragePattern&) const = default;
};

// The code helpers below turn the coverage-pattern message's words into the
// model's fields. Bits count from the least significant bit of the 16-bit word.
CoveragePatternKind coverage_pattern_kind(std::uint16_t number);
float velocity_resolution_mps(std::uint8_t code);  // 2 -> 0.5, 4 -> 1.0, else 0.0
PulseWidth pulse_width_from_code(std::uint8_t code);
ChannelConfiguration channel_configuration_from_code(std::uint8_t code);
Waveform waveform_from_code(std::uint8_t code);
// (code with its low three bits cleared) * 180 / 32768.
double cut_elevation_deg(std::uint16_t code);
// Bits 3..14 weighted 22.5 * 2^(k - 14); bit 15 is the sign.
double cut_azimuth_rate_dps(std::uint16_t code);
// Fills the pattern-wide flags from the sequencing and supplemental-data words.
void apply_pattern_flags(CoveragePattern& pattern, std::uint16_t sequencing, std::uint16_t supplemental);
// Fills a cut's flags from its super-resolution control byte and supplemental-data word.
void apply_cut_flags(ElevationCut& cut, std::uint8_t super_resolution, std::uint16_t supplemental);

// ---------------------------------------------------------------- scan

// A UTC instant to the millisecond, as the formats give volume times.
using ScanTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct RadarScan {
  CoveragePattern coverage_pattern;
  std::vector<RadarSweep> sweeps;  // in the order their radials arrived
  // Absent when the volume did not give the site's position.
  std::optional<RadarSite> site;
  // The volume's own date and time, by which it is labelled and ordered: a
  // Level II volume header's date and time (its first radial's collection
  // time when the header has none), an ODIM file's nominal what/date and
  // what/time. Absent when the volume gave neither.
  std::optional<ScanTime> volume_time;
  // Set when the file ended inside a record: the scan holds what came before,
  // and `warning` says what was missing, for the caller to show.
  bool partial = false;
  std::string warning;

  bool operator==(const RadarScan&) const = default;
};

// A published scan: shared read-only between threads.
using SharedScan = std::shared_ptr<const RadarScan>;

// Median of the radials' measured elevations; nothing for an empty sweep.
std::optional<float> sweep_elevation_deg(const RadarSweep& sweep);

// Tilts within this distance count as one.
inline constexpr double kTiltToleranceDeg = 0.15;

// The scan's tilts: sweep elevations sorted ascending, each dropped when it
// lies within kTiltToleranceDeg of the last one kept. A tilt index anywhere
// is an index into this list.
std::vector<float> scan_tilt_angles(std::span<const RadarSweep> sweeps);

}  // namespace radar_archive
