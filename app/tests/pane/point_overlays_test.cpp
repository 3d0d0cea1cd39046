// The point layers read from their shapes: every pane is centred on the
// record under test, so its marker stands at the centre (400, 300) of the
// 800 x 600 pane.

#include "app/pane/overlays/point_overlays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/pane/time_labels.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "app/tests/pane/pane_at.hpp"
#include "app/tests/pane/shapes_of.hpp"
#include "dezova/features/geo_feature.hpp"

namespace {

using namespace gustline;
using test_support::shapes_of;

constexpr PaneRect kPointRect{0, 0, 800, 600};
constexpr double kPointLon = -97.5, kPointLat = 35.4;

// The input keeps the address of the pane, so the pane must be a named object that outlives it.
// Layers stay off until a test switches them on.
PointOverlayInput point_input(const Pane& pane) {
  PointOverlayInput in;
  in.pane = &pane;
  in.rect = kPointRect;
  return in;
}

TEST(PointOverlays, ColourTablesOfReconStationsAirQualityAndDamage) {
  using Recon = dezova::ReconObservation;
  struct ReconCase {
    std::optional<float> flight, surface;
    ShapeColour colour;
  };
  // A surface wind, when present, decides even if it is the weaker one: 70 at flight level with 30
  // at the surface gives the grey of 30. Each limit belongs to the upper colour, so 33.9 is grey
  // and 34 is not, and a NaN is coloured like a missing wind.
  const ReconCase recon[] = {
      {70, std::nullopt, {240, 230, 90, 255}},  // flight level alone
      {70, 30, {150, 150, 160, 255}},           // the surface wind wins
      {std::nullopt, std::nullopt, {150, 150, 160, 255}},
      {33.9f, std::nullopt, {150, 150, 160, 255}},
      {34, std::nullopt, {70, 200, 220, 255}},
      {std::nullopt, 137, {180, 80, 240, 255}},
      {std::nullopt, 136.9f, {220, 60, 200, 255}},
      {std::nullopt, std::nanf(""), {150, 150, 160, 255}},
  };
  for (const auto& c : recon) {
    Recon r;
    r.wind_kt = c.flight;
    r.sfmr_wind_kt = c.surface;
    EXPECT_EQ(recon_wind_colour(r), c.colour) << c.flight.value_or(-1) << " " << c.surface.value_or(-1);
  }

  struct StationCase {
    std::optional<float> t;
    ShapeColour colour;
  };
  // The colour blends linearly from 0 to 38 degrees and is held at both ends, so -5 looks like 0
  // and 45 like 38. At 20 degrees red is 255 x 20 / 38 = 134 and blue is 255 - 134 = 121, while
  // green is 90 at both ends. A missing temperature is grey.
  const StationCase stations[] = {{20, {134, 90, 121, 255}}, {-5, {0, 90, 255, 255}},
                                  {0, {0, 90, 255, 255}},    {38, {255, 90, 0, 255}},
                                  {45, {255, 90, 0, 255}},   {std::nullopt, {150, 150, 150, 255}}};
  for (const auto& c : stations) EXPECT_EQ(station_temperature_colour(c.t), c.colour) << c.t.value_or(-99);

  // Category 0 and anything above 5 share the darkest colour, so an unset or unexpected category
  // looks severe and not harmless.
  for (const std::uint8_t hazardous : {0, 6, 7, 255})
    EXPECT_EQ(aqi_category_colour(hazardous), (ShapeColour{126, 0, 35, 255})) << int(hazardous);
  EXPECT_EQ(aqi_category_colour(1), (ShapeColour{0, 228, 0, 255}));
  EXPECT_EQ(aqi_category_colour(5), (ShapeColour{143, 63, 151, 255}));

  EXPECT_EQ(damage_rating_colour("EF0"), (ShapeColour{120, 200, 120, 255}));
  EXPECT_EQ(damage_rating_colour("EF4"), (ShapeColour{225, 45, 45, 255}));
  // A rating has to match a known EF name. F3 is not read as EF3 but gets the neutral grey.
  for (const std::string_view none : {"", "EFU", "F3", "Unknown"})
    EXPECT_EQ(damage_rating_colour(none), (ShapeColour{160, 160, 165, 255})) << none;
  EXPECT_EQ(storm_report_colour(dezova::StormReportKind::Other), (ShapeColour{180, 180, 180, 255}));
}

// All records lie on the same spot, so the pointer hits each of them. The texts follow the order
// of the layers (recon, pilot reports, mPING) and, within a layer, the order of its list.
TEST(PointOverlays, HoverTextsOfReconPilotAndMpingReportsInListOrder) {
  const Pane pane = pane_at(kPointLon, kPointLat, 9);
  PointOverlayInput in = point_input(pane);
  in.hovered = true;
  // The pointer is 2 and 3 points off the centre, inside even the smallest hover box, whose half
  // size is 5.
  in.pointer = ScreenPoint{402, 303};

  dezova::ReconObservation recon;
  recon.mission = "AF302 0415A";
  recon.wind_kt = 71.6f;
  recon.lon = kPointLon;
  recon.lat = kPointLat;
  const std::vector<dezova::ReconObservation> recons{recon};
  in.recon_on = true;
  in.recon = recons;

  dezova::PirepReport first;
  first.aircraft = "B738";
  first.summary = "Moderate turbulence";
  first.raw_text = "OKC UA /OV OKC/TM 2130/FL350/TP B738/TB MOD";
  first.lon = kPointLon;
  first.lat = kPointLat;
  // The copy is made before an altitude is set, so the first report has none and shows a dash. The
  // second inherits the position and therefore overlaps the first exactly.
  dezova::PirepReport second = first;
  second.altitude_ft = 12000;
  // The percent signs must come out unchanged, which they would not if this text were used as a
  // printf format.
  second.aircraft = "%n%s";  // another pilot's text: drawn as it stands
  // A cleared summary still takes up its line, so the expected text has two line breaks in a row.
  second.summary.clear();
  second.raw_text = "UUA";
  second.urgent = true;
  const std::vector<dezova::PirepReport> pireps{first, second};
  in.pireps_on = true;
  in.pireps = pireps;

  dezova::MpingReport mping;
  mping.description = "Hail 1.00\"";
  mping.category = dezova::MpingPrecip::Hail;
  mping.lon = kPointLon;
  mping.lat = kPointLat;
  mping.time = base::UtcTime{std::chrono::sys_seconds{std::chrono::seconds{1716240945}}};  // 21:35:45Z
  const std::vector<dezova::MpingReport> mpings{mping};
  in.mping_on = true;
  in.mping = mpings;
  in.zone = site_time_zone(std::string("KTLX"), TimeDisplay::SiteLocal);
  // A null zone would quietly turn the time below into UTC, so the lookup is checked first. With
  // the zone, 21:35:45 UTC becomes 4:35 PM CDT and the seconds are dropped.
  ASSERT_NE(in.zone, nullptr);

  const PointOverlayView view = point_overlay_view(in);
  std::vector<std::string> texts;
  for (const auto& h : view.hovers) texts.push_back(h.text);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "AF302 0415A — flight level 72 kt, surface —\n—");
  EXPECT_EQ(texts[1], "—  B738\nModerate turbulence\nOKC UA /OV OKC/TM 2130/FL350/TP B738/TB MOD");
  EXPECT_EQ(texts[2], "12000 ft  %n%s\n\nUUA");
  EXPECT_EQ(texts[3], "Hail 1.00\"\nMay 20, 4:35 PM CDT");

