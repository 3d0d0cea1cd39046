// The pane's shared routines: the label register and its ordering, the radar
// distance, quiet hours, per-place pruning, the gradient band, the time and
// storm cell texts, and the selections of the point layers.

#include "app/pane/pane_utils.hpp"

#include <gtest/gtest.h>

#include <date/tz.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

#include "app/pane/label_register.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/plot_order.hpp"
#include "app/pane/time_labels.hpp"
#include "app/pane/pane_scan.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace {

using gustline::LabelBox;
using gustline::LabelCandidate;
using gustline::LabelRegister;

// Overlap is tested with inclusive bounds, so a label needs a real gap to its neighbours. An id
// and a box are stored together only on acceptance, and one id may own several boxes while being
// listed once.
TEST(LabelRegister, TouchingEdgesOverlapAndIdsStayOnce) {
  LabelRegister reg;
  EXPECT_TRUE(register_label_box(reg, 1, LabelBox{0, 0, 10, 10}, 3));
  // Shares only the right edge: rejected, nothing stored.
  EXPECT_FALSE(register_label_box(reg, 2, LabelBox{10, 0, 20, 10}, 4));
  // The accepted call passed 3 and the rejected one 4, so the register holds the priority of the
  // latest call, whatever that call's answer was.
  EXPECT_EQ(reg.priority, 4u);
  // Shares only a corner: rejected too.
  EXPECT_FALSE(register_label_box(reg, 2, LabelBox{10, 10, 20, 20}, 4));
  EXPECT_EQ(reg.boxes.size(), 1u);
  EXPECT_FALSE(reg.ids.contains(2));
  // Just clear of it on either axis.
  EXPECT_TRUE(register_label_box(reg, 2, LabelBox{10.5f, 0, 20, 10}, 4));
  // Id 1 is registered a second time. Its box starts at y 10.5, half a point below the first box,
  // and ends at x 10, half a point left of the second. That gives three boxes but two ids.
  EXPECT_TRUE(register_label_box(reg, 1, LabelBox{0, 10.5f, 10, 20}, 4));
  EXPECT_EQ(reg.boxes.size(), 3u);
  EXPECT_EQ(reg.ids.size(), 2u);

  // A new frame keeps the ids the last one accepted and forgets its boxes.
  gustline::begin_label_frame(reg);
  EXPECT_TRUE(reg.boxes.empty());
  EXPECT_TRUE(reg.ids.empty());
  EXPECT_EQ(reg.kept, (std::unordered_set<std::uint64_t>{1, 2}));
  // This is the very box that was taken first in the previous frame. It is accepted only because
  // beginning a frame emptied the box list.
  EXPECT_TRUE(register_label_box(reg, 9, LabelBox{0, 0, 10, 10}, 0));
}

// Many boxes (past the count where the register looks by squares of the
// screen, boxes on the squares' edges, boxes over many squares, off-screen
// and negative ones): each answer is the one a test against every accepted
// box gives.
TEST(LabelRegister, TheSquaresAnswerAsEveryBoxWould) {
  // A fixed seed gives the same boxes on each run, so a failing box number can be reproduced. The
  // arithmetic wraps modulo 2^32, and the shift drops the low bits, which repeat quickly in such a
  // generator.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // The seed lives outside this loop, so each round continues the sequence and tests different
  // boxes against a fresh register.
  for (int round = 0; round < 4; ++round) {
    LabelRegister reg;
    std::vector<LabelBox> accepted;
    std::size_t taken = 0;
    for (int i = 0; i < 1500; ++i) {
      LabelBox b;
      // On the 64-point grid now and then, so edges meet on a square's edge.
      const float x = next() % 4 == 0 ? static_cast<float>(next() % 40) * 64 - 640
                                      : static_cast<float>(next() % 300000) / 100 - 640;
      const float y = static_cast<float>(next() % 200000) / 100 - 400;
      // About one box in fifty is 700 wide and, by the next line, one in fifty is 500 high. At 64
      // points a square, such a box covers around ten columns or eight rows, so it has to be found
      // from squares far from its corner.
      const float w = next() % 50 == 0 ? 700.0f : static_cast<float>(next() % 6000) / 100;
      const float h = next() % 50 == 0 ? 500.0f : static_cast<float>(next() % 2000) / 100;
      b = {x, y, x + w, y + h};
      // This is the plain reference: two boxes overlap unless one lies strictly beyond the other
      // on some axis. The comparisons must stay inclusive like the register's, or boxes that meet
      // on a grid line would give different answers.
      const bool expected = std::ranges::none_of(accepted, [&](const LabelBox& s) {
        return b.max_x >= s.min_x && b.max_y >= s.min_y && b.min_x <= s.max_x && b.min_y <= s.max_y;
      });
      // The check stops the test at the first difference. After one wrong answer the register and
      // the reference list would hold different boxes, and later mismatches would say nothing.
      ASSERT_EQ(register_label_box(reg, static_cast<std::uint64_t>(i), b, 1), expected) << round << ", box " << i;
      if (expected) {
        accepted.push_back(b);
        ++taken;
      }
    }
    EXPECT_GT(taken, 100u) << "enough boxes stood to be looked up by square";
    gustline::begin_label_frame(reg);
  }
}

