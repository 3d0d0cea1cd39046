/*
 * Answers questions about a decoded radar volume and turns message codes into the model's fields.
 * Gate bytes are held without their trailing zeros, and the moment functions read them in a chain:
 * count the gates present, fetch the raw word, then apply the code rule. The pattern helpers are
 * pure translations of numbers and bit fields. Tilt angles build on the per-sweep median
 * elevation, so sweeps are reduced first and merged afterwards.
 */
#include "radar-archive/scan.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "base/numeric.hpp"

namespace radar_archive {

namespace {

bool bit(std::uint16_t word, int k) {
  return ((word >> k) & 1u) != 0;
}
// Takes `count` bits starting at bit `low`. For word 0x000D, low 1 and count 3, the shift gives 6
// and the mask 7 leaves 6.
std::uint8_t bits(std::uint16_t word, int low, int count) {
  return static_cast<std::uint8_t>((word >> low) & ((1u << count) - 1u));
}

}  // namespace

// Bytes {5, 0, 7, 0, 0} give size 5 with three bytes held. Words that are all zero keep their size
// but allocate no shared block.
GateWords::GateWords(std::vector<std::uint8_t> words) {
  const std::size_t held = held_length(words);
  size_ = words.size();
  if (held == 0) return;
  words.resize(held);
  words.shrink_to_fit();
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(words));
  // The span points into the vector's heap buffer, which stays put when the shared_ptr is moved,
  // so it must be taken after the resize and shrink.
  held_ = std::span<const std::uint8_t>(*owned);
  owner_ = std::move(owned);
}

GateWords::GateWords(std::shared_ptr<const void> owner, std::span<const std::uint8_t> held, std::size_t size)
    : size_(size) {
  // bytes() copies the held part into a buffer of `size_` bytes, so a longer span would overrun
  // it.
  held = held.first(std::min(held.size(), size));
  if (held.empty()) return;  // nothing to keep alive
  owner_ = std::move(owner);
  held_ = held;
}

std::size_t GateWords::held_length(std::span<const std::uint8_t> words) {
  std::size_t n = words.size();
  while (n > 0 && words[n - 1] == 0) --n;
  return n;
}

std::vector<std::uint8_t> GateWords::bytes() const {
  std::vector<std::uint8_t> out(size_, 0);
  std::ranges::copy(held_, out.begin());
  return out;
}

// Two equal objects may hold different numbers of trailing zeros. With size 4, held {5} equals
// held {5, 0}: the common prefix matches and what remains of the longer part is zero.
bool operator==(const GateWords& a, const GateWords& b) {
  if (a.size_ != b.size_) return false;
  const bool a_shorter = a.held_.size() <= b.held_.size();
  const std::span<const std::uint8_t> shorter = a_shorter ? a.held_ : b.held_;
  const std::span<const std::uint8_t> longer = a_shorter ? b.held_ : a.held_;
  return std::ranges::equal(shorter, longer.first(shorter.size())) &&
         std::ranges::all_of(longer.subspan(shorter.size()), [](std::uint8_t v) { return v == 0; });
}

// Any width other than 16 counts as one byte per gate. With gate_count 100 and 150 bytes of 16-bit
// words, 75 gates are present; an odd last byte is ignored.
std::size_t moment_gates_present(const MomentData& m) {
  const std::size_t word_bytes = m.word_size_bits == 16 ? 2 : 1;
  return std::min<std::size_t>(m.gate_count, m.values.size() / word_bytes);
}

std::optional<std::uint16_t> moment_raw_code(const MomentData& m, std::size_t gate) {
  if (gate >= moment_gates_present(m)) return std::nullopt;
  if (m.word_size_bits == 16) {
    // The bound above guarantees both bytes exist. Bytes 0x01 and 0x2C give 300.
    return static_cast<std::uint16_t>((m.values[2 * gate] << 8) | m.values[2 * gate + 1]);
  }
  return m.values[gate];
}