  // Triangles: the hazard yellow, then the urgent red, outlined in black at 160.
  const auto meshes = shapes_of<ShapeMesh>(view.shapes);
  // Only the pilot reports are drawn as meshes, so the other two layers do not count here. The
  // first vertex lies at y 295, which puts the tip 5 points above the centre.
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].vertices[0].colour, (ShapeColour{240, 190, 50, 255}));
  EXPECT_EQ(meshes[1].vertices[0].colour, (ShapeColour{235, 70, 70, 255}));
  EXPECT_FLOAT_EQ(meshes[0].vertices[0].y, 295);

  // Boxes are edge-inclusive: recon's half size 5 ends at 405; a pointer at
  // 406 keeps only the pilot reports (8) and mPING (7).
  in.pointer = ScreenPoint{406, 300};
  EXPECT_EQ(point_overlay_view(in).hovers.size(), 3u);
  in.pointer = ScreenPoint{405, 300};
  EXPECT_EQ(point_overlay_view(in).hovers.size(), 4u);
  in.hovered = false;
  EXPECT_TRUE(point_overlay_view(in).hovers.empty());
  // Without a zone the time is UTC.
  in.hovered = true;
  in.zone = nullptr;
  // The mPING report is last in layer order, so the last hover is the one that carries the time.
  EXPECT_EQ(point_overlay_view(in).hovers.back().text, "Hail 1.00\"\n2024-05-20 21:35Z");
}

