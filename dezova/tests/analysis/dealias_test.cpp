#include "dezova/analysis/dealias.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dezova/tests/radar_scan_fixtures.hpp"
#include "test-support/data.hpp"

namespace dezova {
namespace {

using Grid = std::vector<GateValue>;
using Votes = std::unordered_map<std::int32_t, std::uint32_t>;

TEST(MostVotedFold, MajorityThenSmallerMagnitudeThenPositive) {
  EXPECT_EQ(most_voted_fold({}), 0);
  EXPECT_EQ(most_voted_fold(Votes{{3, 5}, {0, 4}, {-1, 1}}), 3);
  EXPECT_EQ(most_voted_fold(Votes{{2, 4}, {1, 4}}), 1);
  EXPECT_EQ(most_voted_fold(Votes{{-2, 4}, {2, 4}, {1, 3}}), 2);
  EXPECT_EQ(most_voted_fold(Votes{{-1, 7}, {0, 6}}), -1);
}

// Folds a true velocity into [-nyquist, nyquist).
float fold(float v, float nyquist) {
  return v - 2 * nyquist * std::floor((v + nyquist) / (2 * nyquist));
}

constexpr std::size_t kRows = kSweepAzBins;

// Every row the same radial profile: gates 0..39 rise from -9.75 to 9.75 by
// 0.5 (the largest region, unfolded), gates 40..59 from 10 to 29 (folded
// once), gates 60..71 from 30 to 41 (folded twice). Nyquist 10: the true 10
// folds to -10, so the largest measured speed is exactly the Nyquist velocity.
struct Ramp {
  std::size_t gates = 72;
  Grid truth, measured;
  Ramp() {
    for (std::size_t r = 0; r < kRows; ++r) {
      for (std::size_t g = 0; g < gates; ++g) {
        const float v = g < 40 ? -9.75f + 0.5f * static_cast<float>(g) : 10.0f + static_cast<float>(g - 40);
        truth.push_back(v);
        measured.push_back(fold(v, 10.0f));
      }
    }
  }
};

DealiasSweepIdentity identity(std::int64_t time_ms, std::size_t gates = 72, std::uint8_t elevation = 1,
                              std::int32_t lat_key = 3500, std::int32_t lon_key = -9700) {
  return {lat_key, lon_key, elevation, gates, time_ms};
}

Grid negated(Grid g) {
  for (auto& v : g)
    if (v) *v = -*v;
  return g;
}

Grid shifted(Grid g, float by) {
  for (auto& v : g)
    if (v) *v += by;
  return g;
}

TEST(DealiasVelocity, RegionsFoldedOnceAndTwiceComeBackToTheTruth) {
  Ramp ramp;
  DealiasReferences refs;
  EXPECT_EQ(dealias_velocity(ramp.measured, identity(0), refs), ramp.truth);
  // The mirror image folds the other way: -1 and -2.
  EXPECT_EQ(dealias_velocity(negated(ramp.measured), identity(0), refs), negated(ramp.truth));
}

TEST(DealiasVelocity, WithoutAReferenceTheLargestRegionKeepsItsValues) {
  // Widen the once-folded part so it becomes the largest region: its values
  // stay as measured and everything else is aligned to them.
  Grid measured;
  const std::size_t gates = 72 + 40;
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t g = 0; g < gates; ++g) {
      const float v =
          g < 20 ? -4.75f + 0.5f * static_cast<float>(g) : 5.0f + 0.25f * static_cast<float>(g - 20);
      measured.push_back(fold(v, 10.0f));
    }
  }
  DealiasReferences refs;
  const auto out = dealias_velocity(measured, identity(0, gates), refs);
  // Gate 40 (true 10, measured -10) is in the largest region and keeps -10;
  // gate 0 (true -4.75) is aligned 20 below.
  EXPECT_FLOAT_EQ(*out[40], -10.0f);
  EXPECT_FLOAT_EQ(*out[0], -24.75f);
  EXPECT_FLOAT_EQ(*out[gates - 1], *measured[gates - 1]);
}

TEST(DealiasVelocity, InvalidGatesStayInvalidAndSeparateEchoesStayAsMeasured) {
  Ramp ramp;
  const std::size_t gates = 100;
  Grid measured(kRows * gates), truth(kRows * gates);
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t g = 0; g < 72; ++g) {
      if ((r * 7 + g) % 11 == 0) continue;  // holes
      measured[r * gates + g] = ramp.measured[r * 72 + g];
      truth[r * gates + g] = ramp.truth[r * 72 + g];
    }
    // A separate echo beyond a gap, folded or not: nothing ties it to the rest.
    if (r < 40)
      for (std::size_t g = 85; g < 95; ++g) truth[r * gates + g] = measured[r * gates + g] = -9.0f;
  }
  DealiasReferences refs;
  const auto out = dealias_velocity(measured, identity(0, gates), refs);
  EXPECT_EQ(out, truth);
}

