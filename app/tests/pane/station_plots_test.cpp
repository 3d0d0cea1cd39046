// Surface station plots from their shapes: the pane (800 x 600, zoom 7)
// is centred on the first station, 32768 / 360 = 91.02 points a degree of
// longitude.

#include "app/pane/overlays/station_plots.hpp"

#include <gtest/gtest.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace {

using namespace gustline;
using test_support::shapes_of;

// The pane is 800 x 600 with its centre on (kPlotLon, kPlotLat), so the first station projects to
// (400, 300) at whatever zoom a test picks.
constexpr PaneRect kPlotRect{0, 0, 800, 600};
constexpr double kPlotLon = -97.6, kPlotLat = 35.4;

// The pane stores its centre as fractions of the Mercator world, so the longitude and latitude are
// converted before new_pane gets them.
Pane plot_pane(double zoom) {
  const auto [x, y] = mercator_fraction(kPlotLon, kPlotLat);
  return new_pane(std::nullopt, x, y, zoom);
}

// Places a station east_points to the right of the centre, counted at zoom 7, where the world is
// 256 x 2^7 = 32768 points wide. The offset scales with the zoom: 100 stays 100 at zoom 7, becomes
// 200 at zoom 8 and 50 at zoom 6.
dezova::MetarObs plot_station(std::string id, double east_points, float speed, std::optional<float> dir) {
  dezova::MetarObs s;
  s.station = std::move(id);
  s.flight_category = "VFR";
  s.lon = kPlotLon + east_points / 32768.0 * 360.0;
  s.lat = kPlotLat;
  s.wind_speed = speed;
  s.wind_dir = dir;
  return s;
}

// KAAA lands at x = 400, KBBB at 410, KCCC at 500 and KDDD at 600. The input order differs from
// the order by wind, so the order of the rings shows that the stronger wind claims its place
// first. KDDD has a wind speed but no direction, which gives it a ring and no barb.
TEST(StationPlots, OverlapsDrawNothingAndBarbsPointIntoTheWind) {
  std::vector<dezova::MetarObs> stations = {
      plot_station("KAAA", 0, 15, 270),
      plot_station("KBBB", 10, 5, 90),    // its box overlaps KAAA's, which has the stronger wind
      plot_station("KCCC", 100, 2, 180),  // calm
      plot_station("KDDD", 200, 20, std::nullopt),
  };
  stations[0].temperature = 20;
  stations[0].dewpoint = 10;
  stations[0].raw_text = "KAAA 201835Z 27015KT";
  stations[1].flight_category = "IFR";
  stations[1].raw_text = "KBBB 201835Z";
  stations[2].flight_category = "LIFR";
  const Pane pane = plot_pane(7);
  const std::unordered_map<std::string, std::string> tafs = {{"KAAA", "TAF KAAA 201720Z"}};
  // The input holds pointers to the pane and to the TAF map, so both have to outlive it. The hover
  // point (405, 300) is 5 points from KAAA and 5 from KBBB, so distance alone could not choose
  // between them.
  StationPlotInput in{&pane, kPlotRect, true, true, ScreenPoint{405, 300}, stations, &tafs};
  LabelRegister labels;
  auto view = station_plot_view(in, labels);
  const auto rings = shapes_of<CircleShape>(view.shapes);
  // Strongest wind first: KDDD, KAAA, then the calm KCCC.
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_NEAR(rings[0].x, 600, 1e-3);
  EXPECT_EQ(rings[1], (CircleShape{400, 300, 3, {60, 200, 90, 255}, 1.5f}));
  EXPECT_EQ(rings[2].colour, (ShapeColour{220, 60, 200, 255}));
  EXPECT_NEAR(rings[2].x, 500, 1e-3);
  // Only KAAA has a barb: its staff runs 22 points west, into a west wind.
  const auto barb = shapes_of<PolylineShape>(view.shapes);
  ASSERT_FALSE(barb.empty());
  // A polyline's points are a flat list of x, y pairs, so indices 2 and 3 are the staff's far end:
  // 400 - 22 = 378, level with the station.
  EXPECT_NEAR(barb[0].points[2], 378, 1e-3);
  EXPECT_NEAR(barb[0].points[3], 300, 1e-3);
  EXPECT_EQ(barb[0].thickness, 1.3f);
  // No line of the barb starts east of the station; the 0.001 leaves room for float rounding.
  for (const auto& line : barb) EXPECT_LE(line.points[0], 400.001f);
  const auto texts = shapes_of<TextShape>(view.shapes);
  ASSERT_EQ(texts.size(), 2u);
  // The report is in Celsius and the default label in Fahrenheit: 20 x 9 / 5 + 32 = 68, and 10
  // gives 50. The labels sit 6 points left of the centre, one above it and one below.
  EXPECT_EQ(texts[0], (TextShape{394, 294, "68", {240, 90, 90, 255}, 11, TextAnchor::RightBottom}));
  EXPECT_EQ(texts[1], (TextShape{394, 306, "50", {90, 220, 120, 255}, 11, TextAnchor::RightTop}));
  // On KBBB's spot the hover finds KAAA only: KBBB was never placed.
  ASSERT_EQ(view.hovers.size(), 1u);
  EXPECT_EQ(view.hovers[0].text, "KAAA 201835Z 27015KT\n\nTAF KAAA 201720Z");

  in.temp_unit = TempUnit::Celsius;
  LabelRegister celsius;
  EXPECT_EQ(shapes_of<TextShape>(station_plot_view(in, celsius).shapes)[0].text, "20");

  // Between zoom 6 and 7 no labels; below 6 nothing.
  const Pane six = plot_pane(6);
  in.pane = &six;
  LabelRegister at_six;
  view = station_plot_view(in, at_six);
  EXPECT_TRUE(shapes_of<TextShape>(view.shapes).empty());
  EXPECT_FALSE(shapes_of<CircleShape>(view.shapes).empty());
  const Pane below = plot_pane(5.99);
  in.pane = &below;
  LabelRegister at_five;
  EXPECT_TRUE(station_plot_view(in, at_five).shapes.empty());
}

