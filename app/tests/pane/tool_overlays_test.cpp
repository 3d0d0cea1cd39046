// The tools' marks on the map, read from their shapes on an 800 x 600 pane
// centred on Oklahoma City.

#include "app/pane/overlays/tool_overlays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/pane/overlays/pane_notes.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tests/pane/pane_at.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace {

using namespace gustline;
using test_support::shapes_of;

constexpr PaneRect kToolRect{0, 0, 800, 600};
constexpr double kToolLon = -97.5, kToolLat = 35.4;

ToolOverlayInput tool_input(const Pane& pane) {
  ToolOverlayInput in;
  in.pane = &pane;
  in.rect = kToolRect;
  return in;
}

TEST(ToolOverlays, ShapesTooShortToDrawDrawNothing) {
  const Pane pane = pane_at(kToolLon, kToolLat, 9);
  ToolOverlayInput in = tool_input(pane);
  const std::vector<DrawStroke> strokes{{{{kToolLon, kToolLat}}, {255, 255, 255, 255}},
                                        {{{kToolLon, kToolLat}, {kToolLon + 0.01, kToolLat}}, {255, 0, 0, 0}}};
  const std::vector<AlertPolygon> zones{{"Two", {{kToolLon, kToolLat}, {kToolLon + 0.01, kToolLat}}}};
  ChaseTrack chase;
  chase.points = {{kToolLon, kToolLat, 0}};
  chase.marks = {{0, "Hail here"}};
  in.strokes = strokes;
  in.zones = zones;
  in.chase_log = true;
  in.chase = &chase;
  EXPECT_TRUE(tool_overlay_shapes(in).empty());

  // With a second chase point the track and its note appear; a note past the
  // end of the track is skipped; without the chase log nothing.
  chase.points.push_back({kToolLon + 0.01, kToolLat, 0});
  chase.marks.push_back({5, "lost"});
  auto texts = shapes_of<TextShape>(tool_overlay_shapes(in));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Hail here");
  in.chase_log = false;
  EXPECT_TRUE(tool_overlay_shapes(in).empty());
}

TEST(ToolOverlays, ZonesSavedAndBeingDrawn) {
  const Pane pane = pane_at(kToolLon, kToolLat, 9);
  ToolOverlayInput in = tool_input(pane);
  // An L-shaped zone: its fill must stay inside, not fan over the notch.
  const std::vector<AlertPolygon> zones{{"Home %s",
                                         {{kToolLon, kToolLat},
                                          {kToolLon + 0.02, kToolLat},
                                          {kToolLon + 0.02, kToolLat + 0.01},
                                          {kToolLon + 0.01, kToolLat + 0.01},
                                          {kToolLon + 0.01, kToolLat + 0.02},
                                          {kToolLon, kToolLat + 0.02}}}};
  in.zones = zones;
  auto shapes = tool_overlay_shapes(in);
  const auto meshes = shapes_of<ShapeMesh>(shapes);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].indices.size() % 3, 0u);
  EXPECT_GE(meshes[0].indices.size(), 12u);  // at least four triangles
  const ScreenPoint notch = project_to_screen(pane, kToolRect, kToolLon + 0.015, kToolLat + 0.015);
  for (std::size_t t = 0; t < meshes[0].indices.size(); t += 3) {
    // The notch's centre lies in no triangle of the fill.
    const auto& v = meshes[0].vertices;
    const auto& a = v[meshes[0].indices[t]];
    const auto& b = v[meshes[0].indices[t + 1]];
    const auto& c = v[meshes[0].indices[t + 2]];
    const auto side = [&](const ShapeVertex& p, const ShapeVertex& q) {
      return (q.x - p.x) * (notch.y - p.y) - (q.y - p.y) * (notch.x - p.x);
    };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool inside = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    EXPECT_FALSE(inside) << t;
  }
  EXPECT_EQ(meshes[0].vertices[0].colour, (ShapeColour{12, 20, 26, 26}));
  const auto outlines = shapes_of<PolylineShape>(shapes);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(outlines[0].closed);
  const auto texts = shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Home %s");
  EXPECT_FLOAT_EQ(texts[0].x, 404);
  EXPECT_FLOAT_EQ(texts[0].y, 296);

  // Being drawn: one vertex a dot only, two a line there and back.
  in.zones = {};
  std::vector<LonLat> vertices{{kToolLon, kToolLat}};
  in.zone_vertices = vertices;
  shapes = tool_overlay_shapes(in);
  EXPECT_EQ(shapes_of<CircleShape>(shapes).size(), 1u);
  EXPECT_TRUE(shapes_of<PolylineShape>(shapes).empty());
  vertices.push_back({kToolLon + 0.01, kToolLat});
  in.zone_vertices = vertices;
  shapes = tool_overlay_shapes(in);
  const auto lines = shapes_of<PolylineShape>(shapes);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_EQ(shapes_of<CircleShape>(shapes).size(), 2u);
}

