/*
 * Checks how a radar volume becomes a sweep image: 720 half-degree rows of one-byte codes, where 0
 * is no data, 1 is range folded and 2 to 255 span the value range of the moment. Small hand-made
 * scans pin down the code rule, the choice of sweep and radial, overwriting within a row, word
 * formats and the derivation of KDP from differential phase. The later tests run build_sweep_image
 * on recorded volumes and compare it with a separate decoding written out in the test, then check
 * that derived KDP grows with rain intensity. Expected codes mostly come from encode_sweep_value,
 * so its own test near the top underpins the others.
 */
#include "dezova/analysis/sweep_image.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "dezova/analysis/dealias.hpp"
#include "dezova/tests/radar_scan_fixtures.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

using radar_archive::MomentData;
using radar_archive::RadarRadial;
using radar_archive::RadarScan;
using radar_archive::RadarSweep;
using scan_fixtures::moment8;
using scan_fixtures::radial;
using scan_fixtures::word8;

// Counts range-folded gates (code 1) as well as gates with a value; only no data is left out.
std::size_t row_nonzero(const SweepImage& img, std::size_t row) {
  std::size_t n = 0;
  for (std::size_t g = 0; g < img.gate_count; ++g) n += img.code_at(row, g) != 0;
  return n;
}

// The code is 2 plus the truncated share of 253 steps. Values outside the range are clamped to 2
// or 255, so a real value cannot turn into one of the two reserved codes.
TEST(SweepCodeRule, EncodesOverTheMomentRangeAndDecodesBack) {
  struct Case {
    Moment m;
    float v;
    std::uint8_t code;
  };
  const Case cases[] = {
      {Moment::Reflectivity, -32.0f, 2},
      {Moment::Reflectivity, 95.0f, 255},
      {Moment::Reflectivity, -40.0f, 2},
      {Moment::Reflectivity, 120.0f, 255},
      {Moment::Reflectivity, 31.5f, 128},  // 253 * 63.5 / 127 = 126.5 -> 126, + 2
      {Moment::CorrelationCoefficient, 1.05f, 255},
      {Moment::Velocity, 0.0f, 128},
      {Moment::Velocity, std::nanf(""), 2},  // a NaN cannot become "no data"
  };
  for (const auto& c : cases) {
    const auto [lo, hi] = value_range(c.m);
    EXPECT_EQ(encode_sweep_value(c.v, lo, hi), c.code) << moment_label(c.m) << " " << c.v;
  }
  // The reserved codes have no value to return, which lets callers tell missing and folded gates
  // from weak ones.
  EXPECT_EQ(decode_sweep_code(0, -32, 95), std::nullopt);
  EXPECT_EQ(decode_sweep_code(1, -32, 95), std::nullopt);
  EXPECT_FLOAT_EQ(*decode_sweep_code(2, -32, 95), -32.0f);
  EXPECT_FLOAT_EQ(*decode_sweep_code(255, -32, 95), 95.0f);
  // Every code decodes to a value that codes back to itself.
  for (int c = 2; c <= 255; ++c) {
    const auto v = *decode_sweep_code(static_cast<std::uint8_t>(c), -2.0f, 8.0f);
    // Encoding truncates, so a decoded value that is a hair low would drop to the code below. The
    // nudge of 0.00001 is tiny against a step of 10 / 253, about 0.04.
    EXPECT_EQ(encode_sweep_value(v + 1e-5f, -2.0f, 8.0f), c);
  }
}

TEST(SweepAzimuthRow, HalfDegreeRowsWrapAroundNorth) {
  EXPECT_EQ(sweep_azimuth_row(0.0f), 0u);
  EXPECT_EQ(sweep_azimuth_row(0.49f), 0u);
  EXPECT_EQ(sweep_azimuth_row(0.5f), 1u);
  EXPECT_EQ(sweep_azimuth_row(359.9f), 719u);
  EXPECT_EQ(sweep_azimuth_row(360.0f), 0u);
  EXPECT_EQ(sweep_azimuth_row(-0.1f), 719u);
  EXPECT_EQ(sweep_azimuth_row(725.3f), sweep_azimuth_row(5.3f));
}

// One sweep of reflectivity at 0.5 deg with the given radials.
RadarScan one_sweep(std::vector<RadarRadial> radials, std::uint8_t elevation_number = 1) {
  RadarScan scan;
  scan.site = scan_fixtures::site();
  RadarSweep s;
  s.elevation_number = elevation_number;
  s.radials = std::move(radials);
  scan.sweeps.push_back(std::move(s));
  return scan;
}

