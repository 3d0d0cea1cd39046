// Range rings, radar sites, saved places and shared positions, read from
// their shapes: positions follow the pane's projection from a pane centred
// on the point under test, so the centre of the 800 x 600 pane is (400, 300).

#include "app/pane/overlays/reference_overlays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace {

using namespace gustline;

// Checks the reference overlays by building a pane, filling a ReferenceOverlayInput, calling
// reference_overlay_shapes and sorting the returned shapes by type. Many assertions index into
// those lists, so they pin the drawing order as well as geometry, colour and text. Label boxes
// pass through a LabelRegister, which lets an earlier label suppress a later site identifier. Two
// tests also call the helpers for a peer's age and the own-position marker directly, and the last
// one checks only the accent colour. The rectangle is 800 x 600 with its origin at zero, which
// puts a centred point at (400, 300).
constexpr PaneRect kReferenceRect{0, 0, 800, 600};

// Converts the position to Mercator fractions for the pane's centre. The site is passed separately
// and does not move the view, so a test wanting its site at (400, 300) must pass that site's own
// coordinates.
Pane reference_pane(std::optional<std::string> site, double lon, double lat, double zoom) {
  const auto [x, y] = mercator_fraction(lon, lat);
  return new_pane(std::move(site), x, y, zoom);
}

TEST(ReferenceOverlays, RingsAroundTheSiteAndTheirLabelsFromZoom6) {
  const Pane pane = reference_pane("KTLX", -97.2778f, 35.3334f, 6);
  ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect, .range_rings = true};
  LabelRegister labels;
  const auto shapes = reference_overlay_shapes(in, labels);
  const auto lines = test_support::shapes_of<PolylineShape>(shapes);
  ASSERT_EQ(lines.size(), 12u);  // four rings, eight spokes
  // 146 numbers are 73 x, y pairs: one every 5 degrees from 0 to 360 with both ends included. The
  // last pair therefore sits at indices 144 and 145.
  EXPECT_EQ(lines[0].points.size(), 146u);
  EXPECT_EQ(lines[0].colour, (ShapeColour{83, 83, 83, 140}));
  // Closed by the 360-degree point.
  EXPECT_NEAR(lines[0].points[0], lines[0].points[144], 1e-3);
  EXPECT_NEAR(lines[0].points[1], lines[0].points[145], 1e-3);
  // 50 km north of the site: 400 across, and up by the Mercator stretch.
  const auto north = destination_point(-97.2778f, 35.3334f, 0, 50);
  const auto p = project_to_screen(pane, kReferenceRect, north[0], north[1]);
  EXPECT_NEAR(lines[0].points[0], 400, 1e-3);
  EXPECT_FLOAT_EQ(lines[0].points[1], p.y);
  // At zoom 6 the world is 256 x 64 = 16384 points wide, so 50 km at the equator is 20.4 points.
  // The factor 0.9 leaves slack, giving a bound of about 281.6. At this latitude the stretch is
  // about 1.23, so the ring really lies some 25 points up.
  EXPECT_LT(p.y, 300 - 50 * 0.9 * 256 * 64 / 40075.0);  // at least the equator's 50 km in points
  // Spoke east: from the centre, width 0.6.
  EXPECT_EQ(lines[6].points[0], 400);
  EXPECT_EQ(lines[6].points[1], 300);
  EXPECT_EQ(lines[6].thickness, 0.6f);
  EXPECT_EQ(lines[6].colour, (ShapeColour{58, 58, 58, 98}));

  const auto texts = test_support::shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "50 km");
  EXPECT_EQ(texts[3].text, "200 km");
  EXPECT_EQ(texts[0].anchor, TextAnchor::CentreBottom);
  // The label is anchored by its bottom centre at the ring's northernmost point, so the text
  // stands just above the line.
  EXPECT_FLOAT_EQ(texts[0].y, p.y);

  // Zoom 5.9 is just under the limit for ring labels.
  const Pane wide = reference_pane("KTLX", -97.2778f, 35.3334f, 5.9);
  in.pane = &wide;
  EXPECT_TRUE(test_support::shapes_of<TextShape>(reference_overlay_shapes(in, labels)).empty());

  // With no site, or an identifier that matches none, there is no centre to draw around. Zoom 8 is
  // well above the label limit, so the empty result comes from the site and not from the zoom.
  for (const std::optional<std::string>& site :
       {std::optional<std::string>{}, std::optional<std::string>{"KXYZ"}}) {
    const Pane none = reference_pane(site, -97.2778f, 35.3334f, 8);
    in.pane = &none;
    EXPECT_TRUE(reference_overlay_shapes(in, labels).empty());
  }
}