TEST(LabelRegister, IdsAreFnv1a64) {
  EXPECT_EQ(gustline::label_id(""), 0xcbf29ce484222325ull);
  // FNV-1a mixes each byte in by exclusive or before it multiplies; the other order gives other
  // values. The ids must not vary for the same text, because the register compares those of one
  // frame with those kept from the last.
  EXPECT_EQ(gustline::label_id("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(gustline::label_id("foobar"), 0x85944171f73967e8ull);
}

TEST(LabelRegister, CandidatesKeptFirstThenFlaggedThenRank) {
  // Each candidate is an id, a flag and a rank. The keys apply in that order of weight: kept, then
  // flagged, then lower rank. So b with rank 5 still precedes c with rank 0, since both are kept
  // and only b is flagged, and d with rank 2 precedes e with rank 0.
  const LabelCandidate a{10, false, 1}, b{11, true, 5}, c{12, false, 0}, d{13, true, 2}, e{14, false, 0};
  std::vector<const LabelCandidate*> list = {&a, &b, &c, &d, &e};
  gustline::order_label_candidates(list, {12, 11});
  // Kept: b (flagged) before c; then the rest: d (flagged), then c-rank ties keep order (e before a by rank).
  EXPECT_EQ(list, (std::vector<const LabelCandidate*>{&b, &c, &d, &e, &a}));
  // Both are unflagged with rank 0 and nothing is kept, so all keys are equal. The sort has to be
  // stable here, or equal labels could swap places between frames.
  std::vector<const LabelCandidate*> ties = {&c, &e};
  gustline::order_label_candidates(ties, {});
  EXPECT_EQ(ties, (std::vector<const LabelCandidate*>{&c, &e}));
}

TEST(PaneUtils, DistanceFromThePaneRadar) {
  std::vector<gustline::Pane> panes = {gustline::new_pane("KTLX", 0.5, 0.5, 8),
                                       gustline::new_pane(std::nullopt, 0.5, 0.5, 8),
                                       gustline::new_pane("XXXX", 0.5, 0.5, 8)};
  // The literals are floats widened to double, to match the radar's position to within 1e-9 km, a
  // micrometre. Double literals could differ by millionths of a degree, which is already
  // centimetres on the ground.
  const double lat = 35.3334f, lon = -97.2778f;
  EXPECT_NEAR(distance_from_pane_radar_km(panes, 0, lat, lon), 0, 1e-9);
  // One degree due north: 6371.0088 km x pi / 180.
  EXPECT_NEAR(distance_from_pane_radar_km(panes, 0, lat + 1, lon), 111.19508, 1e-3);
  // Pane 1 has no radar, pane 2 names an unknown one, and index 7 is past the list of three. Each
  // gives 0 instead of failing, so a caller cannot tell a distance of 0 from an unknown one.
  for (const std::size_t index : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    EXPECT_EQ(distance_from_pane_radar_km(panes, index, lat + 1, lon), 0) << index;
  }
}

TEST(PaneUtils, QuietHours) {
  struct Case {
    bool enabled;
    std::uint32_t start, end;
    int hour;
    bool quiet;
  };
  // The start hour is quiet and the end hour is not. When the start is later than the end, the
  // span crosses midnight: 22 to 6 covers 23 and 5 but not 6 or 21. Equal hours mean no quiet time
  // at all, which is also why 24 to 0 is never quiet: 24 wraps to 0.
  const Case cases[] = {
      {true, 22, 6, 23, true},
      {true, 22, 6, 5, true},
      {true, 22, 6, 6, false},
      {true, 22, 6, 21, false},
      {true, 22, 6, 22, true},
      {true, 6, 6, 6, false},
      {true, 6, 6, 12, false},
      {true, 1, 5, 1, true},
      {true, 1, 5, 5, false},
      {true, 1, 5, 0, false},
      {false, 22, 6, 23, false},
      // Hours past a day wrap: 46 is 22, 30 is 6.
      {true, 46, 30, 23, true},
      {true, 24, 0, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gustline::within_quiet_hours(c.enabled, c.start, c.end, c.hour), c.quiet)
        << c.start << "-" << c.end << " at " << c.hour;
  }
}

TEST(PaneUtils, PruneSortAndBand) {
  // Pruning goes by name across all three maps. Old is missing from the list of places, so it
  // leaves the first map and empties the second, while both entries of the third are listed and
  // stay.
  std::map<std::string, std::int64_t> first = {{"Home", 1}, {"Old", 2}}, second = {{"Old", 3}};
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> third = {{"Work", {1, 2}}, {"Home", {3, 4}}};
  const std::vector<std::string> names = {"Home", "Work"};
  gustline::prune_place_state(first, second, third, names);
  EXPECT_EQ(first, (std::map<std::string, std::int64_t>{{"Home", 1}}));
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(third.size(), 2u);

  // The second value of each row is its original position. Rows 1 and 3 tie on 1, rows 0 and 2 tie
  // on 2, and each pair must come out in that order, so the sort has to be stable.
  std::vector<std::array<double, 4>> rows = {{2, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {1, 3, 0, 0}};
  gustline::sort_by_first_value(rows);
  EXPECT_EQ(rows,
            (std::vector<std::array<double, 4>>{{1, 1, 0, 0}, {1, 3, 0, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}}));

  gustline::ShapeMesh mesh;
  const gustline::ShapeColour red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // The first height must be greater than the second. Equal heights (5 and 5) and reversed ones (4
  // and 5) add neither vertices nor an error.
  gustline::push_gradient_band(mesh, 0, 10, 5, 5, red, blue);
  gustline::push_gradient_band(mesh, 0, 10, 4, 5, red, blue);
  EXPECT_TRUE(mesh.vertices.empty());
  mesh.vertices.resize(2);  // a band after other vertices numbers from them
  gustline::push_gradient_band(mesh, 0, 10, 20, 5, red, blue);
  ASSERT_EQ(mesh.vertices.size(), 6u);
  // The first colour belongs to the first height, 20, and the second colour to 5. Vertices 2 and 4
  // are opposite corners, and the two triangles 2-3-4 and 2-4-5 share the diagonal between them.
  EXPECT_EQ(mesh.vertices[2], (gustline::ShapeVertex{0, 20, 0, 0, red}));
  EXPECT_EQ(mesh.vertices[4], (gustline::ShapeVertex{10, 5, 0, 0, blue}));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{2, 3, 4, 2, 4, 5}));
}

TEST(PaneUtils, SweepsBetweenTwoAndTenDegrees) {
  std::vector<dezova::SweepImage> sweeps(5);
  // Both limits are included: 2.0 and 10.0 stay while 10.01 is dropped. The sweeps that remain
  // keep the order they came in.
  const float angles[] = {0.5f, 2.0f, 6.4f, 10.0f, 10.01f};
  for (std::size_t i = 0; i < sweeps.size(); ++i) sweeps[i].elevation_deg = angles[i];
  const auto kept = gustline::sweeps_between_2_and_10_degrees(dezova::sweep_image_refs(sweeps));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0]->elevation_deg, 2.0f);
  EXPECT_EQ(kept[2]->elevation_deg, 10.0f);
}

