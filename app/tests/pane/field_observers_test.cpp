// Spotters, river gauges and tropical storms, read from their shapes and
// hover texts. Panes are 800 x 600 and centred on the point under test, so
// it stands at (400, 300).

#include "app/pane/overlays/field_observers.hpp"

#include <gtest/gtest.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace {

using namespace gustline;
using test_support::shapes_of;

// The rect starts at (0, 0), so positions inside the pane and screen points are the same numbers,
// and every expected coordinate below is an offset from (400, 300).
constexpr PaneRect kObserverRect{0, 0, 800, 600};
// Float literals widened to double: a value that passes through a float field comes back
// unchanged, so a feature placed here still projects exactly onto the pane's centre.
constexpr double kObserverLon = -97.2778f, kObserverLat = 35.3334f;  // KTLX

// Spotters need a site the code knows, while gauges and storms are drawn without one, so those
// tests pass nullopt. The zoom matters as well: names and whole layers drop out below certain
// zooms.
Pane observer_pane(std::optional<std::string> site, double zoom = 9) {
  const auto [x, y] = mercator_fraction(kObserverLon, kObserverLat);
  return new_pane(std::move(site), x, y, zoom);
}

// Leaves the heading unset, so a test that wants the heading line sets it afterwards.
dezova::Spotter observer_spotter(std::string name, double lon, double lat,
                                 std::chrono::sys_seconds reported) {
  dezova::Spotter s;
  s.name = std::move(name);
  s.detail = "Mobile";
  s.lon = lon;
  s.lat = lat;
  s.reported = reported;
  return s;
}

// The reach in longitude has to widen with latitude. 100 km due east is 1.329 degrees at 50 north,
// more than a fixed cut-off of 100/110 x 1.45 = 1.318 degrees would let in; the two cross where
// the cosine falls to 0.682, near 47 degrees. Pairs just inside and just outside the range pin the
// edge.
TEST(FieldObservers, SpotterRangeReachesDueEastNorthOf47Degrees) {
  struct Case {
    double site_lat, range, dlat, dlon_km;
    bool inside;
  };
  // dlon_km: kilometres due east along the site's parallel (111.195 km a degree at the equator).
  const Case cases[] = {
      {35, 100, 0, 95, true},    {35, 100, 0, 105, false},
      {50, 100, 0, 95, true},  // 1.329 deg: past 100/110 x 1.45
      {60, 100, 0, 99, true},    {60, 100, 0, 101, false},
      {50, 100, 0.95, 0, false},  // 0.95 deg north is 105.6 km
      {50, 100, 0.85, 0, true},
  };
  for (const Case& c : cases) {
    // A degree of longitude shrinks with the cosine of the latitude: at 50 north it is 71.48 km,
    // so 95 km becomes 1.329 degrees.
    const double dlon = c.dlon_km / (111.19508 * std::cos(c.site_lat * 0.017453292519943295));
    EXPECT_EQ(spotter_within_range(c.site_lat, 10, c.range, c.site_lat + c.dlat, 10 + dlon), c.inside)
        << c.site_lat << " " << c.dlon_km << " " << c.dlat;
  }
}