// The rings are spaced and named in the Units setting's distances: the
// first ring stands at its distance from the site in that unit.
TEST(ReferenceOverlays, RingsFollowTheUnitsSetting) {
  const Pane pane = reference_pane("KTLX", -97.2778f, 35.3334f, 6);
  struct Case {
    // The distance unit is derived from the velocity unit: metres per second gives kilometres,
    // knots nautical miles and mph statute miles.
    VelocityUnit units;
    double first_km;
    const char* first, *last;
  };
  const Case cases[] = {
      {VelocityUnit::MetersPerSecond, 50, "50 km", "200 km"},
      {VelocityUnit::Knots, 25 * 1.852, "25 nm", "100 nm"},
      {VelocityUnit::Mph, 25 * 1.609344, "25 mi", "100 mi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect, .range_rings = true, .units = c.units};
    LabelRegister labels;
    const auto shapes = reference_overlay_shapes(in, labels);
    const auto texts = test_support::shapes_of<TextShape>(shapes);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, c.first);
    EXPECT_EQ(texts[3].text, c.last);
    const auto north = destination_point(-97.2778f, 35.3334f, 0, c.first_km);
    const auto p = project_to_screen(pane, kReferenceRect, north[0], north[1]);
    const auto lines = test_support::shapes_of<PolylineShape>(shapes);
    ASSERT_FALSE(lines.empty());
    // The tolerance is tight enough to tell the units apart: at this zoom the first ring is about
    // 25 points up for 50 km, 23 for 25 nm and 20 for 25 mi.
    EXPECT_NEAR(lines[0].points[1], p.y, 1e-3);
  }
}

TEST(ReferenceOverlays, SitesTheCurrentOneInTheAccentAndLabelsThatCollideDropped) {
  const Pane pane = reference_pane("TOKC", -97.5100f, 35.2761f, 9);
  ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect, .radar_sites = true};
  // A yellow accent differs from the blue of the other sites, so the colour checks show which
  // marker is treated as the current one.
  in.accent = {255, 230, 0, 255};
  LabelRegister labels;
  auto shapes = reference_overlay_shapes(in, labels);
  auto circles = test_support::shapes_of<CircleShape>(shapes);
  auto texts = test_support::shapes_of<TextShape>(shapes);
  // KTLX first (the NEXRAD table), then TOKC of the TDWR table at the centre.
  ASSERT_EQ(circles.size(), 4u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "KTLX");
  EXPECT_EQ(circles[0].colour, (ShapeColour{120, 190, 255, 255}));
  EXPECT_EQ(circles[0].radius, 3.5f);
  EXPECT_EQ(circles[2], (CircleShape{400, 300, 5, {255, 230, 0, 255}, 1.5f}));
  EXPECT_EQ(circles[3], (CircleShape{400, 300, 1.5f, {255, 230, 0, 255}, 0}));
  EXPECT_EQ(
      texts[1],
      (TextShape{406, 300, "TOKC", {255, 230, 0, 255}, 10, TextAnchor::LeftMiddle, TextFont::Monospace}));
  // Its label box: (405, 293) to (406 + 26 + 1, 307).
  ASSERT_EQ(labels.boxes.size(), 2u);
  EXPECT_EQ(labels.boxes[1].min_x, 405);
  EXPECT_EQ(labels.boxes[1].min_y, 293);
  EXPECT_EQ(labels.boxes[1].max_x, 433);
  EXPECT_EQ(labels.boxes[1].max_y, 307);

  // A label already standing where TOKC's goes: the marker stays, the label goes.
  LabelRegister taken;
  // This box shares just the corner (433, 307) with TOKC's box. The label is still dropped, so
  // boxes that merely touch count as colliding.
  register_label_box(taken, 1, LabelBox{433, 307, 440, 310}, 0);
  shapes = reference_overlay_shapes(in, taken);
  EXPECT_EQ(test_support::shapes_of<CircleShape>(shapes).size(), 4u);
  texts = test_support::shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "KTLX");

  const Pane far = reference_pane("TOKC", -97.5100f, 35.2761f, 4.9);
  in.pane = &far;
  shapes = reference_overlay_shapes(in, labels);
  EXPECT_TRUE(test_support::shapes_of<TextShape>(shapes).empty());
  EXPECT_FALSE(test_support::shapes_of<CircleShape>(shapes).empty());
}

