#include "radar-archive/scan.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace radar_archive {
namespace {

RadarSweep sweep_at(std::initializer_list<float> elevations) {
  RadarSweep s;
  for (float e : elevations) {
    RadarRadial r;
    r.elevation_deg = e;
    s.radials.push_back(r);
  }
  return s;
}

std::vector<RadarSweep> sweeps_at(std::initializer_list<float> one_radial_each) {
  std::vector<RadarSweep> out;
  for (float e : one_radial_each) out.push_back(sweep_at({e}));
  return out;
}

TEST(SweepElevation, IsTheMedianOfItsRadials) {
  EXPECT_FALSE(sweep_elevation_deg(RadarSweep{}).has_value());
  EXPECT_FLOAT_EQ(*sweep_elevation_deg(sweep_at({0.7f})), 0.7f);
  EXPECT_FLOAT_EQ(*sweep_elevation_deg(sweep_at({0.48f, 0.52f})), 0.5f);
  // Unsorted input, odd and even counts: an outlier does not move the median.
  EXPECT_FLOAT_EQ(*sweep_elevation_deg(sweep_at({0.9f, 0.5f, 7.0f})), 0.9f);
  EXPECT_FLOAT_EQ(*sweep_elevation_deg(sweep_at({7.0f, 0.4f, 0.6f, 0.5f})), 0.55f);
}

TEST(ScanTiltAngles, SortsAndDropsNearDuplicatesAgainstTheLastKept) {
  struct Case {
    std::vector<float> sweeps;
    std::vector<float> tilts;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{2.4f}, {2.4f}},
      {{0.48f, 0.53f, 0.90f, 0.50f, 1.30f}, {0.48f, 0.90f, 1.30f}},
      // 0.7 is compared with the kept 0.5, not with the dropped 0.6.
      {{0.5f, 0.6f, 0.7f}, {0.5f, 0.7f}},
      // A split cut (surveillance then Doppler at the same angle) is one tilt.
      {{0.5f, 0.5f, 1.45f, 1.45f, 0.51f, 2.4f}, {0.5f, 1.45f, 2.4f}},
  };
  for (const auto& c : cases) {
    std::vector<RadarSweep> sweeps;
    for (float e : c.sweeps) sweeps.push_back(sweep_at({e}));
    const auto tilts = scan_tilt_angles(sweeps);
    ASSERT_EQ(tilts.size(), c.tilts.size()) << "first sweep " << (c.sweeps.empty() ? -1 : c.sweeps[0]);
    for (std::size_t i = 0; i < tilts.size(); ++i) EXPECT_FLOAT_EQ(tilts[i], c.tilts[i]);
  }
}

TEST(ScanTiltAngles, SkipsEmptySweepsAndUsesEachSweepsMedian) {
  std::vector<RadarSweep> sweeps = sweeps_at({3.1f});
  sweeps.push_back(RadarSweep{});
  sweeps.push_back(sweep_at({0.45f, 0.52f, 0.49f}));
  const auto tilts = scan_tilt_angles(sweeps);
  ASSERT_EQ(tilts.size(), 2u);
  EXPECT_FLOAT_EQ(tilts[0], 0.49f);
  EXPECT_FLOAT_EQ(tilts[1], 3.1f);
}