TEST(FieldObservers, SpottersAgeHeadingNamesAndHover) {
  using namespace std::chrono;
  const sys_seconds now = sys_days{year{2024} / 5 / 20} + hours{21} + minutes{35};
  // The two reports lie on either side of the dimming limit: 1859 s is still 30 whole minutes and
  // drawn at full strength, 1860 s is 31 and drawn dim. The "%n" in the name must come out as
  // written, never read as a format.
  std::vector<dezova::Spotter> spotters = {
      observer_spotter("Bright %n", kObserverLon, kObserverLat, now - 1859s),
      observer_spotter("Dim", kObserverLon, kObserverLat, now - 1860s)};
  spotters[0].heading = 90;
  const Pane pane = observer_pane("KTLX");
  FieldObserverInput in{
      .pane = &pane, .rect = kObserverRect, .hovered = true, .pointer = ScreenPoint{402, 303}, .now = now};
  in.spotters_on = true;
  in.spotters = spotters;
  LabelRegister labels;
  auto view = field_observer_view(in, labels);
  const auto dots = shapes_of<CircleShape>(view.shapes);
  // Each spotter gives a fill and then an outline, so index 2 is the second spotter's fill.
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots[0], (CircleShape{400, 300, 3, {0, 200, 80, 255}, 0}));
  EXPECT_EQ(dots[1], (CircleShape{400, 300, 3, {0, 0, 0, 160}, 1}));
  // The dim colour is the full one times 0.35 in all four channels, alpha included: 200 becomes
  // 70, 80 becomes 28 and 255 becomes 89.
  EXPECT_EQ(dots[2].colour, (ShapeColour{0, 70, 28, 89}));
  const auto lines = shapes_of<PolylineShape>(view.shapes);
  ASSERT_EQ(lines.size(), 1u);  // only the first has a heading
  // Points are stored as x, y pairs, so indices 2 and 3 are the line's far end: heading 90 runs 8
  // points east.
  EXPECT_NEAR(lines[0].points[2], 408, 1e-4);
  EXPECT_NEAR(lines[0].points[3], 300, 1e-4);
  const auto names = shapes_of<TextShape>(view.shapes);
  // Both names stand at the same spot and both are drawn: spotter names do not give way to each
  // other.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], (TextShape{405, 295, "Bright %n", {0, 200, 80, 255}, 10, TextAnchor::LeftBottom}));
  ASSERT_EQ(view.hovers.size(), 2u);
  EXPECT_EQ(view.hovers[0].text, "Bright %n\n2024-05-20 21:04Z\nMobile");
  EXPECT_EQ(view.hovers[0].min_x, 393);
  EXPECT_FALSE(view.picked_spotter);

  const Pane wide = observer_pane("KTLX", 8.9);
  in.pane = &wide;
  EXPECT_TRUE(shapes_of<TextShape>(field_observer_view(in, labels).shapes).empty());

  // Both under the click: the last in the list is picked.
  in.pane = &pane;
  // The target is a box, not a circle: (6, -6) is 8.5 points from the centre and hits, while (8,
  // 0) is only 8 away and misses.
  in.click = ScreenPoint{406, 294};
  EXPECT_EQ(field_observer_view(in, labels).picked_spotter, 1u);
  in.click = ScreenPoint{408, 300};
  EXPECT_FALSE(field_observer_view(in, labels).picked_spotter);

  in.hovered = false;
  EXPECT_TRUE(field_observer_view(in, labels).hovers.empty());

  for (const std::optional<std::string>& site :
       {std::optional<std::string>{}, std::optional<std::string>{"KXYZ"}}) {
    const Pane none = observer_pane(site);
    in.pane = &none;
    EXPECT_TRUE(field_observer_view(in, labels).shapes.empty());
  }

  // A range leaves out a spotter 0.5 degrees north (55.6 km) of the radar; none shows it.
  const Pane far = observer_pane("KTLX", 7);
  // At zoom 7 the spotter lands about 56 points above the centre, well inside the pane, so only
  // the range can hide it.
  in.pane = &far;
  spotters = {observer_spotter("North", kObserverLon, kObserverLat + 0.5, now)};
  in.spotters = spotters;
  in.spotter_range_km = 50;
  EXPECT_TRUE(field_observer_view(in, labels).shapes.empty());
  // Zero means no limit, not a range of nothing.
  in.spotter_range_km = 0;
  EXPECT_EQ(shapes_of<CircleShape>(field_observer_view(in, labels).shapes).size(), 2u);
}