RadarRadial ref_radial(float az, std::vector<std::uint8_t> words, float elev = 0.5f) {
  auto r = radial(az, elev);
  // With the default scale and offset of moment8 a word w stands for (w - 66) / 2 dBZ, so word 100
  // is 17 dBZ.
  r.reflectivity = moment8(std::move(words));
  return r;
}

TEST(BuildSweepImage, FailuresInTheOrderTheChecksRun) {
  auto scan = one_sweep({ref_radial(10.0f, {100, 100})});
  // The index is checked against the tilt list before any sweep is looked at.
  EXPECT_EQ(build_sweep_image(scan, Moment::Reflectivity, 1, nullptr).error(),
            "tilt 1 out of range: the volume has 1 tilt (0 to 0)");
  // This scan has no site either, yet the message is about the tilt: the tilt check comes before
  // the one for site metadata.
  EXPECT_EQ(build_sweep_image(RadarScan{}, Moment::Reflectivity, 0, nullptr).error(),
            "tilt 0 out of range: the volume holds no sweeps");
  EXPECT_EQ(build_sweep_image(scan, Moment::Velocity, 0, nullptr).error(),
            "no sweep at tilt 0 (0.50deg) carries VEL");
  // The radial has neither a KDP slot nor differential phase to derive it from, and the message
  // names the moment that was asked for.
  EXPECT_EQ(build_sweep_image(scan, Moment::SpecificDifferentialPhase, 0, nullptr).error(),
            "no sweep at tilt 0 (0.50deg) carries KDP");
  // Reflectivity at tilt 0 is present in this scan, so the absent site is the only thing left to
  // fail on.
  scan.site.reset();
  EXPECT_EQ(build_sweep_image(scan, Moment::Reflectivity, 0, nullptr).error(), "scan has no site metadata");
}

TEST(BuildSweepImage, FieldsAndGateGeometryComeFromTheFirstRadialCarryingTheMoment) {
  auto first = radial(0.25f, 0.48f);  // no reflectivity: skipped for geometry
  // Its gates start at 0.5 km and are 1 km apart, so geometry taken from the wrong radial or
  // moment would show up in the checks below.
  first.velocity = moment8({2, 3, 4}, 2.0f, 129.0f, 500, 1000);
  auto second = ref_radial(0.75f, {word8(10), word8(20), word8(30), word8(40)}, 0.52f);
  auto scan = one_sweep({first, second});
  auto img = build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->az_bins, 720u);
  EXPECT_EQ(img->gate_count, 4u);
  EXPECT_EQ(img->codes.size(), 720u * 4);
  EXPECT_FLOAT_EQ(img->first_gate_km, 2.125f);
  EXPECT_FLOAT_EQ(img->gate_interval_km, 0.25f);
  EXPECT_FLOAT_EQ(img->radar_lat, 35.0f);
  EXPECT_FLOAT_EQ(img->radar_lon, -97.0f);
  // The radial without reflectivity still counts towards the elevation.
  EXPECT_FLOAT_EQ(img->elevation_deg, 0.5f);  // median of 0.48 and 0.52
  EXPECT_EQ(img->value_min, -32.0f);
  EXPECT_EQ(img->value_max, 95.0f);
  EXPECT_EQ(img->moment, Moment::Reflectivity);
  // Azimuth 0.75 lies in row 1, the second half degree.
  EXPECT_EQ(img->code_at(1, 0), encode_sweep_value(10, -32, 95));
  EXPECT_EQ(img->code_at(1, 3), encode_sweep_value(40, -32, 95));
  EXPECT_EQ(row_nonzero(*img, 0), 0u);  // the first radial has no reflectivity
}

TEST(BuildSweepImage, FirstGateBeforeTheAntennaKeepsItsSign) {
  // A legacy Doppler cut: the first gate centred 375 m behind the antenna.
  auto r = radial(0.25f, 0.5f);
  // The first gate range is signed. Read as an unsigned 16-bit number, -375 m would become 65161 m
  // and push the image more than 65 km outwards.
  r.velocity = moment8({2, 3, 4, 5}, 2.0f, 129.0f, -375, 250);
  auto img = build_sweep_image(one_sweep({r}), Moment::Velocity, 0, nullptr);
  ASSERT_TRUE(img) << img.error();
  EXPECT_FLOAT_EQ(img->first_gate_km, -0.375f);
  EXPECT_FLOAT_EQ(img->gate_interval_km, 0.25f);
}