TEST(TimeLabels, LocalAndUtc) {
  using namespace std::chrono;
  // The instant is 21:35 UTC. Chicago is five hours behind in May, which gives 4:35 PM CDT, and
  // six hours behind in January, so 04:05 UTC on the 3rd becomes 10:05 PM on the 2nd. A null zone
  // selects the UTC form ending in Z.
  const sys_seconds t = sys_days{year{2024} / 5 / 20} + hours{21} + minutes{35};
  EXPECT_EQ(gustline::format_local_time_label(t, nullptr), "2024-05-20 21:35Z");
  EXPECT_EQ(gustline::format_local_time_label(t, date::locate_zone("America/Chicago")),
            "May 20, 4:35 PM CDT");
  // Past local midnight the date is the local one, and the hour has no leading zero.
  const sys_seconds late = sys_days{year{2024} / 1 / 3} + hours{4} + minutes{5};
  EXPECT_EQ(gustline::format_local_time_label(late, date::locate_zone("America/Chicago")),
            "Jan 2, 10:05 PM CST");
}

TEST(TimeLabels, StormCellDetail) {
  dezova::StormCell empty;
  EXPECT_EQ(gustline::storm_cell_detail_text(empty, gustline::VelocityUnit::Knots), "");

  dezova::StormCell core;
  core.max_dbz = 58.26f;
  // A line appears once either of its two values is known, and the absent one is a dash. Here the
  // height is missing, and in the hail case below the first of the two percentages is.
  EXPECT_EQ(gustline::storm_cell_detail_text(core, gustline::VelocityUnit::Knots), "Max reflectivity: 58.3 dBZ @ —");

  dezova::StormCell hail;
  hail.posh = 40;
  EXPECT_EQ(gustline::storm_cell_detail_text(hail, gustline::VelocityUnit::Knots), "POH / POSH: — / 40%");

  dezova::StormCell full;
  // The values are chosen for their rounding and conversion. 41.6 nm is 47.9 mi or 77.0 km, 32.5
  // kt is 37.4 mph or 16.7 m/s, and 21.04 kft is 6.41 km. 48.25 is exact in binary, so it rounds
  // to the even 48.2. The top and the second hail percentage are left unset to show dashes.
  full.azimuth_deg = 235.4f;
  full.range_nm = 41.6f;
  full.movement_deg = 250;
  full.movement_kt = 32.5f;  // halves round to even
  full.max_dbz = 65;
  full.max_dbz_height_kft = 21.04f;
  full.base_kft = 3;
  full.vil = 48.25f;
  full.poh = 100;
  full.hail_in = 1.75f;
  full.tvs = "TVS";
  // The trailing space must be gone from the expected text, which ends right after the word.
  full.meso = "3D couplet ";
  // The product's nm, kt and kft in each system the Units setting names.
  const struct {
    gustline::VelocityUnit units;
    const char* position;
    const char* movement;
    const char* heights;
  } systems[] = {
      {gustline::VelocityUnit::Knots, "235° / 42 nm", "250° @ 32 kt", "21.0 kft\nTop / base: — / 3.0 kft"},
      {gustline::VelocityUnit::Mph, "235° / 48 mi", "250° @ 37 mph", "21.0 kft\nTop / base: — / 3.0 kft"},
      {gustline::VelocityUnit::MetersPerSecond, "235° / 77 km", "250° @ 17 m/s",
       "6.4 km\nTop / base: — / 0.9 km"},
  };
  for (const auto& sys : systems)
    EXPECT_EQ(gustline::storm_cell_detail_text(full, sys.units),
              fmt::format("\nPosition: {}\n\nMovement: {}\nMax reflectivity: 65.0 dBZ @ {}\n"
                          "Cell-based VIL: 48.2 kg/m²\nPOH / POSH: 100 / —%\nMax hail size: 1.75 in\n"
                          "TVS: TVS\nMesocyclone: 3D couplet",
                          sys.position, sys.movement, sys.heights))
        << static_cast<int>(sys.units);

  dezova::StormCell half_position;  // a bearing without a range shows no position
  half_position.azimuth_deg = 10;
  half_position.movement_kt = 10;
  EXPECT_EQ(gustline::storm_cell_detail_text(half_position, gustline::VelocityUnit::Knots), "");
}