// The words past a moment's last nonzero byte may be implied rather than
// held: every read sees the words as given, whichever way a producer hands
// them over, and equal words compare equal however many zeros are held.
TEST(GateWords, AVectorKeepsOnlyUpToTheLastNonzeroByteAndReadsBackEveryWord) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> words;
    std::size_t held;  // bytes a vector's words keep
  };
  const Case cases[] = {
      {"no words", {}, 0},
      {"all zero", {0, 0, 0, 0, 0}, 0},
      {"no zero", {7, 1, 255, 3}, 4},
      {"only the last gate", {0, 0, 0, 0, 9}, 5},
      {"only the first gate", {9, 0, 0, 0, 0}, 1},
      {"zeros between echoes", {4, 0, 0, 6, 0, 0, 0}, 4},
      // A 16-bit word 0x0100 ends in a zero byte: its high byte is held.
      {"a last word with a zero low byte", {0x00, 0x02, 0x01, 0x00, 0x00, 0x00}, 3},
  };
  const auto owner = std::make_shared<int>(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GateWords::held_length(c.words), c.held);
    const GateWords own(c.words);
    // A block's words as they lie, and only their held part.
    const GateWords whole(owner, std::span<const std::uint8_t>(c.words));
    const GateWords trimmed(owner, std::span<const std::uint8_t>(c.words).first(c.held), c.words.size());
    EXPECT_EQ(own.stored().size(), c.held);
    EXPECT_EQ(whole.stored().size(), c.words.size());
    EXPECT_EQ(trimmed.stored().size(), c.held);
    for (const GateWords* w : {&own, &whole, &trimmed}) {
      EXPECT_EQ(w->size(), c.words.size());
      EXPECT_EQ(w->empty(), c.words.empty());
      EXPECT_EQ(w->bytes(), c.words);
      for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ((*w)[i], c.words[i]) << "byte " << i;
      EXPECT_EQ(*w, own);
      EXPECT_EQ(own, *w);
    }
    // One more zero is one more gate, and a changed last gate another word.
    auto longer = c.words;
    longer.push_back(0);
    EXPECT_NE(own, GateWords(longer));
    EXPECT_NE(whole, GateWords(owner, std::span<const std::uint8_t>(longer)));
    if (!c.words.empty()) {
      auto changed = c.words;
      changed.back() ^= 1;
      EXPECT_NE(own, GateWords(changed));
      EXPECT_NE(whole, GateWords(changed));
      EXPECT_NE(GateWords(changed), trimmed);
    }
  }
}