TEST(PointOverlays, StationLabelsByUnitAndZoomAndCameraNamesFromZoom8) {
  dezova::StationObs plain;
  plain.name = "Norman";
  plain.temperature_c = 20;
  plain.lon = kPointLon;
  plain.lat = kPointLat;
  dezova::StationObs personal = plain;
  personal.source = dezova::StationSource::PersonalWeatherStation;
  // Without a temperature the station is labelled by its name, whereas the other one shows its
  // reading and not the name Norman.
  personal.temperature_c.reset();
  personal.name = "Backyard %x";
  const std::vector<dezova::StationObs> stations{plain, personal};
  dezova::WebcamSite camera;
  camera.name = "I-35 at Main";
  camera.lon = kPointLon;
  camera.lat = kPointLat;
  const std::vector<dezova::WebcamSite> cameras{camera};

  struct Case {
    double zoom;
    TempUnit unit;
    std::vector<std::string> texts;
  };
  // The zoom limit is inclusive: 8 shows labels and 7.99 shows none. Camera names precede station
  // labels in the drawing order, and 20 degrees Celsius is written as 68 in Fahrenheit.
  const Case cases[] = {
      {8, TempUnit::Fahrenheit, {"I-35 at Main", "68°F", "Backyard %x"}},
      {8, TempUnit::Celsius, {"I-35 at Main", "20°C", "Backyard %x"}},
      {7.99, TempUnit::Celsius, {}},
  };
  for (const auto& c : cases) {
    const Pane pane = pane_at(kPointLon, kPointLat, c.zoom);
    PointOverlayInput in = point_input(pane);
    in.temp_unit = c.unit;
    in.stations_on = true;
    in.stations = stations;
    in.webcams_on = true;
    in.webcams = cameras;
    const auto view = point_overlay_view(in);
    const auto texts = shapes_of<TextShape>(view.shapes);
    std::vector<std::string> got;
    for (const auto& t : texts) got.push_back(t.text);
    EXPECT_EQ(got, c.texts) << c.zoom;
    if (texts.size() == 3) {
      EXPECT_EQ(texts[1].anchor, TextAnchor::LeftMiddle);
      // Labels stand 7 points from the marker's centre: 400 + 7 to the right for the disc, 400 - 7
      // to the left for the square. Two stations on one spot therefore do not write over each
      // other.
      EXPECT_FLOAT_EQ(texts[1].x, 407);
      EXPECT_EQ(texts[2].anchor, TextAnchor::RightMiddle);  // squares label to the left
      EXPECT_FLOAT_EQ(texts[2].x, 393);
    }
    // The markers stay at every zoom: camera disc and ring, station disc and
    // ring, the square and its outline.
    EXPECT_EQ(shapes_of<CircleShape>(view.shapes).size(), 4u);
    EXPECT_EQ(shapes_of<RectShape>(view.shapes).size(), 2u);
  }
}