// Without an event the feature has no alert at all, not an alert with a blank name. The alert has
// to be created before its event can be written.
dezova::GeoFeature plot_order_feature(dezova::FeatureKind kind, std::optional<std::string> event) {
  dezova::GeoFeature f;
  f.kind = kind;
  if (event) {
    f.alert.emplace();
    f.alert->event = *event;
  }
  return f;
}

TEST(PlotOrder, SevereWarningFilter) {
  using K = dezova::FeatureKind;
  // A feature must be of the warning kind and its event must contain the words severe thunderstorm
  // or tornado in any letter case. That is why the entry saying tornadoes passes, while the
  // weather statement, the watch and the warning without an alert do not.
  const std::vector<dezova::GeoFeature> features = {
      plot_order_feature(K::Warning, "Severe Thunderstorm Warning"),  // 0
      plot_order_feature(K::Warning, "Severe Weather Statement"),
      plot_order_feature(K::Watch, "Tornado Watch"),
      plot_order_feature(K::Warning, std::nullopt),
      plot_order_feature(K::Warning, "TORNADO WARNING"),  // 4
      plot_order_feature(K::Warning, "Flash Flood Warning"),
      plot_order_feature(K::Warning, "Special marine: tornadoes possible"),  // 6
  };
  const auto found = gustline::severe_warnings(features);
  ASSERT_EQ(found.size(), 3u);
  // Addresses are compared, not contents: the result points into the given list, so that list must
  // outlive it.
  EXPECT_EQ(found[0], &features[0]);
  EXPECT_EQ(found[1], &features[4]);
  EXPECT_EQ(found[2], &features[6]);
  EXPECT_TRUE(gustline::severe_warnings({}).empty());
}