// Sweeps 1, 2 and 4 all belong to the lowest tilt. Each sweep carries its own word, so the
// resulting code tells which of them was used.
TEST(BuildSweepImage, SplitCutsPickTheFirstSweepCarryingTheMoment) {
  RadarScan scan;
  scan.site = scan_fixtures::site();
  const auto sweep = [](std::uint8_t number, float elev, bool ref, bool vel, std::uint8_t word) {
    RadarSweep s;
    s.elevation_number = number;
    auto r = radial(100.0f, elev, number);
    if (ref) r.reflectivity = moment8({word});
    if (vel) r.velocity = moment8({word}, 2.0f, 129.0f);
    s.radials.push_back(r);
    return s;
  };
  scan.sweeps.push_back(sweep(1, 0.48f, true, false, 100));  // surveillance cut
  scan.sweeps.push_back(sweep(2, 0.50f, true, true, 110));   // Doppler cut
  scan.sweeps.push_back(sweep(3, 1.45f, true, true, 120));
  scan.sweeps.push_back(sweep(4, 0.52f, true, true, 130));  // supplemental low cut
  // Returns 0, the code for no data, when the build fails, so the comparison fails as well and no
  // empty result is dereferenced.
  const auto code = [&](Moment m) {
    auto img = build_sweep_image(scan, m, 0, nullptr);
    EXPECT_TRUE(img) << img.error();
    return img ? img->code_at(sweep_azimuth_row(100.0f), 0) : 0;
  };
  // Sweep 1 comes first and carries reflectivity, so word 100 is used, not 110 or 130 from the
  // later cuts of the same tilt.
  EXPECT_EQ(code(Moment::Reflectivity), encode_sweep_value((100 - 66) / 2.0f, -32, 95));
  // Sweep 1 has no velocity, so the search moves on to sweep 2: word 110 stands for (110 - 129) /
  // 2 = -9.5 m/s.
  EXPECT_EQ(code(Moment::Velocity), encode_sweep_value((110 - 129) / 2.0f, -127, 127));
  // Tilt 1 is the 1.45° sweep; the supplemental cut at 0.52° does not form a tilt of its own.
  auto upper = build_sweep_image(scan, Moment::Reflectivity, 1, nullptr);
  ASSERT_TRUE(upper);
  EXPECT_FLOAT_EQ(upper->elevation_deg, 1.45f);
}