TEST(PointOverlays, CamerasInsideASevereWarningAreRinged) {
  const Pane pane = pane_at(kPointLon, kPointLat, 9);
  PointOverlayInput in = point_input(pane);
  dezova::WebcamSite inside;
  inside.lon = kPointLon;
  inside.lat = kPointLat;
  dezova::WebcamSite outside = inside;
  // This camera is 0.2 degrees east and the warning reaches only 0.1. At zoom 9 that is still well
  // inside the pane, so the marker is drawn and the missing ring is due to the warning test, not
  // to clipping.
  outside.lon = kPointLon + 0.2;
  const std::vector<dezova::WebcamSite> cameras{inside, outside};
  in.webcams_on = true;
  in.webcams = cameras;

  const auto box = [](std::string event, dezova::FeatureKind kind) {
    dezova::GeoFeature f;
    f.kind = kind;
    f.alert.emplace();
    f.alert->event = std::move(event);
    // The ring is closed, with its first corner repeated at the end, and extends 0.1 degrees from
    // the centre on each side.
    f.rings = {{{kPointLon - 0.1, kPointLat - 0.1},
                {kPointLon + 0.1, kPointLat - 0.1},
                {kPointLon + 0.1, kPointLat + 0.1},
                {kPointLon - 0.1, kPointLat + 0.1},
                {kPointLon - 0.1, kPointLat - 0.1}}};
    return f;
  };
  struct Case {
    std::vector<dezova::GeoFeature> warnings;
    std::size_t rings;
  };
  // The event and the kind must both fit: a flood warning has the right kind but the wrong event,
  // and a tornado watch the reverse.
  const Case cases[] = {
      {{box("Tornado Warning", dezova::FeatureKind::Warning)}, 1},
      {{box("Severe Thunderstorm Warning", dezova::FeatureKind::Warning)}, 1},
      {{box("Flood Warning", dezova::FeatureKind::Warning)}, 0},
      {{box("Tornado Watch", dezova::FeatureKind::Watch)}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    in.warnings = c.warnings;
    std::size_t rings = 0;
    // Camera markers consist of circles too, so the warning ring is picked out by its radius and
    // colour together. Its x of 400 shows that it belongs to the inner camera.
    for (const auto& circle : shapes_of<CircleShape>(point_overlay_view(in).shapes))
      if (circle.radius == 7 && circle.colour == ShapeColour{255, 120, 60, 255}) {
        EXPECT_FLOAT_EQ(circle.x, 400);
        ++rings;
      }
    EXPECT_EQ(rings, c.rings);
  }
}

TEST(PointOverlays, DamageTracksWholeAndUnclippedPointsClippedAndSingleTracksLeftOut) {
  const Pane pane = pane_at(kPointLon, kPointLat, 9);
  PointOverlayInput in = point_input(pane);
  dezova::DamageAssessments damage;
  dezova::DamageTrack track;
  track.efscale = "EF2";
  // The first point is 5 degrees west, well over a thousand points left of the pane at this zoom.
  // The track must still be drawn with that point, or its visible part would be cut short.
  track.points = {{kPointLon - 5, kPointLat}, {kPointLon, kPointLat}};  // starts far off the pane
  damage.tracks.push_back(track);
  dezova::DamageTrack single;
  // One point makes no line, so this track adds no shape and the count of lines below stays at
  // one.
  single.points = {{kPointLon, kPointLat}};
  damage.tracks.push_back(single);
  dezova::DamagePoint point;
  point.efscale = "not rated";
  point.lon = kPointLon;
  point.lat = kPointLat;
  damage.points.push_back(point);
  // The same point is moved and added again. Unlike tracks, points off the pane are skipped, so
  // the two circles expected below are the fill and the outline of the first one.
  point.lon = kPointLon + 5;  // off the pane
  damage.points.push_back(point);
  in.damage = &damage;
  EXPECT_TRUE(point_overlay_view(in).shapes.empty());  // the layer is off
  in.damage_on = true;
  const auto shapes = point_overlay_view(in).shapes;
  const auto lines = shapes_of<PolylineShape>(shapes);
  ASSERT_EQ(lines.size(), 1u);
  // The coordinates are stored flat, x then y, so element 0 is the x of the first point.
  EXPECT_LT(lines[0].points[0], 0);  // drawn whole
  EXPECT_EQ(lines[0].colour, (ShapeColour{221, 149, 45, 230}));
  EXPECT_EQ(lines[0].thickness, 2.5f);
  const auto circles = shapes_of<CircleShape>(shapes);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].colour, (ShapeColour{160, 160, 165, 255}));
  EXPECT_EQ(circles[1].colour, (ShapeColour{0, 0, 0, 180}));
}

TEST(PointOverlays, UpperAirStationsOnlyWithTheSoundingToolNamesFromZoom6) {
  const auto& stations = upper_air_stations();
  const auto norman = std::find_if(stations.begin(), stations.end(),
                                   [](const UpperAirStation& s) { return s.number == "72357"; });
  ASSERT_NE(norman, stations.end());
  // The label is the part of the name before the first comma. If there is no comma, the search
  // result makes substr return the whole name.
  const std::string expected(norman->name.substr(0, norman->name.find(',')));
  ASSERT_FALSE(expected.empty());
  for (const double zoom : {6.0, 5.9}) {
    const Pane pane = pane_at(norman->longitude, norman->latitude, zoom);
    PointOverlayInput in = point_input(pane);
    in.upper_air = stations;
    EXPECT_TRUE(point_overlay_view(in).shapes.empty());
    in.sounding_tool = true;
    const auto shapes = point_overlay_view(in).shapes;
    const auto rings = shapes_of<CircleShape>(shapes);
    // Other stations may lie on the same pane, so the test looks for one ring at the centre
    // instead of counting rings.
    EXPECT_TRUE(std::any_of(rings.begin(), rings.end(), [](const CircleShape& c) {
      return std::abs(c.x - 400) < 1e-3 && std::abs(c.y - 300) < 1e-3 && c.thickness == 1.5f;
    }));
    const auto texts = shapes_of<TextShape>(shapes);
    const bool named = std::any_of(texts.begin(), texts.end(), [&](const TextShape& t) { return t.text == expected; });
    EXPECT_EQ(named, zoom >= 6) << zoom;
  }
}