// The views borrow their characters from the ids of the entries, so they are good only as long as
// that text lives.
std::vector<std::string_view> plot_order_ids(const std::vector<gustline::StationPlotEntry>& plots) {
  std::vector<std::string_view> ids;
  for (const auto& p : plots) ids.push_back(p.id);
  return ids;
}

TEST(PlotOrder, StationPlotsKeptFirstThenWind) {
  LabelRegister reg;
  // The id is put into the kept set directly, as if the last frame had accepted this label. That
  // lifts KSLOW, with a wind of 5, above KFAST with 40. KEQ1 and KEQ2 tie at 12 and stay in list
  // order.
  reg.kept.insert(gustline::label_id("KSLOW"));
  std::vector<gustline::StationPlotEntry> plots = {
      {"KFAST", 40, 0}, {"KSLOW", 5, 1}, {"KEQ1", 12, 2}, {"KEQ2", 12, 3}, {"KCALM", 0, 4}};
  gustline::order_station_plots(plots, reg);
  EXPECT_EQ(plot_order_ids(plots),
            (std::vector<std::string_view>{"KSLOW", "KFAST", "KEQ1", "KEQ2", "KCALM"}));

  std::vector<gustline::StationPlotEntry> none, one = {{"KONE", 3, 0}};
  gustline::order_station_plots(none, reg);
  gustline::order_station_plots(one, reg);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one.size(), 1u);
}

// Every comparison with NaN is false, so a plain greater-than on speeds is not a valid ordering
// for a standard sort. Several lengths are tried because sorts commonly treat short and long
// ranges by different methods.
TEST(PlotOrder, SpeedsThatAreNotNumbersGoLastInAnyListLength) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  static const std::string kIds[] = {"S0",  "S1",  "S2",  "S3",  "S4",  "S5",  "S6",  "S7",  "S8",  "S9",
                                     "S10", "S11", "S12", "S13", "S14", "S15", "S16", "S17", "S18", "S19",
                                     "S20", "S21", "S22", "S23", "S24", "S25", "S26", "S27", "S28", "S29"};
  for (const std::size_t n : {std::size_t{5}, std::size_t{20}, std::size_t{30}}) {
    std::vector<gustline::StationPlotEntry> plots;
    for (std::size_t i = 0; i < n; ++i) {
      // Every third speed is missing, and the others repeat every seven entries, so longer lists
      // contain ties. With five entries the speeds are NaN, 1, 2, NaN, 4, and the expected order
      // of indexes is 4, 2, 1, 0, 3.
      plots.push_back({kIds[i], i % 3 == 0 ? nan : static_cast<float>(i % 7), i});
    }
    gustline::order_station_plots(plots, LabelRegister{});
    bool seen_nan = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::isnan(plots[i].wind_speed)) {
        seen_nan = true;
        continue;
      }
      EXPECT_FALSE(seen_nan) << "a reported speed after a missing one, n = " << n;
      if (i > 0 && !std::isnan(plots[i - 1].wind_speed)) {
        EXPECT_GE(plots[i - 1].wind_speed, plots[i].wind_speed);
        if (plots[i - 1].wind_speed == plots[i].wind_speed) {
          EXPECT_LT(plots[i - 1].index, plots[i].index);
        }
      }
    }
    // The missing speeds keep their list order at the end.
    std::size_t last = 0;
    for (const auto& p : plots) {
      if (!std::isnan(p.wind_speed)) continue;
      // Equality must be allowed: the first missing speed has index 0, which is also the starting
      // value of the variable it is compared with.
      EXPECT_GE(p.index, last);
      last = p.index;
    }
  }
}

}  // namespace
