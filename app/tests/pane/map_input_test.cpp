// The pane's input section and click handling on a record built by hand:
// panning, zooming, the pinch guard, strokes, alert zones, markers, radar
// site picks and the map tools.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame/map_area.hpp"
#include "app/pane/site_pick.hpp"
#include "app/render/mercator.hpp"
#include "app/tests/test_record.hpp"
#include "app/ui/place_windows/place_windows_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The pane's centre falls at (400, 300), so with the views below the KTLX radar is drawn exactly
// there.
const PaneRect kMapInputRect{0, 0, 800, 600};

class MapInput : public ::testing::Test {
 protected:
  // Both panes over the KTLX radar.
  TestRecord app{{.panes = {std::nullopt, std::nullopt}, .view = {mercator_x(-97.2778), mercator_y(35.3331)}}};
  Instant t0 = Instant{} + 100h;

  void SetUp() override {
    // Site picks need this overlay. It is turned on for all the tests of the fixture, and one of
    // them turns it off to show the difference.
    overlay_on(app.overlays, OverlayKind::RadarSites) = true;
  }
  PaneInput at(Instant now) {
    PaneInput in;
    in.now = now;
    return in;
  }
  // A count of 2 stands for the second click of a double-click, which is what finishes an alert
  // zone. The pointer and the hover position are set to the same point.
  PaneInput click_at(ScreenPoint p, Instant now, int count = 1) {
    PaneInput in = at(now);
    in.clicked = true;
    in.hovered = true;
    in.pointer = in.hover = p;
    in.primary_releases = {count};
    return in;
  }
  ScreenPoint screen_of(std::size_t pane, double lon, double lat) {
    // The result holds for the pane's camera at the time of the call, so a point taken before a
    // pan or a zoom is out of date afterwards.
    return project_to_screen(app.panes[pane], kMapInputRect, lon, lat);
  }
  // A click through the gate and, when it passes, the click handling.
  std::optional<MapClick> click(std::size_t pane, ScreenPoint p, Instant now, int count = 1) {
    // The gate runs first and may change the record itself, for instance by finishing an alert
    // zone. When it refuses the click, the handling is skipped and the empty result tells this
    // apart from a click that hit nothing.
    if (!run_pane_input(app, pane, kMapInputRect, click_at(p, now, count))) return std::nullopt;
    return handle_map_click(app, pane, kMapInputRect, p);
  }
};

TEST_F(MapInput, DragPansWheelZoomsAndEitherMakesThePaneActive) {
  PaneInput drag = at(t0);
  drag.dragging = true;
  drag.pointer = ScreenPoint{400, 300};
  drag.pointer_delta = {40, 0};
  drag.layer_scale = 2.0f;  // a scaled layer: 20 points of map
  const double x0 = app.panes[1].center_x;
  // False means there is no click to handle: a drag is used up by the pan.
  EXPECT_FALSE(run_pane_input(app, 1, kMapInputRect, drag));
  EXPECT_EQ(app.active_pane, 1u);
  // Dragging to the right moves the centre west. The 40 points of the pointer, divided by the
  // layer scale of 2, are 20 points of map, and at zoom 8 the world is 256 * 2^8 = 65536 points
  // wide, so the centre moves by 20 / 65536.
  EXPECT_NEAR(app.panes[1].center_x, x0 - 20 / world_points(8), 1e-15);
  // The cameras are not linked here: panning pane 1 leaves pane 0 where it was.
  EXPECT_EQ(app.panes[0].center_x, x0);

  app.active_pane = 1;
  PaneInput wheel = at(t0);
  wheel.hovered = true;
  wheel.hover = ScreenPoint{200, 100};
  wheel.scroll_y = 120;
  // The place under the pointer has to be read before the zoom. Projecting it again with the new
  // camera must give (200, 100), which shows that the zoom is anchored at the pointer and not at
  // the pane's centre.
  const LonLatPoint under = screen_to_lonlat(app.panes[0], kMapInputRect, 200, 100);
  run_pane_input(app, 0, kMapInputRect, wheel);
  EXPECT_EQ(app.active_pane, 0u);
  // A scroll of 120 raises the zoom from 8 by 0.6.
  EXPECT_DOUBLE_EQ(app.panes[0].zoom, 8.6);
  const ScreenPoint still = screen_of(0, under.lon, under.lat);
  EXPECT_NEAR(still.x, 200, 1e-3);
  EXPECT_NEAR(still.y, 100, 1e-3);

  // Hovered outside the pane rectangle, or at a point that is not a number: nothing.
  wheel.hover = ScreenPoint{900, 100};
  run_pane_input(app, 0, kMapInputRect, wheel);
  // NaN compares false with both edges, so a check that merely asks whether the point lies beyond
  // an edge would let it through and spoil the camera.
  wheel.hover = ScreenPoint{std::numeric_limits<float>::quiet_NaN(), 100};
  run_pane_input(app, 0, kMapInputRect, wheel);
  EXPECT_DOUBLE_EQ(app.panes[0].zoom, 8.6);
}

