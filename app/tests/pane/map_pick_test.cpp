// The Interrogate cascade on an 800 x 600 pane centred on Oklahoma City at
// zoom 9 (one degree of longitude is 364 points): which layer answers and
// what its popup says.

#include "app/pane/map_pick.hpp"

#include <gtest/gtest.h>

#include "app/tests/pane/pane_at.hpp"

namespace {

using namespace gustline;

// The origin is at 0,0 and the sides are even, so the middle of the pane is the whole point 400,
// 300 that pick_input clicks.
constexpr PaneRect kPickRect{0, 0, 800, 600};
constexpr double kPickLon = -97.5, kPickLat = 35.4;
// The world is 256 * 2^9 = 131072 points wide at zoom 9, so a point is about 0.00275 degrees. The
// factor holds for that zoom and for longitude alone: a pane at another zoom, or an offset to the
// north, would need its own.
constexpr double kPickPerPoint = 360.0 / (256 * 512);  // degrees of longitude per point at zoom 9

// Builds a click on the exact middle of the pane, which is kPickLon, kPickLat when the pane is
// centred there, so an item's offset from that place is its distance from the click. The input
// keeps the pane's address: the pane has to outlive it.
InterrogateInput pick_input(const Pane& pane) {
  InterrogateInput in;
  in.pane = &pane;
  in.rect = kPickRect;
  in.click = {400, 300};
  return in;
}

// Puts a report a chosen number of screen points to the right of the click by moving its longitude
// alone: 8 points add about 0.022 degrees. The remark carries a %s on purpose, since the popup has
// to show the feed's text as it is and not read it as a format.
dezova::StormReport pick_report_at(double east_points, std::string city) {
  dezova::StormReport r;
  r.lon = kPickLon + east_points * kPickPerPoint;
  r.lat = kPickLat;
  r.city = std::move(city);
  r.state = "OK";
  r.county = "Oklahoma";
  r.time = "2135";
  r.magnitude = "1.75 INCH";
  r.remark = "Quarter to golf ball hail. %s";
  r.category = dezova::StormReportKind::Hail;
  return r;
}

TEST(MapPick, PointLayersFirstHitInListOrderAndAirQualityOverFireOverReport) {
  const Pane pane = pane_at(kPickLon, kPickLat, 9);
  InterrogateInput in = pick_input(pane);
  // The farther report is stored first: it wins.
  const std::vector<dezova::StormReport> reports{pick_report_at(8, "Moore"), pick_report_at(5, "Norman")};
  in.storm_reports = reports;
  in.storm_reports_on = true;
  auto pick = pick_under_click(in);
  // This points into pick, so it has to be fetched again after every new value assigned to pick.
  auto* popup = std::get_if<interrogate_pick::PointPopup>(&pick);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->detail.title, "Hail Report — 1.75 INCH");
  EXPECT_EQ(popup->detail.text, "Moore, OK\nCounty: Oklahoma\nTime: 2135Z\n\nQuarter to golf ball hail. %s");
  EXPECT_EQ(popup->detail.colour, (std::array<std::uint8_t, 4>{70, 210, 110, 255}));