// A tornado report and an air quality reading of AQI 0 at the pane's centre.
dezova::StormReport point_tornado_report() {
  dezova::StormReport report;
  report.lon = kPointLon;
  report.lat = kPointLat;
  report.category = dezova::StormReportKind::Tornado;
  return report;
}
dezova::AirQualityObs point_aqi_reading() {
  dezova::AirQualityObs aqi;
  // Zero is a real reading and must be printed as 0, not treated as missing. Category 0 gives it
  // the darkest colour of the table.
  aqi.aqi = 0;
  aqi.category = 0;
  aqi.lon = kPointLon;
  aqi.lat = kPointLat;
  return aqi;
}

TEST(PointOverlays, OffPaneRecordsAndOffLayersDrawNothing) {
  const Pane pane = pane_at(kPointLon, kPointLat, 9);
  PointOverlayInput in = point_input(pane);
  const dezova::StormReport report = point_tornado_report();
  dezova::StormReport far = report;
  far.lon += 10;
  const std::vector<dezova::StormReport> reports{report, far};
  const std::vector<dezova::AirQualityObs> readings{point_aqi_reading()};
  dezova::VerificationStormReport verified;
  verified.lon = kPointLon;
  verified.lat = kPointLat;
  verified.warned = true;
  const std::vector<dezova::VerificationStormReport> verification{verified};
  in.storm_reports = reports;
  in.air_quality = readings;
  // The lists are already filled but the switches are off. The verification reports are added only
  // afterwards, because they have no switch here and are drawn as soon as they are given.
  EXPECT_TRUE(point_overlay_view(in).shapes.empty());
  in.storm_reports_on = in.aqi_on = true;
  in.verification = verification;
  const auto shapes = point_overlay_view(in).shapes;
  const auto meshes = shapes_of<ShapeMesh>(shapes);
  ASSERT_EQ(meshes.size(), 1u);  // the far report is off the pane
  EXPECT_EQ(meshes[0].vertices[0].colour, (ShapeColour{230, 40, 40, 255}));
  EXPECT_FLOAT_EQ(meshes[0].vertices[1].x, 404);
  const auto texts = shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "0");
  EXPECT_EQ(texts[0].colour, (ShapeColour{126, 0, 35, 255}));
  const auto circles = shapes_of<CircleShape>(shapes);
  ASSERT_EQ(circles.size(), 4u);
  // Two circles come earlier in the drawing order, so index 2 is the fill of the verified report,
  // green because it was warned.
  EXPECT_EQ(circles[2].colour, (ShapeColour{120, 220, 140, 255}));
}

// A layer of a stale feed is drawn weaker, every colour of it, and only it.
TEST(PointOverlays, AStaleLayerIsDrawnWeakerAndOnlyIt) {
  const Pane pane = pane_at(kPointLon, kPointLat, 9);
  PointOverlayInput in = point_input(pane);
  const std::vector<dezova::StormReport> reports{point_tornado_report()};
  const std::vector<dezova::AirQualityObs> readings{point_aqi_reading()};
  in.storm_reports = reports;
  in.air_quality = readings;
  in.storm_reports_on = in.aqi_on = true;
  struct Case {
    const char* what;
    PointStrengths strength;
    ShapeColour report, aqi_label;
  };
  // The strength multiplies all four channels, alpha included, and the fraction is cut off. At
  // 0.5, 230 becomes 115 and 255 becomes 127, while 35 becomes 17. The default strength leaves
  // colours as they are.
  const Case cases[] = {
      {"both current", {}, {230, 40, 40, 255}, {126, 0, 35, 255}},
      {"the reports' feed stale", {.storm_reports = 0.5f}, {115, 20, 20, 127}, {126, 0, 35, 255}},
      {"the air quality feed stale", {.air_quality = 0.5f}, {230, 40, 40, 255}, {63, 0, 17, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    in.strength = c.strength;
    const auto shapes = point_overlay_view(in).shapes;
    const auto meshes = shapes_of<ShapeMesh>(shapes);
    ASSERT_EQ(meshes.size(), 1u);
    // Every vertex is checked, since one left at full strength would show as a gradient across the
    // marker.
    for (const auto& v : meshes[0].vertices) EXPECT_EQ(v.colour, c.report);
    const auto texts = shapes_of<TextShape>(shapes);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, c.aqi_label);
  }
}

}  // namespace