// The identifiers are drawn at the interface's zoom, so their boxes are
// measured at it: KTLX and TOKC, 42 points apart at zoom 8, both stand at
// zoom 1, and at zoom 2 one gives way (the box of a text drawn
// twice as large, as the painter draws it).
TEST(ReferenceOverlays, SiteIdentifiersNeverOverlapAtTheInterfacesZoom) {
  // The centre lies between the two sites, and no site is current.
  const Pane pane = reference_pane(std::nullopt, -97.40, 35.30, 8);
  for (const float zoom : {1.0f, 2.0f}) {
    // A monospaced face: each letter 0.6 of the size wide, the size tall.
    const auto drawn = [zoom](std::string_view text, float size) {
      // A four-letter identifier of size 10 measures 24 x 10 points at zoom 1 and 48 x 20 at zoom
      // 2. The second is wider than the 42 points between the sites, hence the collision.
      return ScreenPoint{0.6f * size * zoom * static_cast<float>(text.size()), size * zoom};
    };
    // The overlay gets the same measuring function that the check below uses, so both work with
    // identical text sizes.
    ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect, .radar_sites = true, .measure = drawn};
    LabelRegister labels;
    const auto texts = test_support::shapes_of<TextShape>(reference_overlay_shapes(in, labels));
    std::vector<LabelBox> boxes;
    for (const TextShape& t : texts) {
      const ScreenPoint e = drawn(t.text, t.size);
      const auto [x, y] = text_top_left(t.anchor, t.x, t.y, e.x, e.y);
      boxes.push_back({x, y, x + e.x, y + e.y});
    }
    const auto shown = [&](std::string_view id) { return std::ranges::count(texts, id, &TextShape::text); };
    // The sum leaves open which of the two gives way. It also keeps the overlap check below from
    // passing simply because both labels were dropped.
    EXPECT_EQ(shown("KTLX") + shown("TOKC"), zoom == 1.0f ? 2 : 1) << zoom;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const LabelBox& a = boxes[i];
        const LabelBox& b = boxes[j];
        EXPECT_FALSE(a.max_x > b.min_x && b.max_x > a.min_x && a.max_y > b.min_y && b.max_y > a.min_y)
            << zoom << ": " << texts[i].text << " over " << texts[j].text;
      }
  }
}