TEST(FieldObservers, GaugesByCategoryWithoutOverlap) {
  const Pane pane = observer_pane(std::nullopt, 10);
  std::vector<dezova::RiverGauge> gauges(3);
  gauges[0].lid = "OKCO2";
  gauges[0].name = "North Canadian";
  gauges[0].lon = kObserverLon;
  gauges[0].lat = kObserverLat;
  gauges[0].observed_primary = 12.34;
  gauges[0].observed_category = dezova::FloodCategory::Major;
  gauges[0].forecast_primary = 14.06;
  gauges[0].forecast_category = dezova::FloodCategory::Moderate;
  gauges[1] = gauges[0];  // 10 points east: its box overlaps
  gauges[1].lid = "OKCO3";
  // At zoom 10 the world is 256 x 2^10 = 262144 points wide, so this moves the gauge 10 points
  // east.
  gauges[1].lon += 10 / 262144.0 * 360;
  gauges[2] = gauges[0];
  gauges[2].lid = "OKCO4";
  // Only 10 points from the second gauge too. It is drawn because a gauge that was left out claims
  // no room.
  gauges[2].lon += 20 / 262144.0 * 360;
  gauges[2].observed_primary.reset();
  // Without a forecast value the hover has no "Fcst" line, although the copied forecast category
  // is still set.
  gauges[2].forecast_primary.reset();
  gauges[2].observed_category = dezova::FloodCategory::Other;
  FieldObserverInput in{
      .pane = &pane, .rect = kObserverRect, .hovered = true, .pointer = ScreenPoint{400, 300}};
  in.gauges_on = true;
  in.gauges = gauges;
  LabelRegister labels;
  auto view = field_observer_view(in, labels);
  const auto triangles = shapes_of<ShapeMesh>(view.shapes);
  ASSERT_EQ(triangles.size(), 2u);  // the second gauge is not drawn at all
  EXPECT_EQ(triangles[0].vertices[0], (ShapeVertex{394.9f, 296.4f, 0, 0, {145, 51, 187, 217}}));
  EXPECT_EQ(triangles[0].vertices[2].y, 306);
  EXPECT_EQ(triangles[1].vertices[0].colour, (ShapeColour{128, 128, 128, 217}));
  EXPECT_EQ(shapes_of<PolylineShape>(view.shapes)[0].colour, (ShapeColour{20, 20, 20, 255}));
  ASSERT_EQ(view.hovers.size(), 1u);
  EXPECT_EQ(view.hovers[0].text,
            "North Canadian (OKCO2)\n12.3 ft — major flooding\nFcst: 14.1 ft (moderate flooding)");
  in.pointer = ScreenPoint{420, 300};
  // A new register, so that boxes claimed by the first drawing cannot hide the same gauges in this
  // one.
  LabelRegister fresh;
  view = field_observer_view(in, fresh);
  ASSERT_EQ(view.hovers.size(), 1u);
  EXPECT_EQ(view.hovers[0].text, "North Canadian (OKCO4)\nn/a — no current reading");

  const Pane wide = observer_pane(std::nullopt, 5.9);
  in.pane = &wide;
  // Again a new register: the empty result then comes from the zoom alone.
  LabelRegister other;
  EXPECT_TRUE(field_observer_view(in, other).shapes.empty());
}

TEST(FieldObservers, TropicalStormsTracksAndClasses) {
  const Pane pane = observer_pane(std::nullopt, 5);
  dezova::TropicalStorm storm;
  storm.name = "Alma";
  storm.lon = kObserverLon;
  storm.lat = kObserverLat;
  storm.intensity_kt = 64;
  // Just under the 64 kt limit, so the forecast point reads TS while the storm itself, at 64 kt,
  // takes the Cat 1 colour.
  storm.forecast_points = {{"", kObserverLon, kObserverLat, 63.9f}};
  std::vector<dezova::TropicalStorm> storms = {storm};
  FieldObserverInput in{.pane = &pane, .rect = kObserverRect};
  in.tropical_on = true;
  in.storms = storms;
  LabelRegister labels;
  auto view = field_observer_view(in, labels);
  EXPECT_TRUE(shapes_of<PolylineShape>(view.shapes).empty());  // one point: no line
  auto texts = shapes_of<TextShape>(view.shapes);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].text, "TS");
  EXPECT_EQ(texts[0].colour, (ShapeColour{70, 200, 220, 255}));
  // The black copy, one point right and down, comes before the white name so that the white lies
  // on top.
  EXPECT_EQ(texts[1], (TextShape{409, 293, "Alma", {0, 0, 0, 255}, 13, TextAnchor::LeftBottom}));
  EXPECT_EQ(texts[5], (TextShape{408, 292, "Alma", {255, 255, 255, 255}, 13, TextAnchor::LeftBottom}));
  const auto dots = shapes_of<CircleShape>(view.shapes);
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[1].colour, (ShapeColour{240, 230, 90, 255}));  // 64 kt: Cat 1

  struct Case {
    float kt;
    std::string label;
  };
  // Each limit belongs to the class above it: 34, 83 and 137 kt already count as TS, Cat 2 and Cat
  // 5.
  const Case classes[] = {{33.9f, "TD"}, {34, "TS"},     {82.9f, "Cat 1"},  {83, "Cat 2"},
                          {96, "Cat 3"}, {113, "Cat 4"}, {136.9f, "Cat 4"}, {137, "Cat 5"}};
  for (const Case& c : classes) {
    // Edited in place: the input refers to this vector, so the next call sees the change without
    // setting it again. Two points are the fewest that make a track line.
    storms[0].forecast_points = {{"", kObserverLon, kObserverLat, c.kt},
                                 {"", kObserverLon + 1, kObserverLat, c.kt}};
    view = field_observer_view(in, labels);
    EXPECT_EQ(shapes_of<TextShape>(view.shapes)[0].text, c.label) << c.kt;
    EXPECT_EQ(shapes_of<PolylineShape>(view.shapes).size(), 1u);
  }
  in.tropical_on = false;
  EXPECT_TRUE(field_observer_view(in, labels).shapes.empty());
}