TEST(BuildSweepImage, RadialsLandInOneRowEachAndNothingSpreads) {
  std::vector<RadarRadial> radials;
  // Radials at 0.5, 1.5 and so on fall into the odd rows 1, 3 up to 719, which leaves the even
  // rows empty.
  for (int d = 0; d < 360; ++d) radials.push_back(ref_radial(static_cast<float>(d) + 0.5f, {100}));
  radials.push_back(ref_radial(359.9f, {120}));  // row 719, already taken by 359.5 -> overwrites
  auto img = build_sweep_image(one_sweep(radials), Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(img);
  std::size_t filled = 0;
  for (std::size_t row = 0; row < 720; ++row) filled += row_nonzero(*img, row);
  // Each radial has a single gate, so this is also the number of filled rows. The extra radial
  // shares row 719 and adds nothing to it.
  EXPECT_EQ(filled, 360u);
  EXPECT_NE(img->code_at(1, 0), 0);  // 0.5 deg
  EXPECT_EQ(img->code_at(2, 0), 0);  // between 1-degree radials
  // Word 120 is (120 - 66) / 2 = 27 dBZ, the value of the later radial.
  EXPECT_EQ(img->code_at(719, 0), encode_sweep_value(27, -32, 95));
}

// The first radial carrying the moment sets the gate count, and radials with another count are
// skipped. Among the rest the later one wins, gate by gate, but only as far as its words go.
TEST(BuildSweepImage, LaterRadialOfARowOverwritesWhereItHasWords) {
  std::vector<RadarRadial> radials = {
      ref_radial(45.1f, {100, 100, 100, 100}),
      ref_radial(45.2f, {0, 1}),                     // writes no-data and range-folded over 100
      ref_radial(45.3f, {100, 100, 100, 100, 100}),  // another gate count: left out entirely
  };
  auto img = build_sweep_image(one_sweep(radials), Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(img);
  // All three azimuths fall into row 90, from 45.0 to 45.5 degrees.
  const std::size_t row = sweep_azimuth_row(45.1f);
  ASSERT_EQ(img->gate_count, 4u);
  const auto c100 = encode_sweep_value(17, -32, 95);
  // The second radial announces 2 gates but it must share the first's count to be used.
  EXPECT_EQ(img->code_at(row, 0), c100);
  // With a matching count the second radial is accepted: its two words replace gates 0 and 1, and
  // gates 2 and 3 keep what the first radial wrote.
  radials[1].reflectivity->gate_count = 4;  // announces 4 gates, carries 2 words
  img = build_sweep_image(one_sweep(radials), Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(img);
  // No data overwrites a value too; a later radial is not merged only where it is stronger.
  EXPECT_EQ(img->code_at(row, 0), 0);
  EXPECT_EQ(img->code_at(row, 1), 1);
  EXPECT_EQ(img->code_at(row, 2), c100);
  EXPECT_EQ(img->code_at(row, 3), c100);
}

TEST(BuildSweepImage, SixteenBitWordsAndZeroScale) {
  auto r = radial(90.0f, 0.5f);
  MomentData m;
  m.gate_count = 3;
  // Two bytes per word with the high byte first, so six bytes make three gates: 0x02 0x00 is 512,
  // and 512 / 100 is 5.12.
  m.word_size_bits = 16;
  m.scale = 100.0f;
  m.offset = 0.0f;
  m.values = {0x00, 0x00, 0x00, 0x01, 0x02, 0x00};  // below threshold, folded, 512 -> 5.12 dB
  r.differential_reflectivity = m;
  auto phi = moment8({0, 1, 200});
  // A scale of 0 cannot be divided by, so it switches off both the conversion and the special
  // meaning of words 0 and 1.
  phi.scale = 0.0f;  // the words are the values themselves, 0 and 1 included
  r.differential_phase = phi;
  auto scan = one_sweep({r});
  auto zdr = build_sweep_image(scan, Moment::DifferentialReflectivity, 0, nullptr);
  ASSERT_TRUE(zdr);
  const std::size_t row = sweep_azimuth_row(90.0f);
  EXPECT_EQ(zdr->code_at(row, 0), 0);
  EXPECT_EQ(zdr->code_at(row, 1), 1);
  // 5.12 lies 13.02 above -7.9 in a range of 15.8; 253 * 13.02 / 15.8 truncates to 208, giving
  // code 210.
  EXPECT_EQ(zdr->code_at(row, 2), encode_sweep_value(5.12f, -7.9f, 7.9f));
  auto p = build_sweep_image(scan, Moment::DifferentialPhase, 0, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->code_at(row, 0), 2);  // value 0 -> value_min
  // One degree is less than a step of 360 / 253, so this too comes out as code 2: a value, not
  // range folded.
  EXPECT_EQ(p->code_at(row, 1), encode_sweep_value(1, 0, 360));
  EXPECT_EQ(p->code_at(row, 2), encode_sweep_value(200, 0, 360));
}

TEST(BuildSweepImage, DealiasFlagOnlyMattersForVelocity) {
  auto scan = scan_fixtures::full_scan({0.5f}, [](RadarRadial& r, std::size_t, int row) {
    // The first gate varies with the row, and folded, missing and plain words follow, so any
    // change made by the velocity path would show in the codes.
    r.reflectivity = moment8({static_cast<std::uint8_t>(row % 250 + 2), 1, 0, 90});
  });
  auto a = build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
  DealiasReferences refs;
  // Non-null references ask for dealiasing, which must leave reflectivity untouched.
  auto b = build_sweep_image(scan, Moment::Reflectivity, 0, &refs);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->codes, b->codes);
  EXPECT_EQ(refs.size(), 0u);  // nothing to dealias, nothing stored
}

// Differential phase words with scale 1, offset 0 (a word is the value in degrees).
RadarScan phase_scan(const std::vector<std::vector<std::uint8_t>>& rows_words, float interval_km = 0.25f) {
  // The word patterns are dealt out to the rows in turn, so a single pattern fills the whole
  // circle; rows_words must not be empty.
  return scan_fixtures::full_scan({0.5f}, [&](RadarRadial& r, std::size_t, int row) {
    auto m = moment8(rows_words[static_cast<std::size_t>(row) % rows_words.size()], 1.0f, 0.0f, 2125,
                     static_cast<std::uint16_t>(interval_km * 1000));
    r.differential_phase = m;
  });
}

TEST(BuildSweepImage, KdpIsHalfThePhaseSlopePerKm) {
  // 2 degrees per gate over 0.25 km gates: 8 deg/km two-way, 4 deg/km one-way.
  std::vector<std::uint8_t> ramp;
  for (int g = 0; g < 20; ++g) ramp.push_back(static_cast<std::uint8_t>(10 + 2 * g));
  auto img = build_sweep_image(phase_scan({ramp}), Moment::SpecificDifferentialPhase, 0, nullptr);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->value_min, -2.0f);
  EXPECT_EQ(img->value_max, 8.0f);
  // First, middle and last row, since the same ramp was put into all of them.
  for (std::size_t row : {0u, 359u, 719u}) {
    for (std::size_t g = 0; g < 20; ++g) {
      // The slope is fitted over nine gates centred on g. Gates 0 to 3 and 16 to 19 lack a full
      // window and stay no data.
      if (g < 4 || g + 4 >= 20)
        EXPECT_EQ(img->code_at(row, g), 0) << g;
      else
        EXPECT_EQ(img->code_at(row, g), encode_sweep_value(4.0f, -2, 8)) << g;
    }
  }
}

TEST(BuildSweepImage, KdpSkipsThinWindowsAndUnwrapsAcrossNorthOfThePhase) {
  // The phase rises 6 deg per gate through 360 -> 0. Word w stands for
  // (w - 2) / scale degrees, so words 0 and 1 never occur in the run.
  std::vector<std::uint8_t> words;
  // Spreads 360 degrees over 254 words, starting at word 2.
  const float scale = 254.0f / 360.0f;
  for (int g = 0; g < 16; ++g) {
    // The phase reaches 360 at gate 5 and restarts at 0. Without unwrapping, a window across gates
    // 4 and 5 would see a drop of 354 degrees instead of a rise of 6.
    const float deg = std::fmod(330.0f + 6.0f * static_cast<float>(g), 360.0f);
    words.push_back(static_cast<std::uint8_t>(std::lround(deg * scale + 2)));
  }
  auto scan = scan_fixtures::full_scan({0.5f}, [&](RadarRadial& r, std::size_t, int row) {
    r.differential_phase = moment8(words, scale, 2.0f);
    if (row == 5) {
      // Only four gates with values in every window: nothing derived.
      std::vector<std::uint8_t> sparse(16, 0);
      // Keeping gates 0, 3, 6, 9, 12 and 15 puts three values into each window of nine, below the
      // five that are needed.
      for (int g = 0; g < 16; g += 3)
        sparse[static_cast<std::size_t>(g)] = words[static_cast<std::size_t>(g)];
      r.differential_phase = moment8(sparse, scale, 2.0f);
    }
  });
  auto img = build_sweep_image(scan, Moment::SpecificDifferentialPhase, 0, nullptr);
  ASSERT_TRUE(img);
  // 6 deg per gate over 0.25 km: 12 deg/km one-way, clamped to the top code.
  for (std::size_t g = 4; g < 12; ++g) {
    // 6 degrees per 0.25 km is 24 deg/km two-way and half of that one-way; 12 is above the range's
    // top of 8.
    EXPECT_EQ(img->code_at(0, g), 255) << g;
    // Row 5 shows that thin windows give no data instead of a slope from too few points.
    EXPECT_EQ(img->code_at(5, g), 0) << g;
  }
  // Fewer than nine gates: an image of zeros.
  words.resize(8);
  auto small = scan_fixtures::full_scan(
      {0.5f}, [&](RadarRadial& r, std::size_t, int) { r.differential_phase = moment8(words, scale, 2.0f); });
  // Eight gates cannot hold one full window, yet this counts as success: the image keeps its size
  // and simply has no values.
  img = build_sweep_image(small, Moment::SpecificDifferentialPhase, 0, nullptr);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->gate_count, 8u);
  EXPECT_TRUE(std::ranges::all_of(img->codes, [](auto c) { return c == 0; }));
}

