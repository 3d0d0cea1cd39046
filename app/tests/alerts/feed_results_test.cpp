// What the alert side makes of finished feed results: storm-cell histories and
// the followed cell, the lightning alarm for saved places, and the coding and
// sampling of gridded fields.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/grid_results.hpp"
#include "app/alerts/lightning_alarm.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;
constexpr float kFeedResultsNan = std::numeric_limits<float>::quiet_NaN();

StormCell feed_results_cell(std::string id, double lon, double lat, std::optional<float> vil = std::nullopt) {
  StormCell c;
  c.id = std::move(id);
  c.lon = lon;
  c.lat = lat;
  c.vil = vil;
  return c;
}

TEST(StormCells, HistoryPerCell) {
  CellTrackState s;
  const CellInstant t0{};
  apply_storm_cells(s, "KTLX", {feed_results_cell("A1", 0, 0, 10), feed_results_cell("", 1, 1, 5)}, t0);
  apply_storm_cells(s, "KTLX", {feed_results_cell("A1", 0, 0, 10)}, t0);  // unchanged: no sample
  ASSERT_EQ(s.history.size(), 1u) << "no history without an identifier";
  EXPECT_EQ(s.history["A1"].size(), 1u);
  // The value 10 is already stored and each i differs from the one before it, so 46 samples arrive
  // in all. The limit of 40 drops six, the 10 and then 0 to 4, which leaves 5 at the front.
  for (int i = 0; i < 45; ++i)
    apply_storm_cells(s, "KTLX", {feed_results_cell("A1", 0, 0, static_cast<float>(i))}, t0);
  ASSERT_EQ(s.history["A1"].size(), 40u);
  EXPECT_EQ(s.history["A1"].front().vil, 5.0f) << "the oldest went first";
  apply_storm_cells(s, "KFWS", {feed_results_cell("B2", 0, 0, 1)}, t0);
  EXPECT_FALSE(s.history.contains("A1")) << "another site empties the histories";
  EXPECT_EQ(s.cells_site, "KFWS");
  EXPECT_FALSE(same_sample({kFeedResultsNan, std::nullopt, std::nullopt},
                           {kFeedResultsNan, std::nullopt, std::nullopt}))
      << "a NaN equals nothing";
}

