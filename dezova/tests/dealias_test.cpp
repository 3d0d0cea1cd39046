#include "dezova/dealias.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
  sweep.radials = {testing::radial(0, 0.5f, 7, 5000), testing::radial(1, 0.5f, 7, 4000),
                   testing::radial(2, 0.5f, 7, 6000)};
  const auto id = dealias_identity(testing::site(41.6044f, -88.0847f), sweep, 1192);
  EXPECT_EQ(id.lat_key, 4160);
  EXPECT_EQ(id.lon_key, -8808);  // truncated toward zero
  EXPECT_EQ(id.elevation_number, 7);
  EXPECT_EQ(id.gate_count, 1192u);
  EXPECT_EQ(id.start_time_ms, 4000);
}

}  // namespace
}  // namespace dezova