// The result is one flag per moment for the whole volume, indexed by the Moment value; it does not
// say which tilt carries the moment.
TEST(AvailableMoments, KdpFromItsOwnSlotOrDerivableFromDifferentialPhase) {
  EXPECT_EQ(available_moments({}), (std::array<bool, 7>{}));
  RadarSweep s;
  auto r = radial(0, 0.5f);
  r.velocity = moment8({2});
  s.radials.push_back(r);
  RadarSweep t;
  auto q = radial(0, 1.5f);
  q.differential_phase = moment8({2});
  // With the KDP slot empty, the KDP flag expected below can only come from the phase.
  q.specific_differential_phase = std::nullopt;
  t.radials.push_back(q);
  // Two carried moments set three flags: velocity from s, phase from t, and KDP because it can be
  // derived from that phase.
  EXPECT_EQ(available_moments({s, t}), (std::array<bool, 7>{false, true, false, false, true, true, false}));
  // KDP carried by the file (ODIM volumes) is available without any phase.
  RadarSweep u;
  auto k = radial(0, 0.5f);
  k.specific_differential_phase = moment8({2});
  u.radials.push_back(k);
  // Derivation works one way only: KDP in the file does not make phase available.
  EXPECT_EQ(available_moments({u}), (std::array<bool, 7>{false, false, false, false, false, true, false}));
}

