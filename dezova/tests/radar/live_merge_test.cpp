/*
 * Checks how a freshly decoded part of a live volume is folded into the scan already published,
 * and which tilts are reported as changed. Small helpers build scans from numbered radials whose
 * times and gate values show where a radial came from after the merge. The outcome turns on the
 * coverage pattern first: another pattern replaces the scan. Within the same pattern sweeps meet
 * by elevation number, and the time between their earliest radials decides whether the old sweep
 * grows or gives way. The decoded scan is consumed by the merge, so a test that still needs it
 * copies it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "dezova/radar/live_merge.hpp"

namespace dezova {
namespace {

using radar_archive::CoveragePatternKind;
using radar_archive::RadarRadial;
using radar_archive::RadarScan;
using radar_archive::RadarSweep;

constexpr std::int64_t kT0 = 1'774'728'897'000;  // 2026-03-28 20:14:57 UTC

// The azimuth follows from its number at half a degree each, so number 4 lies at 2.0 degrees. The
// code fills all the gates, which lets a test tell an old radial from a newer one at the same
// azimuth.
RadarRadial radial(std::uint8_t elevation_number, float elevation_deg, std::uint16_t azimuth_number,
                   std::int64_t time_ms, std::uint8_t code = 100) {
  RadarRadial r;
  r.elevation_number = elevation_number;
  r.elevation_deg = elevation_deg;
  r.azimuth_number = azimuth_number;
  r.azimuth_deg = 0.5f * azimuth_number;
  r.azimuth_spacing_deg = 0.5f;
  r.collection_time_ms = time_ms;
  // The four codes match the gate count of 4 that opens the initializer; change them together.
  r.reflectivity = radar_archive::MomentData{4, 2125, 250, 8, 2.0f, 66.0f, {code, code, code, code}, std::nullopt};
  return r;
}

// Radials first..last of one elevation, 100 ms apart from `start_ms`.
RadarSweep sweep(std::uint8_t number, float elevation_deg, std::uint16_t first, std::uint16_t last,
                 std::int64_t start_ms, std::uint8_t code = 100) {
  RadarSweep s{number, {}};
  // Both ends are included. The radial at `first` is the earliest, at exactly start_ms, and the
  // 90-second window is measured from it. With first 4 and last 7, azimuth 7 comes 300 ms later.
  for (std::uint16_t a = first; a <= last; ++a)
    s.radials.push_back(radial(number, elevation_deg, a, start_ms + 100 * (a - first), code));
  return s;
}

// Site and volume time stay unset; the tests about them fill them in.
RadarScan scan(CoveragePatternKind kind, std::uint16_t number, std::vector<RadarSweep> sweeps) {
  RadarScan s;
  s.coverage_pattern.kind = kind;
  s.coverage_pattern.number = number;
  s.sweeps = std::move(sweeps);
  return s;
}

// Keeps the stored order, so comparing the result checks the sorting as well as the content.
std::vector<std::uint16_t> azimuths(const RadarSweep& s) {
  std::vector<std::uint16_t> out;
  for (const auto& r : s.radials) out.push_back(r.azimuth_number);
  return out;
}

TEST(LiveMerge, ANewCoveragePatternReplacesTheVolume) {
  const auto published = scan(CoveragePatternKind::Vcp212, 212, {sweep(1, 0.5f, 1, 5, kT0)});
  // Sweeps at 0.9, 0.48 and 0.53 degrees: the tilt list is sorted and drops near-duplicates.
  auto decoded = scan(CoveragePatternKind::Vcp215, 215,
                      {sweep(1, 0.9f, 1, 3, kT0), sweep(2, 0.48f, 1, 3, kT0), sweep(3, 0.53f, 1, 3, kT0)});
  // Copied before the move below, since the merge takes the decoded scan over.
  const auto expected = decoded;
  auto merged = merge_live_scan(published, std::move(decoded));
  EXPECT_EQ(merged.scan, expected);
  // 0.48 and 0.53 count as one tilt and the lower is kept. The 0.5 of the replaced scan is not
  // reported.
  EXPECT_EQ(merged.tilts, (std::vector<float>{0.48f, 0.9f}));

  // A new volume whose start chunk carried no radials: replaced, but nothing to report.
  auto bare = merge_live_scan(published, scan(CoveragePatternKind::Vcp215, 215, {}));
  EXPECT_TRUE(bare.scan.sweeps.empty());
  EXPECT_TRUE(bare.tilts.empty());

  // Two unknown patterns count as one pattern only with the same number.
  const auto other = scan(CoveragePatternKind::Other, 80, {sweep(1, 0.5f, 1, 5, kT0)});
  auto renumbered = merge_live_scan(other, scan(CoveragePatternKind::Other, 81, {sweep(2, 1.5f, 1, 2, kT0)}));
  EXPECT_EQ(renumbered.scan.sweeps.size(), 1u);
  EXPECT_EQ(renumbered.scan.coverage_pattern.number, 81);
  // Number 80 on both sides makes it the same volume, so elevation 2 joins elevation 1.
  auto same = merge_live_scan(other, scan(CoveragePatternKind::Other, 80, {sweep(2, 1.5f, 1, 2, kT0)}));
  EXPECT_EQ(same.scan.sweeps.size(), 2u);
  // The untouched 0.5 tilt is not listed: the tilts name what this decode changed, not all that
  // the scan holds.
  EXPECT_EQ(same.tilts, (std::vector<float>{1.5f}));
}

TEST(LiveMerge, DecodingTheSameChunksAgainChangesNothing) {
  const auto published =
      scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 6, kT0), sweep(2, 0.9f, 1, 3, kT0 + 30'000)});
  // Merges a copy, so the original is left to compare with. Both elevations are decoded again, yet
  // neither is reported, because no radial differs.
  auto merged = merge_live_scan(published, RadarScan(published));
  EXPECT_TRUE(merged.tilts.empty());
  EXPECT_EQ(merged.scan, published);
}

TEST(LiveMerge, NewElevationsAppendAndTheCurrentOneGrows) {
  const auto published = scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 4, kT0)});

  // One chunk of the next elevation.
  auto appended = merge_live_scan(
      published, scan(CoveragePatternKind::Vcp215, 215, {sweep(2, 0.9f, 1, 3, kT0 + 40'000)}));
  ASSERT_EQ(appended.scan.sweeps.size(), 2u);
  EXPECT_EQ(appended.scan.sweeps[1].elevation_number, 2);
  // The new elevation is reported; the one already published at 0.5 is not.
  EXPECT_EQ(appended.tilts, (std::vector<float>{0.9f}));

  // The next chunk of the elevation being scanned, arriving out of azimuth
  // order and repeating azimuth 4 with new values: one radial per azimuth
  // number, ascending, the newer radial winning.
  auto fresh = sweep(1, 0.5f, 4, 7, kT0 + 10'000, 200);
  // Now ordered 7, 6, 5, 4. Appending them as they come would leave the sweep unsorted and azimuth
  // 4 in it twice.
  std::reverse(fresh.radials.begin(), fresh.radials.end());
  auto grown = merge_live_scan(published, scan(CoveragePatternKind::Vcp215, 215, {fresh}));
  ASSERT_EQ(grown.scan.sweeps.size(), 1u);
  EXPECT_EQ(azimuths(grown.scan.sweeps[0]), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7}));
  // Index 3 is azimuth 4, the one both sides have: 200 is the newer value. Index 0 is azimuth 1,
  // which the chunk did not carry, so it keeps 100.
  EXPECT_EQ(grown.scan.sweeps[0].radials[3].reflectivity->values[0], 200);
  EXPECT_EQ(grown.scan.sweeps[0].radials[0].reflectivity->values[0], 100);
  // The sweep's tilt is listed once, however many of its radials are new.
  EXPECT_EQ(grown.tilts, (std::vector<float>{0.5f}));
}

// Azimuths 1 to 4 are published and 5 to 6 decoded, without overlap, so the merged list tells the
// cases apart: six numbers mean the sweep grew, two mean it was replaced.
TEST(LiveMerge, TheSameElevationNumberNinetySecondsLaterIsALaterCut) {
  const auto published = scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 4, kT0)});
  struct Case {
    // Start of the decoded sweep relative to the published one; negative means it was collected
    // earlier.
    std::int64_t later_ms;
    std::vector<std::uint16_t> azimuths;  // of the merged sweep
  };
  // The window is measured between the sweeps' earliest radials, either way round.
  for (const auto& c : std::vector<Case>{{89'999, {1, 2, 3, 4, 5, 6}},
                                         {90'000, {5, 6}},
                                         {-89'999, {1, 2, 3, 4, 5, 6}},
                                         {-90'000, {5, 6}},
                                         {600'000, {5, 6}}}) {
    // The limit belongs to the later cut: 89'999 ms still extends the sweep, 90'000 ms replaces
    // it. The size of the gap counts, not its sign.
    auto merged = merge_live_scan(
        published, scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 5, 6, kT0 + c.later_ms)}));
    ASSERT_EQ(merged.scan.sweeps.size(), 1u) << c.later_ms;
    EXPECT_EQ(azimuths(merged.scan.sweeps[0]), c.azimuths) << c.later_ms;
    // The tilt is reported either way, since extending and replacing both change what is shown.
    EXPECT_EQ(merged.tilts, (std::vector<float>{0.5f})) << c.later_ms;
  }

  // A published sweep without radials is replaced by the new one.
  const auto hollow = scan(CoveragePatternKind::Vcp215, 215, {RadarSweep{1, {}}});
  auto filled = merge_live_scan(hollow, scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 5, 6, kT0)}));
  EXPECT_EQ(azimuths(filled.scan.sweeps[0]), (std::vector<std::uint16_t>{5, 6}));
  // Both without radials: nothing happens and nothing is reported.
  auto empty = merge_live_scan(hollow, scan(CoveragePatternKind::Vcp215, 215, {RadarSweep{1, {}}}));
  EXPECT_TRUE(empty.tilts.empty());
}

TEST(LiveMerge, RepeatedNumbersMeetTheFirstSweepAndTheOldSiteStays) {
  // Elevation 1 occurs twice, 60 seconds apart, as in a pattern that returns to its lowest cut.
  // Matching by number alone finds two candidates.
  auto published = scan(
      CoveragePatternKind::Vcp215, 215,
      {sweep(1, 0.5f, 1, 2, kT0), sweep(2, 0.9f, 1, 2, kT0 + 30'000), sweep(1, 0.5f, 1, 2, kT0 + 60'000)});
  published.site = radar_archive::RadarSite{{'K', 'L', 'O', 'T'}, 41.6f, -88.1f, 202, 20};
  auto decoded = scan(CoveragePatternKind::Vcp215, 215,
                      {sweep(1, 0.5f, 3, 3, kT0 + 1'000), sweep(1, 0.5f, 4, 4, kT0 + 2'000)});
  decoded.site = radar_archive::RadarSite{{'K', 'T', 'L', 'X'}, 35.3f, -97.3f, 370, 20};
  // Both decoded sweeps go into the sweep at index 0, one after the other: azimuth 3, then azimuth
  // 4. They start 1 and 2 seconds after it, well inside the window.
  auto merged = merge_live_scan(published, std::move(decoded));
  ASSERT_EQ(merged.scan.sweeps.size(), 3u);
  EXPECT_EQ(azimuths(merged.scan.sweeps[0]), (std::vector<std::uint16_t>{1, 2, 3, 4}));
  // The second sweep numbered 1 is left alone, although its number matches too.
  EXPECT_EQ(azimuths(merged.scan.sweeps[2]), (std::vector<std::uint16_t>{1, 2}));
  // One entry for each decoded sweep that changed something, so 0.5 stands here twice. Repeats are
  // not folded as they are when a new pattern replaces the scan.
  EXPECT_EQ(merged.tilts, (std::vector<float>{0.5f, 0.5f}));
  // Within the same volume the published site wins over the decoded one, even when they differ.
  EXPECT_EQ(merged.scan.site, published.site);
  EXPECT_EQ(merged.scan.coverage_pattern, published.coverage_pattern);
}

TEST(LiveMerge, TheVolumeKeepsItsTimeUntilANewVolumeBringsAnother) {
  using radar_archive::ScanTime;
  const ScanTime t0{std::chrono::milliseconds(kT0)}, t1 = t0 + std::chrono::minutes(5);
  // Takes the scan by value, so `published` can be reused in several cases and stays as it was.
  auto with_time = [](RadarScan s, std::optional<ScanTime> t) {
    s.volume_time = t;
    return s;
  };
  const auto published = with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 2, kT0)}), t0);
  struct Case {
    const char* what;
    RadarScan published, decoded;
    std::optional<ScanTime> want;
  };
  // The published time stays unless there was none or a new volume has begun, told by another
  // pattern or by a first cut 300 seconds later, past the 90-second limit. A new volume that
  // brings no time leaves the old one in place.
  const Case cases[] = {
      {"same volume", published,
       with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(2, 0.9f, 1, 2, kT0 + 30'000)}), t1), t0},
      {"published had none", with_time(published, std::nullopt),
       with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(2, 0.9f, 1, 2, kT0 + 30'000)}), t1), t1},
      {"new pattern", published,
       with_time(scan(CoveragePatternKind::Vcp35, 35, {sweep(1, 0.5f, 1, 2, kT0 + 300'000)}), t1), t1},
      // The next volume of the same pattern: its first cut replaces the old one.
      {"next volume", published,
       with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 2, kT0 + 300'000)}), t1), t1},
      {"next volume without a time", published,
       with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 1, 2, kT0 + 300'000)}), std::nullopt),
       t0},
      {"a cut extended", published,
       with_time(scan(CoveragePatternKind::Vcp215, 215, {sweep(1, 0.5f, 3, 4, kT0 + 1'000)}), t1), t0},
  };
  for (const auto& c : cases) {
    // The table is const and the merge consumes its second argument, so each case hands over a
    // copy.
    auto decoded = c.decoded;
    EXPECT_EQ(merge_live_scan(c.published, std::move(decoded)).scan.volume_time, c.want) << c.what;
  }
}

}  // namespace
}  // namespace dezova