  // The fire lies right on the click and the reports stay switched on, so its popup shows that
  // fires are asked before reports. Size and containment are left unset to get the two "not
  // reported" lines.
  dezova::WildfireIncident fire;
  fire.name = "Cedar";
  fire.lon = kPickLon;
  fire.lat = kPickLat;
  const std::vector<dezova::WildfireIncident> fires{fire};
  in.fires = fires;
  in.fires_on = true;
  pick = pick_under_click(in);
  popup = std::get_if<interrogate_pick::PointPopup>(&pick);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->detail.title, "Cedar Fire");
  EXPECT_EQ(popup->detail.text, "size not reported\ncontainment not reported");

  // The reading is 11 points off while the fire is at 0: the order of the layers decides before
  // the distance does.
  dezova::AirQualityObs aqi;
  aqi.site_name = "Oklahoma City North";
  aqi.parameter = "PM2.5";
  aqi.aqi = 312;
  aqi.category = 7;
  aqi.lon = kPickLon + 11 * kPickPerPoint;  // 11 points: within 12
  aqi.lat = kPickLat;
  const std::vector<dezova::AirQualityObs> readings{aqi};
  in.air_quality = readings;
  in.aqi_on = true;
  pick = pick_under_click(in);
  popup = std::get_if<interrogate_pick::PointPopup>(&pick);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->detail.title, "AQI 312 — Hazardous");
  EXPECT_EQ(popup->detail.text, "Oklahoma City North\nPM2.5");
  EXPECT_EQ(popup->detail.colour, (std::array<std::uint8_t, 4>{126, 0, 35, 255}));
  // A layer that is off is not asked.
  in.aqi_on = false;
  // The lists stay filled and just the switches go off, so the report's return shows that the
  // switch alone takes a layer out of the search.
  in.fires_on = false;
  pick = pick_under_click(in);
  EXPECT_EQ(std::get<interrogate_pick::PointPopup>(pick).detail.title, "Hail Report — 1.75 INCH");

  struct Case {
    std::optional<double> acres, contained;
    std::string text;
  };
  // Numbers are rounded to whole ones, 1250.4 to 1250 and 35.6 to 36. A reported size of zero is
  // still a size and reads "0 acres", unlike a missing one.
  const Case fire_lines[] = {{1250.4, 35.6, "1250 acres\n36% contained"},
                             {0.0, std::nullopt, "0 acres\ncontainment not reported"}};
  for (const auto& c : fire_lines) {
    std::vector<dezova::WildfireIncident> one{fire};
    one[0].size_acres = c.acres;
    one[0].percent_contained = c.contained;
    InterrogateInput f = pick_input(pane);
    f.fires = one;
    f.fires_on = true;
    EXPECT_EQ(std::get<interrogate_pick::PointPopup>(pick_under_click(f)).detail.text, c.text);
  }
  // Category 0 gets the same name that category 7 has in the popup's title above.
  EXPECT_EQ(aqi_category_name(0), "Hazardous");
  EXPECT_EQ(aqi_category_name(3), "Unhealthy for sensitive groups");
}

// Walks down the cascade by giving a lower layer something nearer, or by leaving the upper ones
// empty, and looks at which alternative comes back.
TEST(MapPick, TropicalStormsFirstThenCellsThenFeatures) {
  const Pane pane = pane_at(kPickLon, kPickLat, 9);
  InterrogateInput in = pick_input(pane);
  dezova::TropicalStorm storm;
  storm.id = "al142024";
  // At 13 points the storm would be outside the 12 that air quality allows, and it still wins over
  // a report at 0 points once its switch is on.
  storm.lon = kPickLon + 13 * kPickPerPoint;  // within 14 points
  storm.lat = kPickLat;
  const std::vector<dezova::TropicalStorm> storms{storm};
  in.storms = storms;
  const std::vector<dezova::StormReport> reports{pick_report_at(0, "Moore")};
  in.storm_reports = reports;
  in.storm_reports_on = true;
  EXPECT_TRUE(std::holds_alternative<interrogate_pick::PointPopup>(pick_under_click(in)));  // Tropical off
  in.tropical_on = true;
  EXPECT_EQ(pick_under_click(in), (InterrogatePick{interrogate_pick::TropicalStorm{"al142024"}}));

  // A fresh input, so that the storm and the report above cannot answer before the cells.
  InterrogateInput cells_in = pick_input(pane);
  dezova::StormCell tracked;
  tracked.storm_id = "Q7";
  tracked.id = "Q7";
  tracked.lon = kPickLon;
  tracked.lat = kPickLat;
  // The same place without a storm id and marked as a detection: such a cell answers with a text
  // popup, where the tracked one answers with a card.
  dezova::StormCell detection = tracked;
  detection.storm_id.clear();
  detection.id = "TVS";
  detection.origin = dezova::kCellFromDetection;
  std::vector<dezova::StormCell> cells{tracked};
  cells_in.cells = cells;
  EXPECT_EQ(pick_under_click(cells_in), (InterrogatePick{interrogate_pick::Features{}}));  // not pickable
  cells_in.cells_pickable = true;
  EXPECT_EQ(pick_under_click(cells_in), (InterrogatePick{interrogate_pick::CellCard{0}}));
  cells = {detection};
  // Handed over again because assigning to the vector may replace its storage. The range and
  // azimuth set further down need no such step: the input reads the vector's own elements.
  cells_in.cells = cells;
  const auto pick = pick_under_click(cells_in);
  const auto* popup = std::get_if<interrogate_pick::CellPopup>(&pick);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->detail.title, "TVS");
  EXPECT_EQ(popup->detail.colour, (std::array<std::uint8_t, 4>{255, 70, 70, 255}));
  // The popup speaks the Units setting the pick was handed.
  cells[0].azimuth_deg = 90, cells[0].range_nm = 20;
  // The velocity unit also picks the unit of distance: 20 nm * 1.852 is 37.04 km and 20 nm * 1.151
  // is 23.02 mi, both shown rounded.
  const std::pair<VelocityUnit, std::string> units[] = {{VelocityUnit::Knots, "90° / 20 nm"},
                                                        {VelocityUnit::MetersPerSecond, "90° / 37 km"},
                                                        {VelocityUnit::Mph, "90° / 23 mi"}};
  for (const auto& [unit, position] : units) {
    cells_in.units = unit;
    const auto shown = pick_under_click(cells_in);
    const auto* p = std::get_if<interrogate_pick::CellPopup>(&shown);
    ASSERT_TRUE(p);
    EXPECT_NE(p->detail.text.find("Position: " + position), std::string::npos) << p->detail.text;
  }
}