MomentValue moment_code_value(const MomentData& m, std::uint16_t code) {
  // Markers come before the scale test, so codes 0 and 1 are ordinary values here. An unset marker
  // equals no code, and undetect wins if both name the same word.
  if (const auto& marks = m.stored_markers) {
    if (code == marks->undetect) return {MomentValue::Kind::BelowThreshold, 0.0f};
    if (code == marks->nodata) return {MomentValue::Kind::NoData, 0.0f};
    return {MomentValue::Kind::Value, (static_cast<float>(code) - m.offset) / m.scale};
  }
  // Must precede the tests for 0 and 1, which are physical values at this scale, and it keeps the
  // division below from a zero divisor.
  if (m.scale == 0.0f) return {MomentValue::Kind::Value, static_cast<float>(code)};
  if (code == 0) return {MomentValue::Kind::BelowThreshold, 0.0f};
  if (code == 1) return {MomentValue::Kind::RangeFolded, 0.0f};
  // With scale 2 and offset 66, code 166 becomes 50.
  return {MomentValue::Kind::Value, (static_cast<float>(code) - m.offset) / m.scale};
}

std::optional<MomentValue> moment_gate_value(const MomentData& m, std::size_t gate) {
  const auto code = moment_raw_code(m, gate);
  if (!code) return std::nullopt;
  return moment_code_value(m, *code);
}

RadialStatus radial_status_from_code(std::uint8_t code) {
  // The cast relies on the enumerators standing in code order from 0 to 5.
  const auto kind = code <= 5 ? static_cast<RadialStatusKind>(code) : RadialStatusKind::Other;
  return {kind, code};
}

const std::optional<MomentData>& moment_slot(const RadarRadial& r, MomentSlot slot) {
  switch (slot) {
    case MomentSlot::Reflectivity:
      return r.reflectivity;
    case MomentSlot::Velocity:
      return r.velocity;
    case MomentSlot::SpectrumWidth:
      return r.spectrum_width;
    case MomentSlot::DifferentialReflectivity:
      return r.differential_reflectivity;
    case MomentSlot::DifferentialPhase:
      return r.differential_phase;
    case MomentSlot::CorrelationCoefficient:
      return r.correlation_coefficient;
    case MomentSlot::SpecificDifferentialPhase:
      break;
  }
  return r.specific_differential_phase;
}

std::optional<MomentData>& moment_slot(RadarRadial& r, MomentSlot slot) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting const away is valid because `r` itself is not const.
  return const_cast<std::optional<MomentData>&>(moment_slot(std::as_const(r), slot));
}

std::string site_identifier(const RadarSite& site) {
  if (std::ranges::all_of(site.identifier, [](char c) { return c == '\0'; })) return {};
  // The array has no terminator, so the length is passed explicitly.
  return std::string(site.identifier.data(), site.identifier.size());
}

CoveragePatternKind coverage_pattern_kind(std::uint16_t number) {
  switch (number) {
    case 12:
      return CoveragePatternKind::Vcp12;
    case 31:
      return CoveragePatternKind::Vcp31;
    case 32:
      return CoveragePatternKind::Vcp32;
    case 35:
      return CoveragePatternKind::Vcp35;
    case 112:
      return CoveragePatternKind::Vcp112;
    case 212:
      return CoveragePatternKind::Vcp212;
    case 215:
      return CoveragePatternKind::Vcp215;
    default:
      return CoveragePatternKind::Other;
  }
}

float velocity_resolution_mps(std::uint8_t code) {
  if (code == 2) return 0.5f;
  if (code == 4) return 1.0f;
  return 0.0f;
}

PulseWidth pulse_width_from_code(std::uint8_t code) {
  if (code == 2) return PulseWidth::Short;
  if (code == 4) return PulseWidth::Long;
  return PulseWidth::Unspecified;
}

ChannelConfiguration channel_configuration_from_code(std::uint8_t code) {
  return code <= 2 ? static_cast<ChannelConfiguration>(code) : ChannelConfiguration::Unspecified;
}

Waveform waveform_from_code(std::uint8_t code) {
  // Codes start at 1 and enumerators at 0, so code 0 must be excluded before subtracting.
  if (code >= 1 && code <= 5) return static_cast<Waveform>(code - 1);
  return Waveform::Unspecified;
}