TEST(ReferenceOverlays, SavedPlacesHomeCircleBoundsAndIcons) {
  // At the equator and zoom 10 one mile east is 1.609344 / 6371.0088 rad
  // = 0.01447315 deg = 0.01447315 / 360 x 262144 = 10.53903 points.
  const Pane pane = reference_pane(std::nullopt, 0, 0, 10);
  struct Case {
    double miles;
    bool home;
    bool circle;
  };
  // The radii bracket the limits in points: 0.37 mi is 3.90 and 0.39 mi is 4.11, while 379 mi is
  // 3994 and 380 mi is 4005. The remaining rows show that a place not marked as home, a zero
  // radius and a negative radius draw no alert circle.
  const Case cases[] = {{0.37, true, false}, {0.39, true, true}, {20, true, true}, {379, true, true},
                        {380, true, false},  {20, false, false}, {0, true, false}, {-5, true, false}};
  for (const Case& c : cases) {
    Marker home;
    home.name = "Home";
    home.home = c.home;
    home.alert_radius_mi = c.miles;
    const std::vector<Marker> markers = {home};
    ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect};
    in.markers = markers;
    LabelRegister labels;
    const auto circles = test_support::shapes_of<CircleShape>(reference_overlay_shapes(in, labels));
    // The place's dot alone takes two circles. The alert circle comes before them, at index 0, so
    // it lies beneath the marker.
    ASSERT_EQ(circles.size(), c.circle ? 3u : 2u) << c.miles;
    if (c.circle) {
      EXPECT_NEAR(circles[0].radius, c.miles * 10.53903, c.miles * 2e-5 + 1e-3) << c.miles;
      // 77 x 70 / 255 = 21.1 and 163 x 70 / 255 = 44.7, so the channels are truncated and not
      // rounded.
      EXPECT_EQ(circles[0].colour, (ShapeColour{21, 44, 70, 70}));  // the accent premultiplied at 70
    }
  }

  Marker icon_place;
  icon_place.name = "Cabin";
  icon_place.icon = "cabin";
  Marker missing_icon = icon_place;
  missing_icon.name = "Barn";
  missing_icon.icon = "barn";
  missing_icon.lon = 0.01;  // 0.01 / 360 x 262144 = 7.28 points east
  const std::vector<Marker> markers = {icon_place, missing_icon};
  ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect};
  in.markers = markers;
  in.icon_texture = [](std::string_view name) -> std::optional<std::uint64_t> {
    if (name == "cabin") return 42;
    return std::nullopt;
  };
  LabelRegister labels;
  const auto shapes = reference_overlay_shapes(in, labels);
  const auto images = test_support::shapes_of<ImageShape>(shapes);
  ASSERT_EQ(images.size(), 1u);
  // The image is a 24-point square centred on the place, and its name starts 2 points past the
  // right edge, at 414.
  EXPECT_EQ(images[0], (ImageShape{388, 288, 412, 312, 42, 12}));
  const auto texts = test_support::shapes_of<TextShape>(shapes);
  // The two names start only 0.28 points apart at the same latitude, yet both are drawn: place
  // names do not give way to each other as site identifiers do.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].x, 414);
  EXPECT_NEAR(texts[1].x, 400 + 7.2818 + 7, 1e-3);
  const auto circles = test_support::shapes_of<CircleShape>(shapes);
  EXPECT_EQ(circles[1].radius, 4);  // the barn falls back to the dot
  EXPECT_EQ(circles[1].colour, (ShapeColour{77, 163, 255, 255}));
}