TEST_F(MapInput, APinchHoldsOffTapsFor150Milliseconds) {
  PaneInput pinch = at(t0);
  // The gesture is centred on the pane and spreads by a factor of 2, which is one zoom level, so 8
  // becomes 9.
  pinch.gesture = PaneGesture{{400, 300}, 2.0f, {0, 0}, true};
  run_pane_input(app, 0, kMapInputRect, pinch);
  EXPECT_DOUBLE_EQ(app.panes[0].zoom, 9.0);
  ASSERT_TRUE(app.last_pinch_at);
  const ScreenPoint p{10, 10};
  // The wait ends at exactly 150 ms: a tap at 149 ms is still refused, one at 150 ms goes through.
  // This keeps the fingers lifted after a pinch from counting as a tap.
  EXPECT_FALSE(click(0, p, t0 + 149ms));
  EXPECT_TRUE(click(0, p, t0 + 150ms));

  // Over a floating widget the pinch does not zoom.
  app.map_overlay_rects.push_back({350, 250, 450, 350});
  pinch.now = t0 + 1s;
  run_pane_input(app, 0, kMapInputRect, pinch);
  EXPECT_DOUBLE_EQ(app.panes[0].zoom, 9.0);
}

TEST_F(MapInput, DrawStrokesWithoutPanning) {
  app.tool = MapTool::Draw;
  const double x0 = app.panes[0].center_x;
  const auto drag = [&](ScreenPoint p, bool started) {
    PaneInput in = at(t0);
    in.dragging = true;
    in.drag_started = started;
    in.pointer = p;
    // The delta would pan the map with another tool. The centre compared at the end shows that
    // drawing takes the whole drag.
    in.pointer_delta = {5, 5};
    run_pane_input(app, 0, kMapInputRect, in);
  };
  // The start flag opens a new stroke, and drags without it extend the last one. The first stroke
  // gets (100, 100) and (110, 100) and drops the repeat, leaving two points; the second holds its
  // starting point.
  drag({100, 100}, true);
  drag({110, 100}, false);
  drag({110, 100}, false);  // held still: no duplicate
  drag({200, 200}, true);   // a second drag: a second stroke
  ASSERT_EQ(app.draw_strokes.size(), 2u);
  EXPECT_EQ(app.draw_strokes[0].points.size(), 2u);
  EXPECT_EQ(app.draw_strokes[1].points.size(), 1u);
  EXPECT_EQ(app.draw_strokes[0].color, (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(app.panes[0].center_x, x0);
}

TEST_F(MapInput, AlertZonesFinishOnADoubleClickOrEnter) {
  app.tool = MapTool::AlertZone;
  // One vertex: a double-click adds two vertices and finishes nothing.
  click(0, {100, 100}, t0);
  click(0, {300, 100}, t0 + 1s);
  // Two vertices are stored when this second click arrives, fewer than the three a zone needs, so
  // it is added as a third vertex even though it repeats the one before.
  click(0, {300, 100}, t0 + 1s + 200ms, 2);
  EXPECT_EQ(app.zone_vertices.size(), 3u);
  EXPECT_FALSE(app.ui->place_windows->pending_zone);
  // The next double-click's second click finishes, then acts as Interrogate.
  click(0, {300, 300}, t0 + 2s);
  // Four vertices are stored by now, so the gate finishes the zone and switches the tool before
  // the click is handled. The click therefore adds no fifth vertex.
  click(0, {300, 300}, t0 + 2s + 200ms, 2);
  ASSERT_TRUE(app.ui->place_windows->pending_zone);
  EXPECT_EQ(app.ui->place_windows->pending_zone->name, "Zone 1");
  // The four stored points are (100, 100), (300, 100) twice and (300, 300). Merging the neighbours
  // that coincide leaves a triangle.
  EXPECT_EQ(app.ui->place_windows->pending_zone->vertices.size(), 3u);  // the repeated vertices merged
  EXPECT_TRUE(app.zone_vertices.empty());
  EXPECT_EQ(app.tool, MapTool::Interrogate);

  // With three vertices Enter finishes without a click; the name counts the stored zones.
  app.settings.alert_polygons.resize(2);
  app.tool = MapTool::AlertZone;
  app.zone_vertices = {{-97, 35}, {-96, 35}, {-96, 36}};
  // Neither a click nor a pointer position is given: the key alone must finish the zone.
  PaneInput enter = at(t0 + 5s);
  enter.enter_pressed = true;
  run_pane_input(app, 0, kMapInputRect, enter);
  // Two zones are stored already, so the next number is 3.
  EXPECT_EQ(app.ui->place_windows->pending_zone->name, "Zone 3");
}

TEST_F(MapInput, MarkersAreSelectedNearestFirstOrAdded) {
  app.tool = MapTool::Marker;
  const ScreenPoint c{400, 300};
  const auto marker_at = [&](float dx) {
    const LonLatPoint ll = screen_to_lonlat(app.panes[0], kMapInputRect, c.x + dx, c.y);
    Marker m;
    m.lat = ll.lat;
    m.lon = ll.lon;
    return m;
  };
  // The nearer marker is put second, so picking the first one in reach would give index 0 and
  // fail.
  app.settings.markers = {marker_at(13), marker_at(10)};
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c), MapClick::selected_marker);
  EXPECT_EQ(app.ui->place_windows->selected_marker, 1u);
  EXPECT_EQ(app.settings.markers.size(), 2u);
  // From here the markers are 40 and 43 points away, both out of reach, so the click adds a new
  // one, named after the count it brings the list to.
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, {c.x - 30, c.y}), MapClick::tool_acted);
  ASSERT_EQ(app.settings.markers.size(), 3u);
  EXPECT_EQ(app.settings.markers[2].name, "Marker 3");
  EXPECT_EQ(app.settings.markers[2].id.size(), 8u);
  EXPECT_EQ(app.settings.markers[2].alert_radius_mi, 20.0);
}