TEST(BuildSweepImage, KdpOfTheFileIsShownAsItIsAndDerivedOnlyWithoutIt) {
  // Words 102, 152 of scale 10 and offset 2 stand for 10 and 15 deg/km; the
  // phase beside them rises 2 deg per 0.25 km gate (derived: 4 deg/km).
  std::vector<std::uint8_t> kdp_words(20, 102), phase;
  kdp_words[7] = 152;
  kdp_words[0] = 0;  // below threshold stays no data
  kdp_words[1] = 1;  // range folded stays folded
  for (int g = 0; g < 20; ++g) phase.push_back(static_cast<std::uint8_t>(10 + 2 * g));
  struct Case {
    bool with_kdp, with_phase;
  };
  // The middle case, with both present, shows that the KDP in the file takes precedence over the
  // derived one.
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(::testing::Message() << "kdp " << c.with_kdp << ", phase " << c.with_phase);
    auto scan = scan_fixtures::full_scan({0.5f}, [&](RadarRadial& r, std::size_t, int) {
      if (c.with_kdp) r.specific_differential_phase = moment8(kdp_words, 10.0f, 2.0f, 2125, 250);
      if (c.with_phase) r.differential_phase = moment8(phase, 1.0f, 0.0f, 2125, 250);
    });
    auto img = build_sweep_image(scan, Moment::SpecificDifferentialPhase, 0, nullptr);
    ASSERT_TRUE(img) << img.error();
    for (std::size_t row : {0u, 400u}) {
      if (c.with_kdp) {
        EXPECT_EQ(img->code_at(row, 0), 0);
        EXPECT_EQ(img->code_at(row, 1), 1);
        // 10 and 15 deg/km both exceed the top of 8 and are clamped to code 255, well apart from
        // the 153 that a derived 4 deg/km gives.
        EXPECT_EQ(img->code_at(row, 5), encode_sweep_value(10.0f, -2, 8));
        EXPECT_EQ(img->code_at(row, 7), encode_sweep_value(15.0f, -2, 8));
        EXPECT_EQ(img->code_at(row, 19), encode_sweep_value(10.0f, -2, 8));  // no window trimmed off
      } else {
        // Gates 1 and 19 lie in the outer four of the row, where the derivation has no full
        // window.
        EXPECT_EQ(img->code_at(row, 1), 0);
        EXPECT_EQ(img->code_at(row, 7), encode_sweep_value(4.0f, -2, 8));
        EXPECT_EQ(img->code_at(row, 19), 0);
      }
    }
  }
}

// ---------------------------------------------------------------- real volumes

class RealSweepImage : public ::testing::TestWithParam<const char*> {};