// At zoom 8 the second buoy's 100 points become 200, so the two plots stand well apart and both
// get their wave label. A missing period leaves out the seconds, and an empty flight category
// gives a grey ring.
TEST(StationPlots, WavesAndQuietReports) {
  std::vector<dezova::MetarObs> buoys = {plot_station("42001", 0, 0, std::nullopt),
                                         plot_station("42002", 100, 0, std::nullopt)};
  buoys[0].wave_height_ft = 3.3f;
  buoys[1].wave_height_ft = 3.3f;
  buoys[1].wave_period_s = 8;
  buoys[1].flight_category = "";
  const Pane pane = plot_pane(8);
  StationPlotInput in{&pane, kPlotRect, true, true, ScreenPoint{400, 300}, buoys};
  LabelRegister labels;
  const auto view = station_plot_view(in, labels);
  const auto texts = shapes_of<TextShape>(view.shapes);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], (TextShape{400, 309, "3.3ft", {120, 200, 230, 255}, 10, TextAnchor::CentreTop}));
  EXPECT_EQ(texts[1].text, "3.3ft 8s");
  EXPECT_EQ(shapes_of<CircleShape>(view.shapes)[1].colour, (ShapeColour{180, 180, 180, 255}));
  EXPECT_TRUE(view.hovers.empty());  // no raw report, no tooltip
  in.metar_on = false;
  EXPECT_TRUE(station_plot_view(in, labels).shapes.empty());
}

// While the reports' feed is stale every mark of a plot is drawn weaker.
TEST(StationPlots, AStaleFeedDrawsItsPlotsWeaker) {
  std::vector<dezova::MetarObs> stations = {plot_station("KAAA", 0, 15, 270)};
  stations[0].temperature = 20;
  const Pane pane = plot_pane(7);
  StationPlotInput in{&pane, kPlotRect, true, false, std::nullopt, stations};
  const struct {
    float strength;
    ShapeColour ring, barb, temperature;
  } cases[] = {
      {1.0f, {60, 200, 90, 255}, {60, 200, 90, 255}, {240, 90, 90, 255}},
      {0.5f, {30, 100, 45, 127}, {30, 100, 45, 127}, {120, 45, 45, 127}},
  };
  // Strength scales the colour channels along with alpha, since shape colours are premultiplied:
  // 200 becomes 100 and 255 becomes 127, the half dropped. Fading alpha alone would leave the
  // marks too bright.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    in.strength = c.strength;
    LabelRegister labels;
    const auto view = station_plot_view(in, labels);
    const auto rings = shapes_of<CircleShape>(view.shapes);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].colour, c.ring);
    const auto barbs = shapes_of<PolylineShape>(view.shapes);
    ASSERT_FALSE(barbs.empty());
    for (const auto& b : barbs) EXPECT_EQ(b.colour, c.barb);
    const auto texts = shapes_of<TextShape>(view.shapes);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, c.temperature);
  }
}

}  // namespace