TEST_F(MapInput, RadarSitePicks) {
  Pane& pane = app.panes[0];
  pane.site = "KLOT";
  const ScreenPoint tlx = screen_of(0, -97.2778, 35.3331);
  const auto* tokc = dezova::find_radar_site("TOKC");
  ASSERT_NE(tokc, nullptr);
  const ScreenPoint okc = screen_of(0, tokc->lon, tokc->lat);
  // Across the tables: TOKC from a point on its mark, toward KTLX.
  const ScreenPoint dir{okc.x - tlx.x, okc.y - tlx.y};
  const float gap = std::hypot(dir.x, dir.y);
  // The click is placed 3 points from TOKC on the line to KTLX. The gap must be wide enough for
  // the two marks to stay apart, or the pick would be ambiguous.
  ASSERT_GT(gap, 12);
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {okc.x - 3 * dir.x / gap, okc.y - 3 * dir.y / gap}),
            SitePick::changed);
  EXPECT_EQ(pane.site, "TOKC");
  // A change of site raises the generation and asks for a reload. Clicks on the pane's own site
  // must do neither, which is why the count is still 2 further down.
  EXPECT_EQ(pane.data_generation, 1u);
  EXPECT_TRUE(pane.reload);

  // The mark is the ring's square (3.5 + half the 1.5 stroke): its edge
  // takes the pin, a point past it nothing, however near.
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {tlx.x + 4.2f, tlx.y - 4.2f}), SitePick::changed);
  EXPECT_EQ(pane.site, "KTLX");
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, tlx), SitePick::own_site);
  EXPECT_EQ(pane.data_generation, 2u);
  // An offset of 5.5 is beyond the ordinary 4.25, and hits because KTLX is the pane's site at this
  // moment.
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {tlx.x + 5.5f, tlx.y}), SitePick::own_site)
      << "the pane's own pin is drawn larger";
  // Assigning the site directly makes KTLX an ordinary pin again, and the same point at 5.5 now
  // misses.
  pane.site = "KLOT";
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {tlx.x + 5.5f, tlx.y}), SitePick::none);
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {tlx.x + 11, tlx.y}), SitePick::none);
  EXPECT_EQ(pick_radar_site(pane, kMapInputRect, {tlx.x, tlx.y + 13}), SitePick::none);

  // Bethel: the K row comes first.
  Pane ak;
  // This pane is centred on the site, so the click lands exactly on the position and distance
  // cannot decide between rows that share it.
  ak.center_x = mercator_x(-161.8764);
  ak.center_y = mercator_y(60.7919);
  ak.zoom = 8;
  EXPECT_EQ(pick_radar_site(ak, kMapInputRect, project_to_screen(ak, kMapInputRect, -161.8764, 60.7919)),
            SitePick::changed);
  EXPECT_EQ(ak.site, "KABC");
}