TEST_P(RealSweepImage, EveryMomentAtTheLowestAndAHigherTilt) {
  GUSTLINE_REQUIRE_DATA(path, std::string("level2/") + GetParam());
  const RadarScan* scan = scan_fixtures::real_volume(GetParam());
  ASSERT_NE(scan, nullptr) << path;
  const auto tilts = radar_archive::scan_tilt_angles(scan->sweeps);
  // Tilt index 3 is used below, so the volume needs at least four tilts.
  ASSERT_GE(tilts.size(), 4u);
  const auto available = available_moments(scan->sweeps);
  for (std::size_t tilt : {std::size_t{0}, std::size_t{3}}) {
    for (Moment m : kAllMoments) {
      if (!available[static_cast<std::size_t>(m)]) continue;
      SCOPED_TRACE(::testing::Message() << GetParam() << " tilt " << tilt << " " << moment_label(m));
      auto img = build_sweep_image(*scan, m, tilt, nullptr);
      // A moment found somewhere in the volume may still be absent at this tilt. That is the one
      // error accepted here; others fail the test.
      if (!img) {
        // Legacy split cuts: the upper tilts of some patterns carry no dual-pol moments.
        EXPECT_NE(img.error().find("no sweep at tilt"), std::string::npos) << img.error();
        continue;
      }
      EXPECT_EQ(img->az_bins, 720u);
      ASSERT_EQ(img->codes.size(), 720u * img->gate_count);
      EXPECT_NEAR(img->elevation_deg, tilts[tilt], 0.15);
      // The chosen sweep: the first within reach that carries the moment
      // (KDP: its own slot, or differential phase to derive it from).
      auto has = [](const RadarSweep& s, radar_archive::MomentSlot slot) {
        return std::ranges::any_of(
            s.radials, [&](const RadarRadial& r) { return radar_archive::moment_slot(r, slot).has_value(); });
      };
      auto slot_of = [&](const RadarSweep& s) {
        // The choice is made per sweep and only for KDP: a sweep without its own KDP slot is
        // judged by its phase.
        return m == Moment::SpecificDifferentialPhase && !has(s, moment_source_slot(m))
                   ? radar_archive::MomentSlot::DifferentialPhase
                   : moment_source_slot(m);
      };
      const RadarSweep* sweep = nullptr;
      // Repeats the search independently of the code under test: file order, elevation within
      // 0.15° of the tilt, first match wins.
      for (const auto& s : scan->sweeps) {
        auto e = radar_archive::sweep_elevation_deg(s);
        if (e && std::abs(*e - tilts[tilt]) < 0.15f && has(s, slot_of(s))) {
          sweep = &s;
          break;
        }
      }
      ASSERT_NE(sweep, nullptr);
      const auto slot = slot_of(*sweep);
      const MomentData* first = nullptr;
      std::set<std::size_t> rows_with_radials;
      for (const auto& r : sweep->radials) {
        const auto& d = radar_archive::moment_slot(r, slot);
        if (!d) continue;
        if (!first) first = &*d;
        // Radials with another gate count are not drawn, so their rows are not expected to be
        // filled.
        if (d->gate_count == first->gate_count) rows_with_radials.insert(sweep_azimuth_row(r.azimuth_deg));
      }
      EXPECT_EQ(img->gate_count, first->gate_count);
      EXPECT_FLOAT_EQ(img->first_gate_km, first->first_gate_range_m / 1000.0f);
      EXPECT_FLOAT_EQ(img->gate_interval_km, first->gate_interval_m / 1000.0f);
      std::size_t rows_filled = 0;
      for (std::size_t row = 0; row < 720; ++row) rows_filled += row_nonzero(*img, row) > 0;
      // A row may hold only words below threshold and then looks empty, hence an upper bound and a
      // minimum of half instead of equality.
      EXPECT_LE(rows_filled, rows_with_radials.size());
      EXPECT_GT(rows_filled, rows_with_radials.size() / 2);
      // Derived KDP has no word per gate to compare with, so the check by hand is left out and the
      // loop goes on to the next moment.
      if (m == Moment::SpecificDifferentialPhase && slot == radar_archive::MomentSlot::DifferentialPhase)
        continue;
      // Direct path: the last radial of each row, decoded here by hand.
      std::size_t checked = 0;
      for (const auto& r : sweep->radials) {
        const auto& d = radar_archive::moment_slot(r, slot);
        if (!d || d->gate_count != first->gate_count) continue;
        const std::size_t row = sweep_azimuth_row(r.azimuth_deg);
        bool last = true;
        // Only the last radial of a row is sure to show through. Comparing addresses gives the
        // order because the radials sit in one vector. A later radial with a different gate count
        // also rules the row out, which skips a check but cannot cause a false failure.
        for (const auto& later : sweep->radials)
          if (&later > &r && sweep_azimuth_row(later.azimuth_deg) == row &&
              radar_archive::moment_slot(later, slot))
            last = false;
        if (!last) continue;
        const auto [lo, hi] = value_range(m);
        // Looks at one gate in 37 to limit the work.
        for (std::size_t g = 0; g < std::min<std::size_t>(d->gate_count, d->values.size()); g += 37) {
          // 16-bit words are stored high byte first, so gate g starts at byte 2 * g.
          const std::size_t w = d->word_size_bits == 16
                                    ? (std::size_t{d->values[2 * g]} << 8 | d->values[2 * g + 1])
                                    : d->values[g];
          // Words 0 and 1 pass through as codes. Velocity can be compared the same way because the
          // image was built with nullptr and so without dealiasing.
          const std::uint8_t want =
              w == 0   ? 0
              : w == 1 ? 1
                       : encode_sweep_value((static_cast<float>(w) - d->offset) / d->scale, lo, hi);
          ASSERT_EQ(img->code_at(row, g), want) << "row " << row << " gate " << g;
          ++checked;
        }
      }
      // Guards against a loop that compared next to nothing.
      EXPECT_GT(checked, 1000u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Level2, RealSweepImage,
                         ::testing::Values("KLOT20220317_000842_V06", "KLBB20160601_150025_V06"));

// The median KDP of rain gates (CC above 0.97) whose reflectivity lies in [lo, hi) dBZ.
float median_kdp_in_rain(const SweepImage& kdp, const SweepImage& ref, const SweepImage& cc, float lo,
                         float hi) {
  // Gates are matched by index alone, so the images must share first gate and spacing; the caller
  // asserts this for KDP and reflectivity.
  std::vector<float> values;
  for (std::size_t row = 0; row < 720; ++row) {
    for (std::size_t g = 0; g < std::min(kdp.gate_count, ref.gate_count); ++g) {
      const auto k = decode_sweep_code(kdp.code_at(row, g), kdp.value_min, kdp.value_max);
      const auto z = decode_sweep_code(ref.code_at(row, g), ref.value_min, ref.value_max);
      const auto c = decode_sweep_code(cc.code_at(row, g), cc.value_min, cc.value_max);
      // Gates missing or folded in one of the three images are dropped, because their codes decode
      // to nullopt.
      if (k && z && c && *c > 0.97f && *z >= lo && *z < hi) values.push_back(*k);
    }
  }
  // Too few gates give NaN. Comparisons with NaN are false, so the expectations in the caller fail
  // instead of passing on a thin sample.
  if (values.size() < 100) return std::nanf("");
  // Only the middle element is put in its place, which is cheaper than a full sort. With an even
  // count it is the upper of the two middle values: index 50 of 100.
  std::ranges::nth_element(values, values.begin() + values.size() / 2);
  return values[values.size() / 2];
}

TEST(RealKdp, DerivedFromRealPhaseRisesWithRainRate) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const RadarScan* scan = scan_fixtures::real_volume("KLBB20160601_150025_V06");
  ASSERT_NE(scan, nullptr) << path;
  auto kdp = build_sweep_image(*scan, Moment::SpecificDifferentialPhase, 0, nullptr);
  auto phi = build_sweep_image(*scan, Moment::DifferentialPhase, 0, nullptr);
  auto ref = build_sweep_image(*scan, Moment::Reflectivity, 0, nullptr);
  auto cc = build_sweep_image(*scan, Moment::CorrelationCoefficient, 0, nullptr);
  ASSERT_TRUE(kdp && phi && ref && cc);
  // The phase comes from the dual-pol cut; its gates share the reflectivity's spacing.
  ASSERT_EQ(kdp->gate_count, phi->gate_count);
  // Without equal geometry, the same gate index would mean different places in the two images.
  ASSERT_EQ(kdp->first_gate_km, ref->first_gate_km);
  ASSERT_EQ(kdp->gate_interval_km, ref->gate_interval_km);
  std::size_t valid = 0, phi_valid = 0, outer = 0;
  for (std::size_t row = 0; row < 720; ++row) {
    for (std::size_t g = 0; g < kdp->gate_count; ++g) {
      // Codes from 2 up are values; folded gates do not count as phase echo.
      phi_valid += phi->code_at(row, g) >= 2;
      if (kdp->code_at(row, g) < 2) continue;
      ++valid;
      outer += g < 4 || g + 4 >= kdp->gate_count;
    }
  }
  // KDP needs five phase values in nine gates: it covers most of the phase
  // echo (and fills small gaps in it) but never the outer four gates of a row.
  EXPECT_EQ(outer, 0u);
  EXPECT_GT(valid, phi_valid / 2);
  // Filling gaps may give KDP more gates than the phase has, but by less than a tenth.
  EXPECT_LT(valid, phi_valid + phi_valid / 10);
  // In rain the one-way phase slope grows with the rain rate: about zero in
  // light rain, around 1 deg/km in the cores above 50 dBZ.
  const float light = median_kdp_in_rain(*kdp, *ref, *cc, 10, 25);
  const float moderate = median_kdp_in_rain(*kdp, *ref, *cc, 40, 50);
  const float heavy = median_kdp_in_rain(*kdp, *ref, *cc, 50, 80);
  EXPECT_LT(std::abs(light), 0.3f);
  // Each class is compared with the one below it, so the test asks for a rise with intensity and
  // not just for plausible numbers.
  EXPECT_GT(moderate, light + 0.2f);
  EXPECT_GT(heavy, moderate + 0.2f);
  EXPECT_GT(heavy, 0.6f);
  // Well below the top of the range at 8 deg/km, so clamped gates do not set this median.
  EXPECT_LT(heavy, 3.0f);
}

}  // namespace
}  // namespace dezova