TEST(StormCells, FollowedCellIsReFound) {
  const double lat = 35.0, lon = -97.0;
  StormCell followed = feed_results_cell("Q7", lon, lat);
  followed.movement_deg = 90;
  followed.movement_kt = 30;
  const CellInstant seen{};
  const auto now = seen + 10min;
  // 30 kt for 10 minutes toward 90 degrees: 9.26 km east.
  const auto expected = destination_point(lon, lat, 90, 30 * 1.852 / 6);
  EXPECT_NEAR(dezova::great_circle_km(lon, lat, expected[0], expected[1]), 9.26, 1e-3);
  // Distances count from the projected point, not from where the cell was last seen. A cell 14 km
  // east of it is 23.26 km from the old position, so a search around the old position would miss
  // R2.
  const auto east_of = [&](double km) { return destination_point(expected[0], expected[1], 90, km); };

  struct Case {
    const char* what;
    std::vector<StormCell> cells;
    std::optional<std::string> taken;
  };
  // 14 and 16 km bracket the search limit. W1 and E1 lie 5 km away on opposite sides, a tie by
  // distance that only the list order can settle.
  const auto p14 = east_of(14), p16 = east_of(16), pw = destination_point(expected[0], expected[1], 270, 5),
             pe = east_of(5);
  // In the first case X1 is 5 km from the projected point and Q7 is thousands of kilometres off at
  // (1, 1), yet Q7 wins: on the same radar an identifier match comes before any distance.
  const Case cases[] = {
      {"same id", {feed_results_cell("X1", pe[0], pe[1]), feed_results_cell("Q7", 1, 1)}, "Q7"},
      {"14 km from the expected point", {feed_results_cell("R2", p14[0], p14[1])}, "R2"},
      {"16 km away", {feed_results_cell("R2", p16[0], p16[1])}, std::nullopt},
      {"equal distances, the earlier",
       {feed_results_cell("W1", pw[0], pw[1]), feed_results_cell("E1", pe[0], pe[1])},
       "W1"},
      {"empty identifiers are never taken", {feed_results_cell("", expected[0], expected[1])}, std::nullopt},
      {"empty list", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    CellTrackState s;
    s.tracked = TrackedCell{"KTLX", followed, seen};
    const auto u = apply_storm_cells(s, "KTLX", c.cells, now);
    if (c.taken) {
      ASSERT_TRUE(s.tracked) << c.what;
      EXPECT_EQ(s.tracked->cell.id, *c.taken) << c.what;
      EXPECT_EQ(s.tracked->last_seen, now);
      ASSERT_TRUE(u.centre_on);
      EXPECT_EQ((*u.centre_on)[0], s.tracked->cell.lon);
      EXPECT_FALSE(u.lost);
    } else {
      EXPECT_FALSE(s.tracked) << c.what;
      EXPECT_EQ(u.lost, "Lost Q7 — follow ended") << c.what;
    }
  }
  // Without motion the cell is looked for where it was last.
  CellTrackState still;
  // With zero speed the projected point stays at the last position, whatever the direction or the
  // time gone by. N1 is 10 km north of it, inside the 14 km accepted above.
  followed.movement_kt = 0;
  still.tracked = TrackedCell{"KTLX", followed, seen};
  const auto near_old = destination_point(lon, lat, 0, 10);
  apply_storm_cells(still, "KTLX", {feed_results_cell("N1", near_old[0], near_old[1])}, now);
  EXPECT_TRUE(still.tracked);
  // The pane moved to another radar (chase mode follows the fix): its names
  // mean nothing for the cell, its positions do, and a cell it does not see
  // ends the follow with a toast that says why.
  followed.movement_kt = 30;
  CellTrackState other;
  other.tracked = TrackedCell{"KFWS", followed, seen};
  auto u = apply_storm_cells(other, "KTLX",
                             {feed_results_cell("Q7", 1, 1), feed_results_cell("T4", pe[0], pe[1])}, now);
  ASSERT_TRUE(other.tracked);
  EXPECT_EQ(other.tracked->cell.id, "T4") << "the same name on another radar is another storm";
  EXPECT_EQ(other.tracked->site, "KTLX");
  EXPECT_TRUE(u.centre_on);
  // The call above left T4 from KTLX in the tracked slot, so the follow is set up again. Without
  // this the next call would no longer cover a change of radar.
  other.tracked = TrackedCell{"KFWS", followed, seen};
  u = apply_storm_cells(other, "KTLX", {feed_results_cell("Q7", 1, 1)}, now);
  EXPECT_FALSE(other.tracked) << "the badge would name a cell no longer on the map";
  EXPECT_EQ(u.lost, followed.id + " is not among KTLX's storm cells — follow ended");
  EXPECT_FALSE(u.centre_on);
}

TEST(StormCells, MercatorCentre) {
  const auto c = mercator_fraction(0, 0);
  EXPECT_DOUBLE_EQ(c[0], 0.5);
  EXPECT_NEAR(c[1], 0.5, 1e-12);
  // The Mercator projection runs to infinity at the pole, so the latitude has to be limited before
  // the formula is applied. The limited value lands on the top edge, 0.
  EXPECT_NEAR(mercator_fraction(180, 90)[1], 0.0, 1e-9) << "the latitude is clamped";
  EXPECT_DOUBLE_EQ(mercator_fraction(-180, 0)[0], 0.0);
}

// A 0.01-degree grid around (lon, lat) holding `value` in one cell at `km` east.
CellGrid grid_with(double lon, double lat, double km, float value) {
  CellGrid g{200, 200, lon - 1, lon + 1, lat + 1, lat - 1, std::vector<float>(200 * 200, 0.0f)};
  // Put the value at a cell centre exactly `km` east along the place's row.
  const double dlon = 0.01, dlat = 0.01;
  const std::size_t r = 100;
  const double clat = g.north - (r + 0.5) * dlat;
  // Rows count from the north. The centre of row 100 lies 100.5 steps, or 1.005 degrees, below the
  // north edge, so the edge goes 1.005 degrees above the place.
  g.north = lat + (r + 0.5) * dlat;  // shift so the row centre is the place's latitude
  g.south = g.north - 200 * dlat;
  // 12742 / 2 is the Earth's radius of 6371 km, which turns km into radians. Dividing by the
  // cosine widens the angle because meridians draw together away from the equator: 14.9 km at
  // latitude 35 is about 0.164 degrees.
  const double clon =
      lon + km / (12742.0 / 2) / std::cos(lat * std::numbers::pi / 180) * 180 / std::numbers::pi;
  g.west = clon - 150.5 * dlon;
  g.east = g.west + 200 * dlon;
  (void)clat;
  g.values[r * 200 + 150] = value;
  return g;
}

// Runs the alarm with its outputs recorded. Settings, state and cooldowns outlive each run, so a
// second run sees what the first one left behind, while the tests move the time and hour by hand.
struct AlarmCapture {
  Settings settings;
  RuleState state;
  LightningCooldowns cooldowns;
  std::vector<std::string> titles, sounds;
  std::vector<std::pair<AlertSound, float>> played;
  AlarmInstant now{};
  int hour = 12;
  AlarmCapture() {
    settings.lightning_alarm = true;
    Marker m;
    m.id = "h";
    m.name = "Home";
    m.lat = 35;
    m.lon = -97;
    settings.markers = {m};
  }
  void run(const CellGrid& g) {
    LightningAlarmContext ctx{
        settings,
        state,
        cooldowns,
        now,
        base::SysTime{},
        hour,
        [this](const std::string& t, const std::string& b, bool u) {
          EXPECT_FALSE(u);
          // The place name is taken from the title after its last space, so marker names in these
          // tests must be single words.
          EXPECT_EQ(b, "Cloud-to-ground strikes within 15 km of " + t.substr(t.rfind(' ') + 1));
          titles.push_back(t);
        },
        [this](const AlertSound& sound, float volume) {
          sounds.push_back("s");
          played.emplace_back(sound, volume);
        },
        std::nullopt};
    run_lightning_alarm(ctx, g);
  }
};

TEST(LightningAlarm, RadiusAndThreshold) {
  struct Case {
    double km;
    float value;
    bool alarm;
  };
  const Case cases[] = {
      {14.9, 0.05f, true}, {14.9, 0.0499f, false}, {15.1, 0.2f, false}, {0.0, kFeedResultsNan, false}};
  for (const auto& c : cases) {
    AlarmCapture a;
    a.run(grid_with(-97, 35, c.km, c.value));
    EXPECT_EQ(a.titles.size(), c.alarm ? 1u : 0u) << c.km << " km " << c.value;
    if (c.alarm) {
      EXPECT_EQ(a.titles[0], "⚡ Lightning near Home");
      ASSERT_EQ(a.state.recent_alerts.size(), 1u);
      EXPECT_EQ(a.state.recent_alerts[0].text, "within 15 km");
    }
  }
}

TEST(LightningAlarm, CooldownPlacesAndSound) {
  AlarmCapture a;
  Marker second = a.settings.markers[0];
  second.id = "c";
  second.name = "Cabin";
  a.settings.markers.push_back(second);
  const auto g = grid_with(-97, 35, 2, 1.0f);
  a.run(g);
  EXPECT_EQ(a.titles.size(), 2u) << "two places";
  EXPECT_EQ(a.sounds.size(), 1u) << "one sound per grid";
  a.now += 5min;
  a.run(g);
  EXPECT_EQ(a.titles.size(), 2u);
  // The total is now exactly ten minutes, and the cooldown is over at that point rather than after
  // it.
  a.now += 5min;
  a.hour = 23;
  // Quiet hours wrap past midnight, so hour 23 is inside them. They silence the sound but leave
  // the notifications, which rise from 2 to 4.
  a.settings.quiet_hours = true;  // 22 to 7
  a.run(g);
  EXPECT_EQ(a.titles.size(), 4u) << "ten minutes after the first alarm";
  EXPECT_EQ(a.sounds.size(), 1u) << "no sound in quiet hours";

  AlarmCapture none;
  none.settings.markers.clear();
  none.run(g);
  EXPECT_TRUE(none.titles.empty());
  // A degenerate grid and a NaN place give nothing and do not fault.
  // A grid of no extent far away: the window arithmetic saturates instead of overflowing.
  EXPECT_FALSE(largest_lightning_near(CellGrid{1, 1, 10, 10, 10, 10, {1.0f}}, 0, 0));
  EXPECT_FALSE(largest_lightning_near(CellGrid{0, 0, 0, 1, 1, 0, {}}, 0, 0));
  // Longitude is the first argument, so it is the NaN here. Turning it into a column number
  // without a check would be undefined behaviour.
  EXPECT_FALSE(largest_lightning_near(g, std::nan(""), 35));
}

TEST(LightningAlarm, PlaysTheChosenSoundAtTheChosenVolume) {
  const AlertSound chosen[] = {alert_sound::Siren{}, alert_sound::Custom{"/home/me/thunder.ogg"}};
  for (const AlertSound& sound : chosen) {
    AlarmCapture a;
    a.settings.lightning_sound = sound;
    a.settings.alert_volume = 0.4f;
    a.run(grid_with(-97, 35, 2, 1.0f));
    ASSERT_EQ(a.played.size(), 1u);
    EXPECT_EQ(a.played[0].first, sound);
    EXPECT_FLOAT_EQ(a.played[0].second, 0.4f);
  }
}

TEST(GridResults, Codes) {
  // The codes fit a line from 2 at -32 to 255 at 95, cut down to a whole number: 20 gives 2 + 52 *
  // 253 / 127 = 105.6, hence 105. Larger values stay at 255, and NaN gets 0.
  EXPECT_EQ(reflectivity_code(95), 255);
  EXPECT_EQ(reflectivity_code(200), 255);
  EXPECT_EQ(reflectivity_code(20), 105);
  EXPECT_EQ(reflectivity_code(-32), 2);
  EXPECT_EQ(reflectivity_code(kFeedResultsNan), 0);
  // A fraction does not change the class: 7.9 falls in the same one as 6. The huge values need a
  // range check before any conversion, since casting a float that does not fit into an integer is
  // undefined in C++.
  const std::pair<float, int> classes[] = {{6.0f, 2},  {3.7f, 1},   {-1, 0}, {9, 0},    {kFeedResultsNan, 0},
                                           {1e30f, 0}, {-1e30f, 0}, {0, 0},  {4.0f, 1}, {7.9f, 2}};
  for (const auto& [v, c] : classes) EXPECT_EQ(precip_type_class(v), c) << v;
  const auto p0 = diff_scale(0);
  EXPECT_EQ(model_diff_code(800, p0), 255);
  EXPECT_EQ(model_diff_code(0, p0), 127);
  EXPECT_EQ(model_diff_code(-800, p0), 0);
  EXPECT_EQ(model_diff_code(kFeedResultsNan, p0), 128) << "no value is drawn clear, not as the strongest negative";
  EXPECT_EQ(model_diff_code(std::numeric_limits<float>::infinity(), p0), 128);
  EXPECT_EQ(diff_scale(9).range, 150);
  EXPECT_EQ(diff_scale(3).scale, 1.943844);
}

TEST(GridResults, BilinearSample) {
  const LatLonGrid g{{0, 2, 4, 6}, 2, 2, -100, -99, 40, 39};
  EXPECT_EQ(sample_grid_bilinear(g, -100, 40), 0.0f);
  EXPECT_EQ(sample_grid_bilinear(g, -99, 39), 6.0f) << "the south-east corner is inside";
  EXPECT_EQ(sample_grid_bilinear(g, -99.5, 39.5), 3.0f);
  EXPECT_FALSE(sample_grid_bilinear(g, -100.0001, 39.5));
  EXPECT_FALSE(sample_grid_bilinear(g, -99.5, 40.0001));
  LatLonGrid holed = g;
  // Index 3 is the south-east corner, which has zero weight at the north-west point. Zero times
  // NaN is still NaN, so the sample is refused instead.
  holed.values[3] = kFeedResultsNan;
  EXPECT_FALSE(sample_grid_bilinear(holed, -100, 40)) << "a missing corner, even on a valid point";
  const LatLonGrid one_row{{1, 2, 3}, 3, 1, -100, -98, 40, 40};
  EXPECT_FALSE(sample_grid_bilinear(one_row, -99, 40));
  EXPECT_FALSE(sample_grid_bilinear(g, std::nan(""), 39.5));
}

}  // namespace
}  // namespace gustline