TEST_F(MapInput, ClickPicksSitesOnlyWithInterrogateAndTheToggle) {
  const ScreenPoint tlx = screen_of(0, -97.2778, 35.3331);
  app.panes[0].site = "KLOT";
  app.tool = MapTool::Measure;
  // The click is right on a radar pin, yet the tool in hand takes it: a measuring point is added
  // and the site stays.
  EXPECT_EQ(click(0, tlx, t0), MapClick::tool_acted);
  EXPECT_EQ(app.panes[0].site, "KLOT");
  EXPECT_EQ(app.measure_points.size(), 1u);
  app.tool = MapTool::Interrogate;
  overlay_on(app.overlays, OverlayKind::RadarSites) = false;
  // A click that finds nothing under Interrogate also reports that the tool acted, so the
  // unchanged site is what shows the pin was ignored.
  EXPECT_EQ(click(0, tlx, t0 + 1s), MapClick::tool_acted);
  EXPECT_EQ(app.panes[0].site, "KLOT");
  overlay_on(app.overlays, OverlayKind::RadarSites) = true;
  // A build key is planted for pane 1 so that its removal can be seen. It belongs to the former
  // site's picture and must not outlive the change.
  app.radar_build_keys[1] = RadarBuildKey{};
  app.active_pane = 0;
  // The point was worked out for pane 0 but serves pane 1 as well, since both have the same view
  // and rectangle.
  EXPECT_EQ(click(1, tlx, t0 + 2s), MapClick::changed_site);
  EXPECT_EQ(app.panes[1].site, "KTLX");
  EXPECT_EQ(app.active_pane, 1u);
  EXPECT_FALSE(app.radar_build_keys.contains(1));
  EXPECT_EQ(app.panes[1].center_x, app.panes[0].center_x);  // the camera stays
}

TEST_F(MapInput, PairToolsStartOverOnTheThirdClick) {
  for (const MapTool tool : {MapTool::Measure, MapTool::CrossSection}) {
    app.tool = tool;
    auto& points = tool == MapTool::Measure ? app.measure_points : app.section_points;
    // The clicks fall at x = 100, 150 and 200. The first two make the pair, and the third clears
    // it and becomes the first point of a new one, so the remaining point is the one at 200.
    for (int i = 0; i < 3; ++i) handle_map_click(app, 0, kMapInputRect, {100.0f + 50 * i, 500});
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0][0], screen_to_lonlat(app.panes[0], kMapInputRect, 200, 500).lon, 1e-9);
  }
  app.tool = MapTool::Chase;
  handle_map_click(app, 0, kMapInputRect, {400, 300});
  EXPECT_TRUE(app.chase_mode);
  ASSERT_TRUE(app.chase_position);
  // The click is at the pane's centre, so the position is the radar's own longitude. Element 0 is
  // the longitude, as in the point lists above.
  EXPECT_NEAR((*app.chase_position)[0], -97.2778, 1e-6);

  // A zone under an Interrogate click is selected.
  app.tool = MapTool::Interrogate;
  AlertPolygon zone;
  zone.name = "home";
  zone.ring = {{-98, 34}, {-96, 34}, {-96, 36}, {-98, 36}};
  // The first zone has an empty ring and can contain nothing. It must be passed over without
  // shifting the index, so the hit is zone 1.
  app.settings.alert_polygons = {AlertPolygon{}, zone};
  // The point is 150 points below the radar pin, clear of its mark, at about 34.7 north and so
  // inside the zone's 34 to 36.
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, {400, 450}), MapClick::selected_zone);
  EXPECT_EQ(app.ui->place_windows->selected_zone, 1u);
}