TEST(ToolOverlays, MeasureDistanceBearingAndBeamHeight) {
  Pane pane = pane_at(kToolLon, kToolLat, 9);
  struct Case {
    LonLat a, b;
    std::string_view text;
  };
  const Case cases[] = {
      {{-97.5, 35.0}, {-97.5, 36.0}, "69.1 mi  @ 0°"},     // due north
      {{-97.0, 35.0}, {-98.0, 35.0}, "56.6 mi  @ 270°"},   // due west
      {{-97.5, 35.0}, {-97.5, 34.0}, "69.1 mi  @ 180°"},
  };
  for (const auto& c : cases) EXPECT_EQ(measure_label(pane, c.a, c.b, VelocityUnit::Mph), c.text);

  // A site the tables know, and a scan with the tilt: the beam over B. KTLX
  // stands at (35.3333, -97.2778); 0.5° at 100 km is about 5,000 ft.
  pane.site = "KTLX";
  const LonLat a{-97.2778, 35.3333};
  const auto b_lonlat = LonLat{-97.2778, 35.3333 + 100 / 111.19};
  EXPECT_EQ(measure_label(pane, a, b_lonlat, VelocityUnit::Mph), "62.1 mi  @ 0°");  // no scan yet
  pane.scan = std::make_shared<PaneScan>();
  pane.scan->tilt_angles = {0.5f, 1.5f};
  pane.tilt = 0;
  const std::string with_beam = measure_label(pane, a, b_lonlat, VelocityUnit::Mph);
  ASSERT_TRUE(with_beam.starts_with("62.1 mi  @ 0°  ·  beam ")) << with_beam;
  const double feet = std::stod(with_beam.substr(with_beam.find("beam ") + 5));
  // sqrt(r² + Re² + 2 r Re sin θ) − Re at r = 100 km, θ = 0.5°.
  const double re = 8494.666666666666, r = 100.0, th = 0.5 * 3.141592653589793 / 180;
  EXPECT_NEAR(feet, (std::sqrt(r * r + re * re + 2 * r * re * std::sin(th)) - re) * 3280.84, 10);
  pane.tilt = 2;  // past the tilts
  EXPECT_EQ(measure_label(pane, a, b_lonlat, VelocityUnit::Mph), "62.1 mi  @ 0°");
  // The Units setting's system: the same 100 km and its beam in nm and feet, or km.
  pane.tilt = 0;
  EXPECT_TRUE(measure_label(pane, a, b_lonlat, VelocityUnit::Knots).starts_with("54.0 nm  @ 0°  ·  beam "));
  EXPECT_TRUE(measure_label(pane, a, b_lonlat, VelocityUnit::Knots).ends_with(" ft"));
  const std::string metric = measure_label(pane, a, b_lonlat, VelocityUnit::MetersPerSecond);
  ASSERT_TRUE(metric.starts_with("100.0 km  @ 0°  ·  beam ")) << metric;
  EXPECT_NEAR(std::stod(metric.substr(metric.find("beam ") + 5)), feet / 3280.84, 0.06) << metric;
  EXPECT_TRUE(metric.ends_with(" km")) << metric;
  pane.site = "KXYZ";
  EXPECT_EQ(measure_label(pane, a, b_lonlat, VelocityUnit::Mph), "62.1 mi  @ 0°");

  // One point: a dot and no text; two: the line and the text beside its middle.
  ToolOverlayInput in = tool_input(pane);
  std::vector<LonLat> points{{kToolLon, kToolLat}};
  in.measure_points = points;
  auto shapes = tool_overlay_shapes(in);
  EXPECT_EQ(shapes_of<CircleShape>(shapes).size(), 1u);
  EXPECT_TRUE(shapes_of<TextShape>(shapes).empty());
  points.push_back({kToolLon, kToolLat + 0.1});
  in.measure_points = points;
  shapes = tool_overlay_shapes(in);
  const auto texts = shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 1u);
  const ScreenPoint top = project_to_screen(pane, kToolRect, kToolLon, kToolLat + 0.1);
  EXPECT_NEAR(texts[0].y, (300 + top.y) / 2, 1) << "level with the middle of the upright line";
  EXPECT_EQ(texts[0].anchor, TextAnchor::Centre);
}