// A layer of a stale feed is drawn weaker, every colour of it, and only it:
// a spotter, a gauge and a storm at the pane's centre.
TEST(FieldObservers, AStaleLayerIsDrawnWeakerAndOnlyIt) {
  using namespace std::chrono;
  const sys_seconds now = sys_days{year{2024} / 5 / 20} + hours{21} + minutes{35};
  // Reported at this very moment, so its age does not dim it and any weakening comes from the
  // feed's strength.
  const std::vector<dezova::Spotter> spotters = {observer_spotter("Near", kObserverLon, kObserverLat, now)};
  std::vector<dezova::RiverGauge> gauges(1);
  gauges[0].lid = "OKCO2";
  gauges[0].lon = kObserverLon;
  gauges[0].lat = kObserverLat;
  gauges[0].observed_category = dezova::FloodCategory::Major;
  dezova::TropicalStorm storm;
  storm.name = "Alma";
  storm.lon = kObserverLon;
  storm.lat = kObserverLat;
  storm.intensity_kt = 64;
  const std::vector<dezova::TropicalStorm> storms = {storm};
  const Pane pane = observer_pane("KTLX");
  FieldObserverInput in{.pane = &pane, .rect = kObserverRect, .now = now};
  in.spotters_on = in.gauges_on = in.tropical_on = true;
  in.spotters = spotters;
  in.gauges = gauges;
  in.storms = storms;
  struct Case {
    const char* what;
    ObserverStrengths strength;
    ShapeColour spotter, gauge, storm;
  };
  const ShapeColour spotter{0, 200, 80, 255}, gauge{145, 51, 187, 217}, cat1{240, 230, 90, 255};
  // Half strength halves all four channels and drops the fraction: 145 becomes 72, 51 becomes 25,
  // 255 becomes 127.
  const Case cases[] = {
      {"all current", {}, spotter, gauge, cat1},
      {"the spotters' feed stale", {.spotters = 0.5f}, {0, 100, 40, 127}, gauge, cat1},
      {"the gauges' feed stale", {.gauges = 0.5f}, spotter, {72, 25, 93, 108}, cat1},
      {"the tropical feed stale", {.storms = 0.5f}, spotter, gauge, {120, 115, 45, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    in.strength = c.strength;
    LabelRegister labels;
    const auto shapes = field_observer_view(in, labels).shapes;
    const auto meshes = shapes_of<ShapeMesh>(shapes);
    ASSERT_EQ(meshes.size(), 1u);
    for (const auto& v : meshes[0].vertices) EXPECT_EQ(v.colour, c.gauge);
    std::vector<ShapeColour> spotter_fills, storm_fills;
    for (const auto& dot : shapes_of<CircleShape>(shapes)) {
      // Outlines are skipped by their thickness; among the fills, radius 3 tells the spotter's dot
      // from the storm's.
      if (dot.thickness != 0) continue;
      (dot.radius == 3 ? spotter_fills : storm_fills).push_back(dot.colour);
    }
    EXPECT_EQ(spotter_fills, std::vector<ShapeColour>{c.spotter});
    EXPECT_EQ(storm_fills, std::vector<ShapeColour>{c.storm});
    const auto names = shapes_of<TextShape>(shapes);
    ASSERT_FALSE(names.empty());
    // Storms are drawn after spotters, so the last text is the storm's white name, not "Near".
    EXPECT_EQ(names.back().colour.a, c.strength.storms < 1 ? 127 : 255) << "the storm's name with its marker";
  }
}

}  // namespace