// The map pane opens no other window itself: the tools that do (sounding,
// forecast, climatology, the cross-section's second click) go through the
// starts the caller hands in, at the clicked point, and with none handed in
// the click only does the pane's own part.
TEST_F(MapInput, ToolsThatOpenAnotherWindowGoThroughTheStartsHandedIn) {
  struct Started {
    std::string what;
    double lon = 0, lat = 0;
    std::size_t pane = 0;
  };
  std::vector<Started> started;
  MapClickStarts starts;
  starts.sounding = [&](double lon, double lat) { started.push_back({"sounding", lon, lat}); };
  starts.forecast = [&](double lon, double lat) { started.push_back({"forecast", lon, lat}); };
  starts.climatology = [&](double lon, double lat) { started.push_back({"climatology", lon, lat}); };
  // This start receives just the pane's index and no position; the ends of the section are read
  // from the record.
  starts.cross_section = [&](std::size_t pane) { started.push_back({"cross section", 0, 0, pane}); };
  const ScreenPoint p{300, 200};
  // The expected position comes from pane 1, the pane that is clicked, with its own camera.
  const LonLatPoint at = screen_to_lonlat(app.panes[1], kMapInputRect, p.x, p.y);
  for (const auto& [tool, what] : {std::pair{MapTool::Sounding, "sounding"}, std::pair{MapTool::Forecast, "forecast"},
                                   std::pair{MapTool::Climatology, "climatology"}}) {
    app.tool = tool;
    started.clear();
    EXPECT_EQ(handle_map_click(app, 1, kMapInputRect, p, MapClickLayers{}, starts).kind, MapClick::tool_acted);
    ASSERT_EQ(started.size(), 1u) << what;
    EXPECT_EQ(started[0].what, what);
    EXPECT_NEAR(started[0].lon, at.lon, 1e-9) << what;
    EXPECT_NEAR(started[0].lat, at.lat, 1e-9) << what;
    EXPECT_EQ(app.active_pane, 1u) << what;
    started.clear();
    // None of the starts is set here. The click must get through without calling one, and still do
    // the pane's own part.
    handle_map_click(app, 1, kMapInputRect, p, MapClickLayers{}, MapClickStarts{});
    EXPECT_TRUE(started.empty()) << what;
  }
  app.tool = MapTool::CrossSection;
  started.clear();
  handle_map_click(app, 0, kMapInputRect, {100, 100}, MapClickLayers{}, starts);
  EXPECT_TRUE(started.empty()) << "one end of the section opens nothing";
  handle_map_click(app, 0, kMapInputRect, {400, 300}, MapClickLayers{}, starts);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].what, "cross section");
  EXPECT_EQ(started[0].pane, 0u);
  // Both ends stay in the record after the start has been called, since that is where the
  // section's window has to find them.
  EXPECT_EQ(app.section_points.size(), 2u);
}

// Filling the layers through a callback lets a row of a table build them in place and name just
// the lists it needs; the others stay empty.
MapClickLayers layers(const std::function<void(MapClickLayers&)>& fill) {
  MapClickLayers l;
  fill(l);
  return l;
}

// A point `dx` points east of a screen position of pane 0.
LonLat east_of(const Pane& pane, ScreenPoint p, float dx) {
  // The shift is made on the screen and then converted back, so the distance from the click is
  // exactly `dx` points at this camera. The tests can therefore state their reach in pixels.
  const LonLatPoint ll = screen_to_lonlat(pane, kMapInputRect, p.x + dx, p.y);
  return {ll.lon, ll.lat};
}