double cut_elevation_deg(std::uint16_t code) {
  // Code 91 is masked to 88, which gives about 0.483 degrees.
  return static_cast<double>(code & 0xfff8u) * 180.0 / 32768.0;
}

double cut_azimuth_rate_dps(std::uint16_t code) {
  // Sign and magnitude, not two's complement: 0x4000 gives 22.5 and 0xC000 gives -22.5.
  const double magnitude = static_cast<double>(code & 0x7ff8u) * 22.5 / 16384.0;
  return bit(code, 15) ? -magnitude : magnitude;
}

void apply_pattern_flags(CoveragePattern& p, std::uint16_t sequencing, std::uint16_t supplemental) {
  p.sails = bit(supplemental, 0);
  p.sails_cuts = bits(supplemental, 1, 3);
  p.mrle = bit(supplemental, 4);
  p.mrle_cuts = bits(supplemental, 5, 3);
  p.mpda = bit(supplemental, 11);
  p.base_tilt = bit(supplemental, 12);
  p.base_tilt_count = bits(supplemental, 13, 3);
  p.sequence_active = bit(sequencing, 13);
  p.truncated = bit(sequencing, 14);
}

// The low eight supplemental bits are laid out as in the pattern-wide word, but the MPDA and
// base-tilt flags sit at bits 9 and 10 instead of 11 and 12, so the two words are not
// interchangeable.
void apply_cut_flags(ElevationCut& c, std::uint8_t super_resolution, std::uint16_t supplemental) {
  c.super_res_half_degree_azimuth = bit(super_resolution, 0);
  c.super_res_quarter_km_reflectivity = bit(super_resolution, 1);
  c.super_res_doppler_300km = bit(super_resolution, 2);
  c.super_res_dual_pol_300km = bit(super_resolution, 3);
  c.sails_cut = bit(supplemental, 0);
  c.sails_sequence = bits(supplemental, 1, 3);
  c.mrle_cut = bit(supplemental, 4);
  c.mrle_sequence = bits(supplemental, 5, 3);
  c.mpda_cut = bit(supplemental, 9);
  c.base_tilt_cut = bit(supplemental, 10);
}

std::optional<float> sweep_elevation_deg(const RadarSweep& sweep) {
  if (sweep.radials.empty()) return std::nullopt;
  std::vector<float> angles;
  angles.reserve(sweep.radials.size());
  for (const auto& r : sweep.radials) angles.push_back(r.elevation_deg);
  // Sorts a copy, leaving the radials in arrival order. Comparing floats with < is no valid sort
  // order once a NaN is present, hence the key.
  std::ranges::sort(angles, {}, [](float a) { return base::total_order_key(a); });
  const std::size_t n = angles.size();
  if (n % 2 == 1) return angles[n / 2];
  return (angles[n / 2 - 1] + angles[n / 2]) / 2.0f;
}

std::vector<float> scan_tilt_angles(std::span<const RadarSweep> sweeps) {
  std::vector<float> angles;
  angles.reserve(sweeps.size());
  for (const auto& s : sweeps) {
    // Empty sweeps add no angle, so a tilt index is not a sweep index.
    if (auto a = sweep_elevation_deg(s)) angles.push_back(*a);
  }
  std::ranges::sort(angles, {}, [](float a) { return base::total_order_key(a); });
  if (angles.size() < 2) return angles;
  std::vector<float> tilts{angles.front()};
  for (std::size_t i = 1; i < angles.size(); ++i) {
    // Against the last kept angle, so a chain of close angles cannot creep upward.
    const double distance = std::abs(static_cast<double>(angles[i]) - static_cast<double>(tilts.back()));
    // Angles 0.50, 0.60 and 0.70 yield 0.50 and 0.70. The negated test also keeps an angle whose
    // distance is NaN.
    if (!(distance < kTiltToleranceDeg)) tilts.push_back(angles[i]);
  }
  return tilts;
}

}  // namespace radar_archive