// The measure label never has its line drawn through it, whichever way the
// line runs: its box stands beside the line's middle, clear of the line, and
// is dark under the label's light colour, so it reads on a light basemap.
TEST(ToolOverlays, TheMeasureLabelStandsOffItsLineOnADarkBox) {
  const Pane pane = pane_at(kToolLon, kToolLat, 9);
  const MeasureText measure = [](std::string_view t, float size) {
    return ScreenPoint{0.55f * size * static_cast<float>(t.size()), size + 2};
  };
  const struct {
    const char* what;
    double dlon, dlat;
  } cases[] = {{"north", 0, 0.2}, {"east", 0.25, 0}, {"north-east", 0.15, 0.12}, {"south-east", 0.2, -0.1},
               {"short, north-west", -0.01, 0.01}, {"west", -0.3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolOverlayInput in = tool_input(pane);
    in.measure = measure;
    const std::vector<LonLat> points{{kToolLon, kToolLat}, {kToolLon + c.dlon, kToolLat + c.dlat}};
    in.measure_points = points;
    const ShapeList shapes = tool_overlay_shapes(in);
    const auto texts = shapes_of<TextShape>(shapes);
    ASSERT_EQ(texts.size(), 1u);
    const PaneRect words = text_shape_box(texts[0], measure);
    const ScreenPoint a = project_to_screen(pane, kToolRect, points[0][0], points[0][1]);
    const ScreenPoint b = project_to_screen(pane, kToolRect, points[1][0], points[1][1]);
    for (int i = 0; i <= 200; ++i) {
      const float t = static_cast<float>(i) / 200;
      const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
      ASSERT_FALSE(words.min_x - 1 < x && x < words.max_x + 1 && words.min_y - 1 < y && y < words.max_y + 1)
          << "the line runs through the label at " << x << "," << y;
    }
    // Near the middle: no farther from it than the label's own size.
    const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const float cx = (words.min_x + words.max_x) / 2, cy = (words.min_y + words.max_y) / 2;
    EXPECT_LT(std::hypot(cx - mx, cy - my), words.width() / 2 + words.height() + 8);
    // Behind the words, a dark box, nearly opaque, drawn before them.
    const auto boxes = shapes_of<RectShape>(shapes);
    ASSERT_EQ(boxes.size(), 1u) << "no box behind the label";
    const RectShape& box = boxes[0];
    EXPECT_LE(box.min_x, words.min_x);
    EXPECT_LE(box.min_y, words.min_y);
    EXPECT_GE(box.max_x, words.max_x);
    EXPECT_GE(box.max_y, words.max_y);
    EXPECT_EQ(box.thickness, 0) << "filled";
    EXPECT_GE(box.colour.a, 200);
    const double fill_luma = 0.2126 * box.colour.r + 0.7152 * box.colour.g + 0.0722 * box.colour.b;
    const ShapeColour ink = texts[0].colour;
    EXPECT_GT(0.2126 * ink.r + 0.7152 * ink.g + 0.0722 * ink.b - fill_luma, 150) << "the words stand out";
    const auto at = [&](const auto& wanted) {
      return std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s == Shape{wanted}; });
    };
    EXPECT_LT(at(box), at(texts[0])) << "the box is drawn first";
  }
}