TEST(MapPick, FeaturesUnderThePointGiveTheirWarningsOnceOrTheFirstFeaturesPopup) {
  const Pane pane = pane_at(kPickLon, kPickLat, 9);
  InterrogateInput in = pick_input(pane);
  // Makes an area of 0.2 degrees a side around the click, about 36 points to its left and right.
  // The ring does not repeat its first corner, so the hit test has to join the last corner to it.
  // No alert is set here.
  const auto square = [](dezova::FeatureKind kind, std::string title, dezova::Rgba stroke) {
    dezova::GeoFeature f;
    f.kind = kind;
    f.title = std::move(title);
    f.detail = "Mesoscale Discussion #2345\n\nhttps://www.spc.noaa.gov/products/md/md2345.html";
    f.stroke = stroke;
    f.rings = {{{kPickLon - 0.1, kPickLat - 0.1},
                {kPickLon + 0.1, kPickLat - 0.1},
                {kPickLon + 0.1, kPickLat + 0.1},
                {kPickLon - 0.1, kPickLat + 0.1}}};
    return f;
  };
  std::vector<dezova::GeoFeature> features;
  // The input holds the address of the vector itself, so the later assignment and insert are seen
  // without setting it again.
  in.features = &features;
  EXPECT_EQ(pick_under_click(in), (InterrogatePick{interrogate_pick::Features{}}));  // nothing there

  features = {square(dezova::FeatureKind::MesoDiscussion, "Mesoscale Discussion 2345", {255, 140, 0, 235})};
  auto pick = pick_under_click(in);
  auto& shown = std::get<interrogate_pick::Features>(pick);
  EXPECT_TRUE(shown.alerts.empty());
  ASSERT_TRUE(shown.detail);
  EXPECT_EQ(shown.detail->title, "Mesoscale Discussion 2345");
  EXPECT_EQ(shown.detail->colour, (std::array<std::uint8_t, 4>{255, 140, 0, 235}));

  // One warning carried by three features (its polygon's parts) is one entry;
  // the discussion under it adds none and opens no popup.
  dezova::GeoFeature warning = square(dezova::FeatureKind::Warning, "Tornado Warning", {255, 0, 0, 255});
  // The engaged alert is what makes this feature count as a warning entry; the three copies share
  // its id, by which they are one.
  warning.alert.emplace();
  warning.alert->id = "urn:oid:2.49.0.1.840.0.1";
  warning.alert->event = "Tornado Warning";
  features.insert(features.begin(), {warning, warning, warning});
  pick = pick_under_click(in);
  const auto& warned = std::get<interrogate_pick::Features>(pick);
  // Stops the test here on a wrong count, as the next lines index the first entry.
  ASSERT_EQ(warned.alerts.size(), 1u);
  EXPECT_EQ(warned.alerts[0].alert.event, "Tornado Warning");
  EXPECT_EQ(warned.alerts[0].colour, (dezova::Rgba{255, 0, 0, 255}));
  EXPECT_FALSE(warned.detail);
}

}  // namespace