TEST(ReferenceOverlays, SharedPositionsAgeAndLabels) {
  const Pane pane = reference_pane(std::nullopt, 0, 0, 10);
  constexpr std::int64_t kNow = 1'700'000'000;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t ts;
    std::string label;
    std::uint8_t alpha;
  };
  // Opacity falls from 255 to 100 over 300 seconds and then stays there. The age in whole minutes
  // joins the name from 60 seconds on, so 7200 seconds reads 120m.
  const Case cases[] = {
      {kNow - 59, "Ana", 225},  // 255 - 155 x 59 / 300 = 224.5
      {kNow - 60, "Ana (1m)", 224},
      {kNow, "Ana", 255},
      {kNow + 500, "Ana", 255},  // a clock ahead counts as fresh
      {kNow - 300, "Ana (5m)", 100},
      {kNow - 7200, "Ana (120m)", 100},
      {kMin, "Ana (153722867280912930m)", 100},  // saturated, not wrapped into the future
  };
  for (const Case& c : cases) {
    const std::vector<Peer> peers = {Peer{"p1", "Ana", 0, 0, c.ts, ""}};
    ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect};
    in.peers = peers;
    in.now_unix = kNow;
    // The own position stands 7.28 points east of the peer and is drawn first, so its text is
    // index 0 and its circles are 0 to 2, leaving 3 to 5 for the peer.
    in.own_position = LonLatPoint{0.01, 0};
    LabelRegister labels;
    const auto shapes = reference_overlay_shapes(in, labels);
    const auto texts = test_support::shapes_of<TextShape>(shapes);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "You");
    EXPECT_EQ(texts[0].colour, (ShapeColour{60, 140, 255, 255}));
    EXPECT_EQ(texts[1].text, c.label) << c.ts;
    EXPECT_EQ(texts[1].colour.a, c.alpha) << c.ts;
    EXPECT_EQ(texts[1].x, 410);
    const auto circles = test_support::shapes_of<CircleShape>(shapes);
    ASSERT_EQ(circles.size(), 6u);
    EXPECT_EQ(circles[3].radius, 9);
    EXPECT_EQ(circles[3].colour.a, 45);
    EXPECT_EQ(circles[5], (CircleShape{400, 300, 5, {255, 255, 255, 255}, 2}));
  }
  // 0 minus the minimum is 2^63, one more than the type can hold, so the age stops at the maximum.
  // The next line checks the opposite end, where subtracting 1 from the minimum stays at the
  // minimum.
  EXPECT_EQ(peer_age_seconds(0, kMin), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(peer_age_seconds(kMin, 1), kMin);
}

// "You" shows while sharing and in chase mode, grey once the fix is stale.
TEST(ReferenceOverlays, OwnPositionInChaseModeAndWhenStale) {
  const LonLatPoint fix{0.01, 0};
  struct Case {
    bool share, chase;
    std::optional<LonLatPoint> fix;
    bool shown;
  };
  // Either sharing or chase mode is enough to show the marker, but chase mode without a fix shows
  // nothing.
  const Case cases[] = {
      {false, false, fix, false}, {true, false, fix, true},           {false, true, fix, true},
      {true, true, fix, true},    {false, true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.share << c.chase << c.fix.has_value());
    EXPECT_EQ(own_position_marker(c.share, c.chase, c.fix).has_value(), c.shown);
  }
  const Pane pane = reference_pane(std::nullopt, 0, 0, 10);
  ReferenceOverlayInput in{.pane = &pane, .rect = kReferenceRect};
  in.own_position = fix;
  in.own_position_stale = true;
  LabelRegister labels;
  const auto texts = test_support::shapes_of<TextShape>(reference_overlay_shapes(in, labels));
  ASSERT_EQ(texts.size(), 1u);
  // A stale position is kept on the map; its label gains a suffix and its blue turns grey.
  EXPECT_EQ(texts[0].text, "You (no fix)");
  EXPECT_EQ(texts[0].colour, (ShapeColour{150, 150, 150, 255}));
}

TEST(ReferenceOverlays, AccentByTheme) {
  EXPECT_EQ(overlay_accent(UiTheme::Oled, std::nullopt), (ShapeColour{77, 163, 255, 255}));
  EXPECT_EQ(overlay_accent(UiTheme::Synthwave, std::nullopt), (ShapeColour{255, 61, 158, 255}));
  EXPECT_EQ(overlay_accent(UiTheme::Aurora, std::nullopt), (ShapeColour{61, 255, 176, 255}));
  EXPECT_EQ(overlay_accent(UiTheme::HighContrast, std::nullopt), (ShapeColour{255, 230, 0, 255}));
  // A custom colour takes precedence over the theme's own and is made fully opaque.
  EXPECT_EQ(overlay_accent(UiTheme::Aurora, Rgb{1, 2, 3}), (ShapeColour{1, 2, 3, 255}));
}

}  // namespace
