// Storm cell severities: the blend of ProbSevere, rotation, hail and
// reflectivity with the vortex and mesocyclone bonus, values that are not
// numbers left out, and the list and ZDR marks of the active pane.

#include "app/ui/storm_cells/storm_severity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace gustline {
namespace {

// The ring is a square reaching one degree to each side of the origin, closed by repeating its
// first corner. Cells in these tests keep their default position unless lat is set, and the
// expected results place that inside the square. The percentage travels in the title text alone.
dezova::GeoFeature severity_box(std::string title) {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::ProbSevere;
  f.title = std::move(title);
  f.rings = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}}};
  return f;
}

TEST(StormSeverity, TheBlendOfItsTerms) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::optional<float> dbz, hail;
    std::optional<std::int32_t> posh;
    std::string title;  // empty: no ProbSevere object
    std::optional<std::vector<SeverityPoint>> couplets;
    bool tvs, meso;
    int want;
  };
  // At 111 km to a degree these are offsets of about 0.1350 and 0.1352 degrees, just either side
  // of the 15 km within which a couplet counts.
  const double near = 14.99 / 111.0, far = 15.01 / 111.0;
  // The expected values can be traced: 47.5 dBZ gives 12.5, rounded up to 13; ProbSevere 45 gives
  // 0.85 x 45 = 38.25, so 38; POSH 60 gives 51 by the same factor. A TVS lifts the 25 of 55 dBZ by
  // 15 and a MESO by 8, and with both set just the 15 is added.
  const std::vector<Case> cases = {
      {"55 dBZ alone", 55.0f, {}, {}, "", {}, false, false, 25},
      {"a base of 12.5 rounds up", 47.5f, {}, {}, "", {}, false, false, 13},
      {"ProbSevere 45%", {}, {}, {}, "ProbSevere: 45%", {}, false, false, 38},
      {"a signed percentage", {}, {}, {}, "ProbSevere: +45%", {}, false, false, 38},
      {"-5% is no percentage", {}, {}, {}, "ProbSevere: -5%", {}, false, false, 0},
      {"a bare %", {}, {}, {}, "ProbSevere: %", {}, false, false, 0},
      {"300% is too large", {}, {}, {}, "ProbSevere: 300%", {}, false, false, 0},
      {"POSH without ProbSevere", {}, {}, 60, "", {}, false, false, 51},
      {"POSH ignored beside ProbSevere", {}, {}, 60, "ProbSevere: 45%", {}, false, false, 38},
      {"TVS over MESO", 55.0f, {}, {}, "", {}, true, true, 40},
      {"MESO alone", 55.0f, {}, {}, "", {}, false, true, 33},
      {"a couplet 14.99 km away", {}, {}, {}, "", std::vector<SeverityPoint>{{0, near, 40}}, false, false, 85},
      {"a couplet 15.01 km away", {}, {}, {}, "", std::vector<SeverityPoint>{{0, far, 40}}, false, false, 0},
      {"a weak couplet still weighs", {}, 2.5f, {}, "", std::vector<SeverityPoint>{{0, 0, 10}}, false, false, 34},
      {"hail alone", {}, 3.0f, {}, "", {}, false, false, 85},
      {"never above 100", 90.0f, 4.0f, {}, "ProbSevere: 100%", std::vector<SeverityPoint>{{0, 0, 60}}, true, false,
       100},
      {"values that are not numbers count as absent", nan, nan, {}, "",
       std::vector<SeverityPoint>{{0, 0, nan}}, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StormCell cell;
    cell.id = "K3";
    cell.max_dbz = c.dbz;
    cell.hail_in = c.hail;
    cell.posh = c.posh;
    if (c.tvs) cell.tvs = "TVS";
    if (c.meso) cell.meso = "MESO";
    std::vector<dezova::GeoFeature> ps;
    // An empty title leaves the list empty, which differs from a box whose title holds no usable
    // percentage, as in the bare % row.
    if (!c.title.empty()) ps.push_back(severity_box(c.title));
    EXPECT_EQ(static_cast<int>(storm_cell_severity(cell, ps, c.couplets)), c.want);
  }
}

TEST(StormSeverity, TheActivePanesListAndItsZdrMarks) {
  StormCell a, b;
  a.id = "A1";
  b.id = "B2";
  // One degree north is about 111 km, which puts B2 far from the ZDR column at 0.05, 0.05, while
  // A1 at the default position is within 8 km of it.
  b.lat = 1.0;
  const std::vector<StormCell> cells{a, b};
  StormSeverityInput in;
  in.cells = cells;
  in.zdr_columns = std::vector<SeverityPoint>{{0.05, 0.05, 0}};
  EXPECT_TRUE(storm_severity_view(in).near_zdr.empty()) << "the ZdrColumns switch is off";
  in.zdr_on = true;
  const auto view = storm_severity_view(in);
  EXPECT_EQ(view.near_zdr, (std::unordered_set<std::string>{"A1"}));
  // Both cells get an entry, although neither was given a reflectivity, hail size or rotation to
  // score.
  EXPECT_EQ(view.severities.size(), 2u);
  in.active_live_or_no_scan = false;
  const auto archived = storm_severity_view(in);
  EXPECT_TRUE(archived.cells.empty() && archived.severities.empty()) << "an archived pane lists no cells";
}

}  // namespace
}  // namespace gustline