TEST(ToolOverlays, SectionLineClimatologyTracksAndTheBlockageImage) {
  const Pane pane = pane_at(kToolLon, kToolLat, 9);
  ToolOverlayInput in = tool_input(pane);
  const std::vector<LonLat> section{{kToolLon, kToolLat}, {kToolLon + 0.05, kToolLat}};
  in.section_points = section;
  const std::vector<ClimatologyTrack> tracks{
      {kToolLat, kToolLon, kToolLat + 0.01, kToolLon + 0.01, 3},       // in view
      {kToolLat, kToolLon - 5, kToolLat, kToolLon + 5, 1},             // crosses, both ends outside
      {kToolLat + 5, kToolLon, kToolLat, kToolLon + 0.001, 9}};        // its end in view
  in.climatology_tracks = tracks;
  in.climatology_query = LonLat{kToolLon, kToolLat};
  auto shapes = tool_overlay_shapes(in);
  auto texts = shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "A");
  EXPECT_EQ(texts[0].anchor, TextAnchor::RightBottom);
  EXPECT_EQ(texts[1].anchor, TextAnchor::LeftBottom);
  EXPECT_EQ(shapes_of<PolylineShape>(shapes).size(), 1u);  // the window is closed
  in.climatology_open = true;
  shapes = tool_overlay_shapes(in);
  const auto lines = shapes_of<PolylineShape>(shapes);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].colour, (ShapeColour{235, 90, 60, 255}));
  EXPECT_EQ(lines[2].colour, (ShapeColour{150, 150, 160, 255}));
  const auto rings = shapes_of<CircleShape>(shapes);
  EXPECT_EQ(rings.back().radius, 5);
  EXPECT_EQ(rings.back().thickness, 2.0f);

  // The blockage image spans its two world corners, whichever way they lie.
  in.blockage = MapImage{7, pane.center_x + 0.001, pane.center_y + 0.001, pane.center_x - 0.001,
                         pane.center_y - 0.001};
  EXPECT_TRUE(blockage_shapes(in).empty());  // the layer is off
  in.blockage_on = true;
  const auto images = shapes_of<ImageShape>(blockage_shapes(in));
  ASSERT_EQ(images.size(), 1u);
  const float half = static_cast<float>(0.001 * world_points(9));
  EXPECT_FLOAT_EQ(images[0].min_x, 400 - half);
  EXPECT_FLOAT_EQ(images[0].max_y, 300 + half);
  EXPECT_EQ(images[0].texture, 7u);
}

TEST(ToolOverlays, StrokesInTheirColourPremultiplied) {
  const Pane pane = pane_at(kToolLon, kToolLat, 9);
  ToolOverlayInput in = tool_input(pane);
  const std::vector<DrawStroke> strokes{{{{kToolLon, kToolLat}, {kToolLon + 0.01, kToolLat}}, {255, 100, 0, 128}}};
  in.strokes = strokes;
  const auto lines = shapes_of<PolylineShape>(tool_overlay_shapes(in));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colour, (ShapeColour{128, 50, 0, 128}));
  EXPECT_EQ(lines[0].thickness, 2.5f);
  EXPECT_FALSE(lines[0].closed);
}

}  // namespace