TEST_F(MapInput, FeedLayersAreSearchedInOrderAndDecidedByPrecedence) {
  const ScreenPoint c{200, 150};  // far from any radar site
  const Pane& pane = app.panes[0];
  for (const OverlayKind k : {OverlayKind::Webcams, OverlayKind::Stations, OverlayKind::Dat})
    overlay_on(app.overlays, k) = true;
  struct Case {
    const char* what;
    MapClickLayers layers;
    MapClick kind;
    // The index counts within the list of the layer that won. It is 0 when nothing was hit, so it
    // means something only together with the kind.
    std::size_t index;
  };
  // The distances sit on both sides of the two reaches: 9 and 11 around the 10 of survey points,
  // 11 and 13 around the 12 of webcams.
  const LonLat at2 = east_of(pane, c, 2), at9 = east_of(pane, c, 9), at11 = east_of(pane, c, 11),
               at13 = east_of(pane, c, 13);
  // Within reach, the layer decides before the distance: stations first, then peers, webcams and
  // survey points. A station 11 points away beats a peer at 2.
  const Case cases[] = {
      {"a Tempest station at 11 px beats a METAR station at 2 px", layers([&](MapClickLayers& l) {
         // The kind of station outranks the distance too: the Tempest station wins although the
         // METAR one is nearer.
         l.stations = {{at2, StationSource::Metar}, {at11, StationSource::Tempest}};
       }),
       MapClick::station_card, 1},
      {"of two METAR stations the nearer", layers([&](MapClickLayers& l) {
         l.stations = {{at11, StationSource::Metar}, {at2, StationSource::Metar}};
       }),
       MapClick::station_card, 1},
      {"a station drops the webcam", layers([&](MapClickLayers& l) {
         l.webcams = {at2};
         l.stations = {{at11, StationSource::Mesonet}};
       }),
       MapClick::station_card, 0},
      {"the first webcam within 12 px", layers([&](MapClickLayers& l) {
         // Webcams go by list order, not by distance: the one at 13 is out of reach, the one at 11
         // is taken, and the nearer one at 2 after it is not looked at.
         l.webcams = {at13, at11, at2};
       }),
       MapClick::webcam_card, 1},
      {"a webcam hides the survey point", layers([&](MapClickLayers& l) {
         l.webcams = {at11};
         l.survey_points = {at2};
       }),
       MapClick::webcam_card, 0},
      {"survey points within 10 px", layers([&](MapClickLayers& l) {
         l.survey_points = {at11, at9};
       }),
       MapClick::survey_card, 1},
      {"a peer with a video link", layers([&](MapClickLayers& l) {
         // The nearer peer is passed over because its link is blank. Blanks around a real link do
         // not count against it.
         l.peers = {{at2, "  "}, {at11, " https://cam.example/live.m3u8 "}};
       }),
       MapClick::peer_link, 1},
      {"a peer whose link is only blanks", layers([&](MapClickLayers& l) {
         l.peers = {{at2, "   "}};
       }),
       MapClick::tool_acted, 0},
      {"a station beats a peer", layers([&](MapClickLayers& l) {
         l.peers = {{at2, "https://v"}};
         l.stations = {{at11, StationSource::Metar}};
       }),
       MapClick::station_card, 0},
      {"a peer beats a webcam", layers([&](MapClickLayers& l) {
         l.peers = {{at9, "https://v"}};
         l.webcams = {at2};
       }),
       MapClick::peer_link, 0},
      {"nothing near", layers([&](MapClickLayers& l) {
         // Both lists miss by a point: 13 is beyond 12 and 11 is beyond 10.
         l.webcams = {at13};
         l.survey_points = {at11};
       }),
       MapClick::tool_acted, 0},
  };
  for (const Case& k : cases) {
    const MapClickResult r = handle_map_click(app, 0, kMapInputRect, c, k.layers);
    EXPECT_EQ(r.kind, k.kind) << k.what;
    EXPECT_EQ(r.index, k.index) << k.what;
  }

  // Each layer needs its switch, and every layer needs the Interrogate tool.
  const MapClickLayers all = layers([&](MapClickLayers& l) {
    l.webcams = {at2};
    l.stations = {{at2, StationSource::Tempest}};
    l.survey_points = {at2};
  });
  overlay_on(app.overlays, OverlayKind::Stations) = false;
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c, all).kind, MapClick::webcam_card);
  overlay_on(app.overlays, OverlayKind::Webcams) = false;
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c, all).kind, MapClick::survey_card);
  overlay_on(app.overlays, OverlayKind::Dat) = false;
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c, all).kind, MapClick::tool_acted);
  // The switches go back on before the tool changes. Otherwise the Measure click could miss the
  // layers because they were off, and the check would prove nothing about the tool.
  for (const OverlayKind k : {OverlayKind::Webcams, OverlayKind::Stations, OverlayKind::Dat})
    overlay_on(app.overlays, k) = true;
  app.tool = MapTool::Measure;
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c, all).kind, MapClick::tool_acted);
  EXPECT_EQ(app.measure_points.size(), 1u);

  // A peer under the click hides the alert zone below it.
  app.tool = MapTool::Interrogate;
  const LonLatPoint ll = screen_to_lonlat(pane, kMapInputRect, c.x, c.y);
  AlertPolygon zone;
  // The ring reaches one degree to every side of the click, so the zone is certain to be under it.
  zone.ring = {
      {ll.lon - 1, ll.lat - 1}, {ll.lon + 1, ll.lat - 1}, {ll.lon + 1, ll.lat + 1}, {ll.lon - 1, ll.lat + 1}};
  app.settings.alert_polygons = {zone};
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, c, layers([&](MapClickLayers& l) {
                               l.peers = {{at2, "https://v"}};
                             }))
                .kind,
            MapClick::peer_link);
  // The peer's hit must also leave the selection untouched, not merely return another kind.
  EXPECT_FALSE(app.ui->place_windows->selected_zone);
  // Against a webcam the zone wins, although the webcam is in reach and switched on. Zones thus
  // rank between peers and webcams.
  EXPECT_EQ(
      handle_map_click(app, 0, kMapInputRect, c, layers([&](MapClickLayers& l) { l.webcams = {at2}; })).kind,
      MapClick::selected_zone);
}