namespace {

// The order comes from the layer list: a layer moved up the list (drawn
// later, on top) is asked first; one line's marks keep their order.
TEST(MapPickOrder, TheTopmostLayerIsAskedFirst) {
  using T = InterrogateTarget;
  using O = OverlayKind;
  // Ties what can be asked to the switch that shows it. The sequence matters: it settles the order
  // among marks on one line and among those no line names.
  const InterrogateMark marks[] = {
      {T::TropicalStorm, O::Tropical}, {T::AirQuality, O::Aqi},  {T::Fire, O::Fires},
      {T::StormReport, O::StormReports}, {T::StormCell, O::Cells}, {T::Features, O::Mds},
  };
  using Lines = std::vector<std::vector<OverlayKind>>;
  struct Case {
    const char* name;
    Lines lines;
    std::vector<InterrogateTarget> order;
  };
  // Lines run from the bottom of the map to the top, and the answer reads them backwards. In the
  // second case Cells is the last line and comes first, Tropical follows, the shared line gives
  // AirQuality, Fire, StormReport as in marks, and Mds, the first line, ends it. In the last case
  // Tropical and Cells lead, then the four unnamed ones follow in the sequence of marks.
  const Case cases[] = {
      {"areas, cells, point feeds, observers",
       Lines{{O::Mds}, {O::Cells}, {O::Aqi, O::Fires, O::StormReports}, {O::Tropical}},
       {T::TropicalStorm, T::AirQuality, T::Fire, T::StormReport, T::StormCell, T::Features}},
      {"the cells' layer moved to the top",
       Lines{{O::Mds}, {O::Aqi, O::Fires, O::StormReports}, {O::Tropical}, {O::Cells}},
       {T::StormCell, T::TropicalStorm, T::AirQuality, T::Fire, T::StormReport, T::Features}},
      {"a line's switches in another order change nothing within it",
       Lines{{O::Mds}, {O::Cells}, {O::StormReports, O::Fires, O::Aqi}, {O::Tropical}},
       {T::TropicalStorm, T::AirQuality, T::Fire, T::StormReport, T::StormCell, T::Features}},
      {"a switch no line names is asked last", Lines{{O::Cells}, {O::Tropical}},
       {T::TropicalStorm, T::StormCell, T::AirQuality, T::Fire, T::StormReport, T::Features}},
  };
  for (const auto& c : cases) EXPECT_EQ(interrogate_order(c.lines, marks), c.order) << c.name;
  // The map's own list: what the map has always answered in.
  EXPECT_EQ(std::vector<InterrogateTarget>(map_interrogate_order().begin(), map_interrogate_order().end()),
            (std::vector<InterrogateTarget>{T::TropicalStorm, T::AirQuality, T::Fire, T::StormReport, T::StormCell,
                                            T::Features}));

  // The pick follows the order it is handed: a report over a cell.
  const Pane pane = pane_at(kPickLon, kPickLat, 9);
  InterrogateInput in = pick_input(pane);
  const std::vector<dezova::StormReport> reports{pick_report_at(0, "Moore")};
  in.storm_reports = reports;
  in.storm_reports_on = true;
  dezova::StormCell cell;
  cell.storm_id = cell.id = "Q7";
  cell.lon = kPickLon, cell.lat = kPickLat;
  const std::vector<dezova::StormCell> cells{cell};
  in.cells = cells;
  in.cells_pickable = true;
  EXPECT_TRUE(std::holds_alternative<interrogate_pick::PointPopup>(pick_under_click(in)));
  // Takes the second case by its index, the one with the cells on top, so a case added before it
  // would change this check.
  const auto cells_on_top = interrogate_order(cases[1].lines, marks);
  EXPECT_EQ(pick_under_click(in, cells_on_top), (InterrogatePick{interrogate_pick::CellCard{0}}));
  // The areas answer only with something under the point: asked first with
  // none, the search goes on.
  const InterrogateTarget areas_first[] = {T::Features, T::StormReport};
  // The order handed in leaves StormCell out, so the cell under the click is not a candidate here.
  EXPECT_TRUE(std::holds_alternative<interrogate_pick::PointPopup>(pick_under_click(in, areas_first)));
}

}  // namespace