TEST(DealiasVelocity, StrongShearSplitsRegionsThatVotesKeepAligned) {
  // A 6 m/s step (more than V/2 with V = 9) with no folding: two regions, fold 0.
  const std::size_t gates = 40;
  Grid measured;
  for (std::size_t r = 0; r < kRows; ++r)
    for (std::size_t g = 0; g < gates; ++g) measured.push_back(g < 20 ? 3.0f : 9.0f);
  DealiasReferences refs;
  EXPECT_EQ(dealias_velocity(measured, identity(0, gates), refs), measured);
}

TEST(DealiasVelocity, EmptyAndCalmSweepsComeBackUnchangedAndStillReplaceTheReference) {
  DealiasReferences refs;
  const Grid none(kRows * 5);
  EXPECT_EQ(dealias_velocity(none, identity(0, 5), refs), none);
  EXPECT_EQ(refs.size(), 1u);
  ASSERT_NE(refs.lookup(identity(60'000, 5)), nullptr);
  EXPECT_EQ(*refs.lookup(identity(60'000, 5)), none);
  const Grid calm(kRows * 5, 0.0f);
  EXPECT_EQ(dealias_velocity(calm, identity(1, 5), refs), calm);
  EXPECT_EQ(*refs.lookup(identity(60'000, 5)), calm);
}

TEST(DealiasVelocity, AReferenceTwoNyquistAboveAnchorsTheSeed) {
  Ramp ramp;
  DealiasReferences refs;
  refs.store(identity(1'000'000), shifted(ramp.truth, 20.0f));
  const auto out = dealias_velocity(ramp.measured, identity(1'000'000 + 300'000), refs);
  EXPECT_EQ(out, shifted(ramp.truth, 20.0f));
  // The result became the reference of the next sweep.
  EXPECT_EQ(*refs.lookup(identity(1'000'000 + 600'000)), out);
}

TEST(DealiasVelocity, ReferenceIsUsedOnlyForTheSameSweepOfTheLast15Minutes) {
  Ramp ramp;
  const auto ref_id = identity(10'000'000);
  const auto anchored = shifted(ramp.truth, 20.0f);
  struct Case {
    const char* what;
    DealiasSweepIdentity id;
    bool used;
  };
  const Case cases[] = {
      {"5 minutes later", identity(10'300'000), true},
      {"exactly 15 minutes later", identity(10'900'000), true},
      {"the same sweep again", identity(10'000'000), false},
      {"16 minutes later", identity(10'960'000), false},
      {"an earlier sweep", identity(9'700'000), false},
      {"another site", identity(10'300'000, 72, 1, 3501), false},
      {"another elevation number", identity(10'300'000, 72, 2), false},
  };
  for (const auto& c : cases) {
    DealiasReferences refs;
    refs.store(ref_id, anchored);
    const auto out = dealias_velocity(ramp.measured, c.id, refs);
    EXPECT_EQ(out, c.used ? anchored : ramp.truth) << c.what;
  }
  // Another gate count: the grids do not line up.
  DealiasReferences refs;
  Grid wider(kRows * 73);
  refs.store(identity(10'000'000, 73), wider);
  EXPECT_EQ(refs.lookup(identity(10'300'000, 72)), nullptr);
}

TEST(DealiasVelocity, OtherTiltsAndSitesInBetweenDoNotDisplaceAReference) {
  Ramp ramp;
  DealiasReferences refs;
  refs.store(identity(0), shifted(ramp.truth, 20.0f));
  // A second tilt and a second site (another pane) are dealiased in between.
  dealias_velocity(ramp.measured, identity(100'000, 72, 2), refs);
  dealias_velocity(ramp.measured, identity(100'000, 72, 1, 4000, -8800), refs);
  EXPECT_EQ(refs.size(), 3u);
  // The first tilt's next sweep still finds its own reference.
  EXPECT_EQ(dealias_velocity(ramp.measured, identity(300'000), refs), shifted(ramp.truth, 20.0f));
}

TEST(DealiasVelocity, SweepImageCodesTheDealiasedGrid) {
  Ramp ramp;
  // Words 4v + 129 hold the quarter-metre steps of the ramp exactly.
  auto scan = scan_fixtures::full_scan({0.5f}, [&](radar_archive::RadarRadial& r, std::size_t, int row) {
    std::vector<std::uint8_t> words;
    for (std::size_t g = 0; g < ramp.gates; ++g)
      words.push_back(
          scan_fixtures::word8(*ramp.measured[static_cast<std::size_t>(row) * ramp.gates + g], 4.0f, 129.0f));
    words[5] = 1;  // range folded: no value on the dealiased path
    r.velocity = scan_fixtures::moment8(words, 4.0f, 129.0f);
  });
  scan.site = scan_fixtures::site(12.34f, 56.78f);  // a site no other test dealiases
  DealiasReferences refs;
  auto img = build_sweep_image(scan, Moment::Velocity, 0, &refs);
  ASSERT_TRUE(img) << img.error();
  for (std::size_t row : {0u, 400u}) {
    for (std::size_t g = 0; g < ramp.gates; ++g) {
      const auto want = g == 5 ? 0 : encode_sweep_value(*ramp.truth[row * ramp.gates + g], -127, 127);
      EXPECT_EQ(img->code_at(row, g), want) << row << " " << g;
    }
  }
  // The build left its grid as the reference of this site's next sweep.
  auto next = dealias_identity(*scan.site, scan.sweeps[0], ramp.gates);
  next.start_time_ms += 300'000;
  EXPECT_NE(refs.lookup(next), nullptr);
}

TEST(DealiasReferences, HoldsAtMostItsCapacityDroppingTheOldestStored) {
  DealiasReferences refs(2);
  refs.store(identity(0, 1, 1), Grid(kRows));
  refs.store(identity(0, 1, 2), Grid(kRows));
  refs.store(identity(0, 1, 1), Grid(kRows));  // stored again: now the newest
  refs.store(identity(0, 1, 3), Grid(kRows));
  EXPECT_EQ(refs.size(), 2u);
  EXPECT_NE(refs.lookup(identity(1, 1, 1)), nullptr);
  EXPECT_EQ(refs.lookup(identity(1, 1, 2)), nullptr);
  EXPECT_NE(refs.lookup(identity(1, 1, 3)), nullptr);
}

TEST(DealiasIdentity, KeysFromSiteSweepAndEarliestRadial) {
  radar_archive::RadarSweep sweep;
  sweep.elevation_number = 7;
  sweep.radials = {scan_fixtures::radial(0, 0.5f, 7, 5000), scan_fixtures::radial(1, 0.5f, 7, 4000),
                   scan_fixtures::radial(2, 0.5f, 7, 6000)};
  const auto id = dealias_identity(scan_fixtures::site(41.6044f, -88.0847f), sweep, 1192);
  EXPECT_EQ(id.lat_key, 4160);
  EXPECT_EQ(id.lon_key, -8808);  // truncated toward zero
  EXPECT_EQ(id.elevation_number, 7);
  EXPECT_EQ(id.gate_count, 1192u);
  EXPECT_EQ(id.start_time_ms, 4000);
}

}  // namespace
}  // namespace dezova

namespace dezova {
namespace {

struct JumpCount {
  std::size_t jumps = 0, pairs = 0;
};

// The largest set of gates with a value connected through row and gate
// neighbours: one echo, all of whose regions the dealiasing reaches.
std::vector<bool> largest_echo(const SweepImage& img) {
  const std::size_t n = img.codes.size(), gates = img.gate_count;
  std::vector<int> comp(n, -1);
  std::vector<std::size_t> sizes, stack;
  for (std::size_t s = 0; s < n; ++s) {
    if (img.codes[s] < 2 || comp[s] >= 0) continue;
    const int id = static_cast<int>(sizes.size());
    sizes.push_back(0);
    comp[s] = id;
    stack.push_back(s);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      ++sizes.back();
      const std::size_t row = i / gates, g = i % gates;
      for (std::size_t j : {((row + 1) % 720) * gates + g, ((row + 719) % 720) * gates + g,
                            g + 1 < gates ? i + 1 : i, g > 0 ? i - 1 : i}) {
        if (img.codes[j] >= 2 && comp[j] < 0) {
          comp[j] = id;
          stack.push_back(j);
        }
      }
    }
  }
  const int best = static_cast<int>(std::ranges::max_element(sizes) - sizes.begin());
  std::vector<bool> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i] = comp[i] == best;
  return in;
}

// Neighbouring gate pairs of the echo (along the row and across rows) whose
// decoded velocities differ by more than `limit`.
std::size_t neighbour_jumps(const SweepImage& img, const std::vector<bool>& echo, float limit) {
  std::size_t jumps = 0;
  const std::size_t gates = img.gate_count;
  const auto value = [&](std::size_t i) {
    return decode_sweep_code(img.codes[i], img.value_min, img.value_max);
  };
  for (std::size_t i = 0; i < img.codes.size(); ++i) {
    if (!echo[i]) continue;
    const std::size_t row = i / gates, g = i % gates;
    for (std::size_t j : {((row + 1) % 720) * gates + g, g + 1 < gates ? i + 1 : i}) {
      if (j == i || !echo[j]) continue;
      const auto v = value(i), w = value(j);
      jumps += v && w && std::abs(*w - *v) > limit;
    }
  }
  return jumps;
}

class RealDealias : public ::testing::TestWithParam<const char*> {};

// Jumps larger than the Nyquist velocity between neighbouring gates of the
// largest echo, summed over every tilt, before and after dealiasing. These two
// volumes fold little: KLOT's lowest tilt is mostly clear-air speckle, whose
// jumps are noise that the largest region's group never reaches, and the
// upper tilts fold nowhere. So the count falls by about a third on KLBB and
// KLOT (1217 -> 761, 4022 -> 2687) rather than to zero, and never rises on a tilt.
TEST_P(RealDealias, FoldingJumpsFallAndGatesMoveByWholeIntervals) {
  GUSTLINE_REQUIRE_DATA(path, std::string("level2/") + GetParam());
  const auto* scan = scan_fixtures::real_volume(GetParam());
  ASSERT_NE(scan, nullptr) << path;
  std::size_t total_before = 0, total_after = 0, total_moved = 0;
  DealiasReferences refs;
  const auto tilts = radar_archive::scan_tilt_angles(scan->sweeps).size();
  for (std::size_t tilt = 0; tilt < tilts; ++tilt) {
    SCOPED_TRACE(::testing::Message() << "tilt " << tilt);
    auto measured = build_sweep_image(*scan, Moment::Velocity, tilt, nullptr);
    auto dealiased = build_sweep_image(*scan, Moment::Velocity, tilt, &refs);
    ASSERT_TRUE(measured && dealiased);
    ASSERT_EQ(measured->codes.size(), dealiased->codes.size());
    // The largest measured speed stands for the Nyquist velocity (to within a code step).
    float nyquist = 0;
    for (auto c : measured->codes)
      if (auto v = decode_sweep_code(c, measured->value_min, measured->value_max))
        nyquist = std::max(nyquist, std::abs(*v));
    ASSERT_GT(nyquist, 10.0f);
    const auto echo = largest_echo(*measured);
    const auto before = neighbour_jumps(*measured, echo, nyquist);
    const auto after = neighbour_jumps(*dealiased, echo, nyquist);
    std::size_t off_interval = 0;
    for (std::size_t i = 0; i < measured->codes.size(); ++i) {
      // Range-folded gates are 1 in the measured image and 0 once dealiased.
      if (measured->codes[i] == 1) {
        EXPECT_EQ(dealiased->codes[i], 0);
        continue;
      }
      const auto a = decode_sweep_code(measured->codes[i], measured->value_min, measured->value_max);
      const auto b = decode_sweep_code(dealiased->codes[i], dealiased->value_min, dealiased->value_max);
      ASSERT_EQ(a.has_value(), b.has_value()) << i;
      if (!a || dealiased->codes[i] == 2 || dealiased->codes[i] == 255) continue;  // clamped
      const float diff = *b - *a;
      const float k = std::round(diff / (2 * nyquist));
      total_moved += k != 0;
      // Two code steps of slack per interval for the Nyquist velocity read from codes.
      off_interval += std::abs(diff - k * 2 * nyquist) > 1.5f + 2.0f * std::abs(k);
    }
    EXPECT_EQ(off_interval, 0u);
    EXPECT_LE(after, before);
    total_before += before;
    total_after += after;
  }
  std::printf("%s: neighbour jumps above the Nyquist velocity %zu -> %zu, %zu gates unfolded\n", GetParam(),
              total_before, total_after, total_moved);
  EXPECT_GT(total_moved, 100u);
  EXPECT_LT(total_after * 10, total_before * 7);
}

INSTANTIATE_TEST_SUITE_P(Level2, RealDealias,
                         ::testing::Values("KLOT20220317_000842_V06", "KLBB20160601_150025_V06"));

}  // namespace
}  // namespace dezova