TEST(GateWords, HeldBytesAreBoundedByTheSize) {
  const std::vector<std::uint8_t> block = {5, 0, 8, 0, 0, 3};
  const auto owner = std::make_shared<int>(0);
  const GateWords longer(owner, std::span(block).first(3), 12);
  EXPECT_EQ(longer.size(), 12u);
  EXPECT_EQ(longer.bytes(), (std::vector<std::uint8_t>{5, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The bytes past the size are not the moment's: never read, never compared.
  const GateWords cut(owner, std::span(block), 3);
  EXPECT_EQ(cut.stored().size(), 3u);
  EXPECT_EQ(cut.bytes(), (std::vector<std::uint8_t>{5, 0, 8}));
  EXPECT_EQ(cut[5], 0);
  EXPECT_EQ(cut, GateWords({5, 0, 8}));
  // Nothing held keeps nothing alive.
  const GateWords none(owner, {}, 2);
  EXPECT_EQ(none.bytes(), (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(owner.use_count(), 3);
}

TEST(MomentCodes, ReadTheImpliedZerosAsBelowThreshold) {
  // 16-bit words whose held bytes end inside the last nonzero word, and
  // gates past it that are all implied.
  MomentData m = {.gate_count = 4, .word_size_bits = 16, .scale = 1.0f, .values = {0x01, 0x02, 0x03, 0x00, 0, 0, 0, 0}, .stored_markers = std::nullopt};
  EXPECT_EQ(m.values.stored().size(), 3u);
  EXPECT_EQ(moment_gates_present(m), 4u);
  EXPECT_EQ(moment_raw_code(m, 0), 0x0102);
  EXPECT_EQ(moment_raw_code(m, 1), 0x0300);
  EXPECT_EQ(moment_raw_code(m, 3), 0);
  EXPECT_EQ(moment_gate_value(m, 3)->kind, MomentValue::Kind::BelowThreshold);
  EXPECT_FALSE(moment_raw_code(m, 4).has_value());
}

TEST(MomentCodes, FollowTheCodeRule) {
  MomentData m;
  m.word_size_bits = 16;
  m.scale = 32.0f;
  m.offset = 418.0f;
  m.gate_count = 3;
  m.values = {0x00, 0x00, 0x00, 0x01, 0x02, 0x00};
  EXPECT_EQ(moment_raw_code(m, 2), 0x0200);
  EXPECT_EQ(moment_gate_value(m, 0)->kind, MomentValue::Kind::BelowThreshold);
  EXPECT_EQ(moment_gate_value(m, 1)->kind, MomentValue::Kind::RangeFolded);
  const auto v = *moment_gate_value(m, 2);
  EXPECT_EQ(v.kind, MomentValue::Kind::Value);
  EXPECT_FLOAT_EQ(v.value, (512.0f - 418.0f) / 32.0f);

  MomentData byte = {.gate_count = 2, .word_size_bits = 8, .scale = 2.0f, .offset = 66.0f, .values = {44, 1}, .stored_markers = std::nullopt};
  EXPECT_FLOAT_EQ(moment_gate_value(byte, 0)->value, -11.0f);
  EXPECT_EQ(moment_gate_value(byte, 1)->kind, MomentValue::Kind::RangeFolded);

  // A zero scale means the codes are the values, 0 and 1 included.
  byte.scale = 0.0f;
  EXPECT_EQ(moment_gate_value(byte, 1), (MomentValue{MomentValue::Kind::Value, 1.0f}));
}

TEST(MomentCodes, NeverReadPastTheWordsPresent) {
  // Announces 4 gates of 16 bits but carries three bytes: one whole word.
  MomentData m = {.gate_count = 4, .word_size_bits = 16, .scale = 1.0f, .values = {0x01, 0x02, 0x03}, .stored_markers = std::nullopt};
  EXPECT_EQ(moment_gates_present(m), 1u);
  EXPECT_EQ(moment_raw_code(m, 0), 0x0102);
  EXPECT_FALSE(moment_raw_code(m, 1).has_value());
  EXPECT_FALSE(moment_gate_value(m, 3).has_value());
  // More bytes than gates: the gate count bounds the reading.
  MomentData extra = {.gate_count = 1, .word_size_bits = 8, .scale = 1.0f, .values = {5, 6, 7}, .stored_markers = std::nullopt};
  EXPECT_EQ(moment_gates_present(extra), 1u);
  EXPECT_FALSE(moment_raw_code(extra, 1).has_value());
}

TEST(RadialStatus, KeepsTheCodeOfUnknownStatuses) {
  EXPECT_EQ(radial_status_from_code(0).kind, RadialStatusKind::ElevationStart);
  EXPECT_EQ(radial_status_from_code(3).kind, RadialStatusKind::VolumeStart);
  EXPECT_EQ(radial_status_from_code(5).kind, RadialStatusKind::ElevationStartLast);
  EXPECT_EQ(radial_status_from_code(9), (RadialStatus{RadialStatusKind::Other, 9}));
}

TEST(MomentSlots, AddressTheSevenFieldsInBlockOrder) {
  RadarRadial r;
  for (std::size_t i = 0; i < kMomentSlotCount; ++i) {
    MomentData m;
    m.gate_count = static_cast<std::uint16_t>(i + 1);
    moment_slot(r, static_cast<MomentSlot>(i)) = m;
  }
  EXPECT_EQ(r.reflectivity->gate_count, 1);
  EXPECT_EQ(r.velocity->gate_count, 2);
  EXPECT_EQ(r.spectrum_width->gate_count, 3);
  EXPECT_EQ(r.differential_reflectivity->gate_count, 4);
  EXPECT_EQ(r.differential_phase->gate_count, 5);
  EXPECT_EQ(r.correlation_coefficient->gate_count, 6);
  EXPECT_EQ(r.specific_differential_phase->gate_count, 7);
}

TEST(CoveragePatternCodes, DecodeTheMessageWords) {
  EXPECT_EQ(coverage_pattern_kind(215), CoveragePatternKind::Vcp215);
  EXPECT_EQ(coverage_pattern_kind(35), CoveragePatternKind::Vcp35);
  EXPECT_EQ(coverage_pattern_kind(21), CoveragePatternKind::Other);
  EXPECT_EQ(velocity_resolution_mps(2), 0.5f);
  EXPECT_EQ(velocity_resolution_mps(4), 1.0f);
  EXPECT_EQ(velocity_resolution_mps(3), 0.0f);
  EXPECT_EQ(pulse_width_from_code(4), PulseWidth::Long);
  EXPECT_EQ(pulse_width_from_code(0), PulseWidth::Unspecified);
  EXPECT_EQ(channel_configuration_from_code(2), ChannelConfiguration::Sz2Phase);
  EXPECT_EQ(channel_configuration_from_code(3), ChannelConfiguration::Unspecified);
  EXPECT_EQ(waveform_from_code(1), Waveform::ContiguousSurveillance);
  EXPECT_EQ(waveform_from_code(5), Waveform::StaggeredPulsePair);
  EXPECT_EQ(waveform_from_code(0), Waveform::Unspecified);
  EXPECT_EQ(waveform_from_code(6), Waveform::Unspecified);

  // The low three bits of an angle code carry no weight.
  EXPECT_DOUBLE_EQ(cut_elevation_deg(88), 88 * 180.0 / 32768);
  EXPECT_DOUBLE_EQ(cut_elevation_deg(88 | 7), cut_elevation_deg(88));
  EXPECT_DOUBLE_EQ(cut_elevation_deg(0x4000), 90.0);
  // Azimuth rate: bit 14 weighs 22.5 deg/s, bit 15 is the sign.
  EXPECT_DOUBLE_EQ(cut_azimuth_rate_dps(0x4000), 22.5);
  EXPECT_DOUBLE_EQ(cut_azimuth_rate_dps(0xC000), -22.5);
  EXPECT_DOUBLE_EQ(cut_azimuth_rate_dps(3616 | 5), 3616 * 22.5 / 16384);
}

TEST(CoveragePatternCodes, SplitTheFlagWords) {
  CoveragePattern p;
  // SAILS with 3 cuts, MRLE with 2, MPDA, base tilt with 5.
  apply_pattern_flags(p, 0x6000, 0b101'1'1'000'010'1'011'1);
  EXPECT_TRUE(p.sails);
  EXPECT_EQ(p.sails_cuts, 3);
  EXPECT_TRUE(p.mrle);
  EXPECT_EQ(p.mrle_cuts, 2);
  EXPECT_TRUE(p.mpda);
  EXPECT_TRUE(p.base_tilt);
  EXPECT_EQ(p.base_tilt_count, 5);
  EXPECT_TRUE(p.sequence_active);
  EXPECT_TRUE(p.truncated);
  apply_pattern_flags(p, 0x2000, 0);
  EXPECT_FALSE(p.sails);
  EXPECT_FALSE(p.truncated);
  EXPECT_TRUE(p.sequence_active);

  ElevationCut c;
  apply_cut_flags(c, 0b1010, 0b1'1'0'011'1'010'1);
  EXPECT_FALSE(c.super_res_half_degree_azimuth);
  EXPECT_TRUE(c.super_res_quarter_km_reflectivity);
  EXPECT_FALSE(c.super_res_doppler_300km);
  EXPECT_TRUE(c.super_res_dual_pol_300km);
  EXPECT_TRUE(c.sails_cut);
  EXPECT_EQ(c.sails_sequence, 2);
  EXPECT_TRUE(c.mrle_cut);
  EXPECT_EQ(c.mrle_sequence, 3);
  EXPECT_TRUE(c.mpda_cut);
  EXPECT_TRUE(c.base_tilt_cut);
}

TEST(RadarSite, IdentifierTextIsEmptyForZeroBytes) {
  RadarSite s;
  EXPECT_EQ(site_identifier(s), "");
  s.identifier = {'K', 'L', 'O', 'T'};
  EXPECT_EQ(site_identifier(s), "KLOT");
}

}  // namespace
}  // namespace radar_archive