TEST_F(MapInput, ReportsAndCellsUnderTheClickHoldOffTheSitePick) {
  Pane& pane = app.panes[0];
  pane.site = "KLOT";
  const ScreenPoint tlx = screen_of(0, -97.2778, 35.3331);
  // Three points from the pin's centre is inside its mark, so without something else under the
  // click the site would change.
  const ScreenPoint near{tlx.x + 3, tlx.y};
  // Both positions are measured from the click and not from the pin. The cell holds the pick off
  // from 13 points away, farther than the 12 a webcam may be.
  const LonLat report = east_of(pane, near, 11), cell = east_of(pane, near, 13);
  overlay_on(app.overlays, OverlayKind::StormReports) = true;
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, near,
                             layers([&](MapClickLayers& l) { l.storm_reports = {report}; }))
                .kind,
            MapClick::tool_acted);
  EXPECT_EQ(handle_map_click(app, 0, kMapInputRect, near,
                             layers([&](MapClickLayers& l) { l.storm_cells = {cell}; }))
                .kind,
            MapClick::tool_acted);
  EXPECT_EQ(pane.site, "KLOT");
  // Reports count only while their overlay is on.
  overlay_on(app.overlays, OverlayKind::StormReports) = false;
  overlay_on(app.overlays, OverlayKind::Webcams) = true;
  const MapClickResult r = handle_map_click(app, 0, kMapInputRect, near, layers([&](MapClickLayers& l) {
                                              l.storm_reports = {report};
                                              l.webcams = {east_of(pane, near, 1)};
                                            }));
  // The site changes, and the search stops there: the webcam next to it opens nothing.
  EXPECT_EQ(r.kind, MapClick::changed_site);
  EXPECT_EQ(pane.site, "KTLX");
}

// Round a radar pin a warning drawn there takes the click, on its outline
// too: its cards open and the radar stays. Only a click on the pin's mark
// (its ring's square) switches radars, inside a warning or at its edge; a
// plain feature there (an outlook) opens no cards.
TEST_F(MapInput, AWarningRoundARadarPinTakesEveryClickOffThePinsMark) {
  Pane& pane = app.panes[0];
  const ScreenPoint tlx = screen_of(0, -97.2778, 35.3331);
  // The west and east sides are given in points from the pin, so the rows can be read against its
  // mark. The latitudes 35.1 and 35.6 lie some 50 points or more below and above the pin, which
  // keeps the top and bottom edges out of play.
  const auto area = [&](bool warning, float west_px, float east_px) {
    const LonLatPoint w = screen_to_lonlat(pane, kMapInputRect, tlx.x + west_px, tlx.y);
    const LonLatPoint e = screen_to_lonlat(pane, kMapInputRect, tlx.x + east_px, tlx.y);
    dezova::GeoFeature f;
    f.rings = {{{w.lon, 35.1}, {e.lon, 35.1}, {e.lon, 35.6}, {w.lon, 35.6}, {w.lon, 35.1}}};
    f.title = warning ? "Tornado Warning" : "Marginal risk";
    if (warning) {
      // Carrying an alert is what sets a warning apart here; the outlook has a title and a shape
      // but no alert, so it has no card to open.
      f.alert = dezova::AlertInfo{};
      f.alert->id = "w1";
      f.alert->event = "Tornado Warning";
    }
    return f;
  };
  struct Case {
    const char* what;
    dezova::GeoFeature under;
    ScreenPoint off;  // from the pin's centre
    // The two outcomes exclude each other, and both may be false: such a click neither switches
    // the radar nor opens cards.
    bool switches, cards;
  };
  // The mark reaches 4.25 on each axis, so (4, 0) and (-4, 4) are on it while (5, 0) and (-5, 5)
  // are off. With the east edge at -6, a click at -5 is one point outside the warning and still
  // counts as its outline. With the edge at -10, a click at -6 is four points away and hits
  // nothing.
  const Case cases[] = {
      {"over the pin, off its mark", area(true, -200, 200), {5, 0}, false, true},
      {"over the pin, above its mark", area(true, -200, 200), {0, -8}, false, true},
      {"over the pin, past its mark's corner", area(true, -200, 200), {-5, 5}, false, true},
      {"over the pin, on its ring", area(true, -200, 200), {4, 0}, true, false},
      {"over the pin, on its mark's corner", area(true, -200, 200), {-4, 4}, true, false},
      {"over the pin, at its centre", area(true, -200, 200), {1, -1}, true, false},
      // The pin stands just outside the warning's east edge: a click inside
      // the edge near the pin is the warning's, one on the pin the pin's.
      {"at the warning's edge, inside it", area(true, -200, -6), {-7, 0}, false, true},
      {"at the warning's edge, on its outline beside the pin", area(true, -200, -6), {-5, 2}, false, true},
      {"beside the warning, off its outline and the pin's mark", area(true, -200, -10), {-6, 0}, false, false},
      {"at the warning's edge, on the pin", area(true, -200, -6), {-3, 0}, true, false},
      {"an outlook over the pin, on its mark", area(false, -200, 200), {2, 2}, true, false},
      {"an outlook over the pin, off its mark", area(false, -200, 200), {8, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The site and the opened cards are put back for each row, or the result of one row would pass
    // for that of the next.
    pane.site = "KLOT";
    app.ui->active_warnings->at_point.reset();
    app.feeds.visible_warnings = std::make_shared<const Features>(Features{c.under});
    const MapClick kind = handle_map_click(app, 0, kMapInputRect, {tlx.x + c.off.x, tlx.y + c.off.y});
    // Opening the cards has no kind of its own and reports that the tool acted, just as an empty
    // click does. The stored cards below tell the two apart.
    EXPECT_EQ(kind, c.switches ? MapClick::changed_site : MapClick::tool_acted);
    EXPECT_EQ(pane.site, c.switches ? "KTLX" : "KLOT");
    EXPECT_EQ(app.ui->active_warnings->at_point.has_value(), c.cards);
    // A failed EXPECT does not stop the test, so the optional is checked again before it is read.
    // The ASSERT on the size then guards the access to the first card.
    if (c.cards && app.ui->active_warnings->at_point) {
      ASSERT_EQ(app.ui->active_warnings->at_point->size(), 1u);
      EXPECT_EQ(app.ui->active_warnings->at_point->front().alert.id, "w1");
    }
  }
}

}  // namespace
}  // namespace gustline
