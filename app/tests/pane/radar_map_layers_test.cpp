// The map layers over the radar: nowcast, storm cells with cones and labels,
// fronts, contours, wind particles, place labels and attribution, map items
// and the model-difference readout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/overlays/fronts_contours.hpp"
#include "app/pane/overlays/map_items.hpp"
#include "app/pane/overlays/map_labels.hpp"
#include "app/pane/overlays/nowcast.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/render/mercator.hpp"
#include "dezova/features/radar_sites.hpp"
#include "app/pane/overlays/wind_particles.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace gustline {
namespace {

using test_support::shapes_of;

// Fixed text metrics stand in for a real font: a string is half its size wide per byte and one
// size tall, so "T+15m" at size 10 measures 25 by 10. Boxes and overlaps in these tests can then
// be worked out by hand. A character such as "©" counts for its several UTF-8 bytes.
ScreenPoint layers_measure(std::string_view text, float size) {
  return {static_cast<float>(text.size()) * size * 0.5f, size};
}

// A pane at zoom `z` over (0, 0): one degree of longitude spans
// 256 * 2^z / 360 points.
Pane layers_pane(double z = 8) {
  // The centre is given in world fractions, where 0.5, 0.5 is longitude 0 and latitude 0. At the
  // default zoom the world is 65,536 points wide, so one point is about 0.0055 degrees and 0, 0
  // lands in the middle of the rect used.
  return new_pane(std::nullopt, 0.5, 0.5, z);
}

TEST(Nowcast, FadeRadiusAndTheGatesThatMove) {
  struct Case {
    std::uint8_t minutes;
    std::uint8_t alpha;
    float radius;
  };
  // The fade runs from 45 to 120 minutes, 75 in all, and takes away 0.65 of the strength. At 46
  // minutes one seventy-fifth of it has gone. At 120 the factor is 0.35, which gives alpha 52 (150
  // * 0.35, truncated) and radius 0.65 * 3 + 2.5 = 4.45.
  const float f46 = 1.0f - 0.65f / 75.0f;
  // The cases bracket both ends of the fade: 45 is the last full-strength minute, 46 the first
  // faded one, and 200 must hold the look of 120 rather than fade on.
  const Case cases[] = {{45, 150, 2.5f}, {46, static_cast<std::uint8_t>(150 * f46), (1 - f46) * 3 + 2.5f},
                        {120, 52, 4.45f}, {200, 52, 4.45f}};
  dezova::SweepImage im;
  im.az_bins = 8;
  im.gate_count = 12;
  im.first_gate_km = 1;
  im.gate_interval_km = 1;
  // Codes from 2 up carry values, so 253 steps across a span of 253 make one code exactly one dBZ.
  // The planted codes can then sit right at the 30 dBZ limit, 62 being kept and 61 dropped.
  im.value_min = -30;
  im.value_max = 223;  // code c is the value c - 32
  im.codes.assign(8 * 12, 0);
  im.codes[0] = 62;          // 30 dBZ at row 0, gate 0: kept
  im.codes[6] = 61;          // 29 dBZ: left out
  im.codes[4 * 12 + 6] = 100;  // row 4, gate 6
  im.codes[1] = 200;         // gate 1 is not sampled
  ColorTable table;
  // The first stop is at 40, above the planted 30 dBZ, so the first point has no table colour and
  // must fall back to grey. The second point, code 100, is 68 dBZ and lies between the stops.
  table.stops = {{40, {10, 200, 10, 255}, std::nullopt, false}, {80, {200, 10, 10, 255}, std::nullopt, false}};
  const Pane pane = layers_pane(6);
  const PaneRect rect{0, 0, 800, 600};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.minutes));
    const auto points = nowcast_points(im, {0, 20}, c.minutes, table);
    // Four bins hold data but two points come out: the 29 dBZ bin is too weak and gate 1 is
    // skipped by the sampling. The count has to be certain before the points are indexed below.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].colour, premultiplied(120, 120, 120, c.alpha)) << "below the first stop: grey";
    EXPECT_EQ(points[0].colour.a, c.alpha);
    // Knots become kilometres an hour through 1.852, then the share of the hour. For 45 minutes
    // that is 20 * 1.852 * 0.75 = 27.78 km, added to the 1 km at which gate 0 already stands north
    // of the radar.
    const double km = 20 * 1.852 * c.minutes / 60.0;
    EXPECT_NEAR(points[0].lat, destination_point(0, 0, 0, 1 + km)[1], 1e-6) << "moved north with the storms";
    const auto dots = shapes_of<CircleShape>(nowcast_shapes(pane, rect, true, points, c.minutes, layers_measure));
    ASSERT_FALSE(dots.empty());
    EXPECT_NEAR(dots[0].radius, c.radius, 1e-4);
  }
  // A motion of 1 kt counts as standing still, so there is nothing to forecast and no points are
  // made, though the same image gave two points at 20 kt.
  EXPECT_TRUE(nowcast_points(im, {0, 1}, 30, table).empty()) << "1 kt";
  EXPECT_TRUE(nowcast_shapes(pane, rect, true, {}, 30, layers_measure).empty()) << "no caption without points";
  NowcastSlot slot;
  NowcastInput in;
  in.key.minutes = 30;
  in.has_scan = true;
  in.table = &table;
  // The input says there is a scan and has a table, but no cell supplies a motion, so the update
  // must come back empty instead of moving the echo by some default.
  EXPECT_TRUE(update_nowcast(in, slot).empty()) << "no tracked cell with a motion";
}

// Builds a cell with the position and motion the overlays read. Direction and speed are optional,
// direction being in degrees towards which the cell moves: 0 is north and 90 east in the tests
// that follow.
StormCell layers_cell(std::string id, double lon, double lat, std::optional<float> dir, std::optional<float> kt) {
  StormCell c;
  c.id = std::move(id);
  c.lon = lon;
  c.lat = lat;
  c.movement_deg = dir;
  c.movement_kt = kt;
  return c;
}

TEST(StormCellSymbols, ConesArrivalsAndLabels) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  // Places 10 km from a 20 kt cell moving north, 10 and 19 degrees off its track, and behind it.
  std::vector<Marker> places;
  // The three places share the 10 km range and differ only in bearing, so the width of the cone
  // alone decides who is listed: 10 degrees off the track is inside, 19 and 180 are outside.
  for (const auto& [name, bearing] : std::vector<std::pair<std::string, double>>{{"Ten", 10}, {"Nineteen", 19}, {"Behind", 180}}) {
    const auto [lon, lat] = destination_point(0, 0, bearing, 10);
    Marker m;
    m.name = name;
    m.lat = lat;
    m.lon = lon;
    places.push_back(m);
  }
  // One cell for each way through the cone code: K3 moves fast enough, Q1 is too slow to have a
  // cone, and the third has no usable longitude and must be dropped before it reaches a mesh.
  const std::vector<StormCell> cells = {layers_cell("K3", 0, 0, 0.0f, 20.0f), layers_cell("Q1", 0.5, 0, 0.0f, 1.0f),
                                        layers_cell("NaN", std::nan(""), 0, 0.0f, 20.0f)};
  CellOverlayInput in{&pane, rect, true, cells, true, true, true, true, places, nullptr, layers_measure};
  const ShapeList cones = cell_cone_shapes(in);
  EXPECT_EQ(shapes_of<ShapeMesh>(cones).size(), 1u) << "1 kt has no cone; a cell that is not a number none";
  std::vector<std::string> texts;
  for (const auto& t : shapes_of<TextShape>(cones)) texts.push_back(t.text);
  ASSERT_EQ(texts.size(), 1u);
  // 20 kt is 37.04 km an hour, so 10 km take 16.2 minutes, shown as 16. This checks the speed
  // conversion and the rounding as well as the choice of place.
  EXPECT_EQ(texts[0], "⏱ Ten — K3 in 16 min");
  // The list starts below what floats over the pane's corner (the pill),
  // and never higher than 40 points into the pane.
  for (const auto& [top, want] : {std::pair{0.0f, 40.0f}, {20.0f, 40.0f}, {96.0f, 96.0f}}) {
    // The list top is the larger of 40 and what the frame passes in, so 0 and 20 both give 40
    // while 96 is taken as it is. The words must start below the box's top edge, inside it.
    in.list_top = top;
    const auto boxes = shapes_of<RectShape>(cell_cone_shapes(in));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].min_y, want) << "list top " << top;
    EXPECT_GT(shapes_of<TextShape>(cell_cone_shapes(in))[0].y, want);
  }
  in.list_top = 0;
  // Arrivals belong to the active pane alone, so two panes on the same storm don't both list them.
  // The cell symbols checked further down are still drawn with this flag off.
  in.active = false;
  EXPECT_TRUE(shapes_of<TextShape>(cell_cone_shapes(in)).empty()) << "arrivals only in the active pane";

  LabelRegister reg;
  begin_label_frame(reg);
  const ScreenPoint at = project_to_screen(pane, rect, 0, 0);
  // K3 sits at 500, 400, and this box covers 506 to 530 by 377 to 394, just up and to the right of
  // it, where its identifier would go. It must be registered before the cell labels are placed,
  // since a label gives way to what the register already holds. Q1, about 91 points east, is clear
  // of it.
  register_label_box(reg, 1, {at.x + 6, at.y - 23, at.x + 30, at.y - 6}, 0);
  const auto labelled = place_cell_labels(in, reg);
  EXPECT_FALSE(labelled.contains("K3")) << "a label that does not fit";
  EXPECT_TRUE(labelled.contains("Q1"));
  // Placing and drawing are two steps: placement returns the identifiers that found room, and the
  // symbols draw text for those alone. The input holds a pointer to the set, so the set has to
  // stay alive while the shapes are made.
  in.labelled = &labelled;
  const auto rings = shapes_of<CircleShape>(cell_symbol_shapes(in));
  // Two circles for each of the two cells with a position. Losing its label to the register costs
  // K3 its text but not its ring and dot, so a storm never vanishes from the map because of a
  // crowded spot.
  EXPECT_EQ(rings.size(), 4u) << "both cells keep ring and dot, the one without a position none";
  std::vector<std::string> ids;
  for (const auto& t : shapes_of<TextShape>(cell_symbol_shapes(in))) ids.push_back(t.text);
  EXPECT_EQ(ids, (std::vector<std::string>{"Q1"}));
}

// A ring, its dot and its identifier wear the colour the frame gives the
// cell; a cell past the end of the colours wears its category colour.
TEST(StormCellSymbols, RingsWearTheColourGivenForTheirCell) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  const std::vector<StormCell> cells = {layers_cell("K3", 0, 0, 0.0f, 20.0f), layers_cell("Q1", 0.5, 0, 0.0f, 20.0f)};
  // One colour for two cells: colours go with cells by index, so K3 takes the first and Q1 lies
  // past the end. Reading the list without checking its length would run off it here.
  const std::vector<ShapeColour> given{{255, 120, 50, 255}};
  const std::unordered_set<std::string> labelled{"K3", "Q1"};
  CellOverlayInput in{&pane, rect, true, cells, true, true, false, false, {}, &labelled, layers_measure};
  in.ring_colours = given;
  const ShapeList shapes = cell_symbol_shapes(in);
  const auto circles = shapes_of<CircleShape>(shapes);
  ASSERT_EQ(circles.size(), 4u);
  // The shapes come cell by cell, ring then dot: circles 0 and 1 are K3's in the given colour, 2
  // and 3 are Q1's in the category colour.
  for (const auto& [i, colour] : {std::pair{0, given[0]}, {1, given[0]}, {2, cell_category_colour(0)},
                                  {3, cell_category_colour(0)}})
    EXPECT_EQ(circles[static_cast<std::size_t>(i)].colour, colour) << "circle " << i;
  const auto texts = shapes_of<TextShape>(shapes);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "K3");
  EXPECT_EQ(texts[0].colour, given[0]);
  EXPECT_EQ(texts[1].colour, cell_category_colour(0));
}

// The forecast track wears a dark edge under its light line and dots, so it
// reads on a light basemap; a "T+" label that would overlap another goes to
// the other side of its track, and is left out when neither side is free.
TEST(StormCellSymbols, ForecastTrackEdgedAndItsLabelsKeptApart) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  const double deg_per_pt = 360.0 / world_points(8);
  StormCell c = layers_cell("K3", 0, 0, 90.0f, 20.0f);
  // The points are set in screen points east of the cell: 40 and 42, then 120, 122 and 124. The
  // first pair needs both sides of the track for its labels, and so does the start of the second
  // group, which leaves its third label no side at all.
  c.forecast = {{40 * deg_per_pt, 0, 15}, {42 * deg_per_pt, 0, 30}, {120 * deg_per_pt, 0, 45},
                {122 * deg_per_pt, 0, 60}, {124 * deg_per_pt, 0, 75}};
  const std::vector<StormCell> cells = {c};
  CellOverlayInput in{&pane, rect, true, cells, true, true, true, false, {}, nullptr, layers_measure};
  const ShapeList shapes = cell_symbol_shapes(in);
  const ShapeColour light{235, 235, 235, 255};
  std::size_t lines = 0, edged = 0, dots = 0, edged_dots = 0;
  const auto polylines = shapes_of<PolylineShape>(shapes);
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    // Light strokes are the ones looked for, and the shape just before each must be its dark edge.
    // Order matters because later shapes cover earlier ones: an edge drawn afterwards would hide
    // the light line.
    if (!(polylines[i].colour == light)) continue;
    ++lines;
    // The first polyline has nothing before it to compare with. It has been counted as a line by
    // now, so a light line without an edge in first place still makes the two totals differ.
    if (i == 0) continue;
    // Drawn just before it: the same segment, wider and dark.
    const auto& e = polylines[i - 1];
    edged += e.points == polylines[i].points && e.thickness > polylines[i].thickness + 1 && e.colour.r < 60 &&
             e.colour.g < 60 && e.colour.b < 60 && e.colour.a >= 200;
  }
  const auto circles = shapes_of<CircleShape>(shapes);
  for (std::size_t i = 0; i < circles.size(); ++i) {
    if (!(circles[i].colour == light)) continue;
    ++dots;
    if (i == 0) continue;
    const auto& e = circles[i - 1];
    edged_dots += e.x == circles[i].x && e.radius > circles[i].radius && e.colour.r < 60;
  }
  // Five forecast points give five segments, the first from the cell itself to the 15-minute
  // point, and five dots. All of them have to be edged, not just some.
  EXPECT_EQ(lines, 5u);
  EXPECT_EQ(edged, 5u);
  EXPECT_EQ(dots, 5u);
  EXPECT_EQ(edged_dots, 5u);
  std::vector<std::string> labels;
  for (const auto& t : shapes_of<TextShape>(shapes))
    if (t.colour == (ShapeColour{255, 90, 90, 255})) labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"T+15m", "T+30m", "T+45m", "T+60m"}))
      << "T+30m, 2 points from T+15m, under the track; T+75m finds both sides taken";
}

// Neighbouring cells' forecast labels: none overlaps another, none has a
// track (its own or a neighbour's) through it, and each stands on a dark box
// drawn over the tracks, so it reads on a light basemap.
TEST(StormCellSymbols, NeighbouringForecastLabelsKeepOffEachOtherAndTheTracks) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  const double d = 360.0 / world_points(8);  // degrees a point, near the equator
  // Two cells moving east-north-east, 14 points apart, their tracks side by
  // side; a third crossing both from the south.
  const auto moving = [&](std::string id, float x, float y, float ex, float ey) {
    // Offsets are in screen points from the middle of the pane, where y grows downwards, while
    // latitude grows upwards; hence the minus signs. A step of 40, -8 moves right and up on the
    // screen, so it heads east-north-east.
    StormCell c = layers_cell(std::move(id), x * d, -y * d, 70.0f, 20.0f);
    for (int k = 1; k <= 4; ++k)
      c.forecast.push_back({(x + ex * k) * d, -(y + ey * k) * d, 15 * k});
    return c;
  };
  const std::vector<StormCell> cells = {moving("E5", -200, 0, 40, -8), moving("Y9", -180, 14, 40, -8),
                                        moving("D6", -60, 120, 10, -40)};
  CellOverlayInput in{&pane, rect, true, cells, true, true, true, false, {}, nullptr, layers_measure};
  const ShapeList shapes = cell_symbol_shapes(in);
  std::vector<PolylineShape> tracks;
  for (const auto& p : shapes_of<PolylineShape>(shapes))
    if (p.colour == (ShapeColour{235, 235, 235, 255})) tracks.push_back(p);
  std::vector<PaneRect> boxes;
  std::size_t labels = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const auto* t = std::get_if<TextShape>(&shapes[i]);
    // Only the forecast labels are examined. The loop runs over the mixed shape list, not a
    // filtered one, because the checks below need each label's place in the drawing order.
    if (!t || !t->text.starts_with("T+")) continue;
    ++labels;
    SCOPED_TRACE(t->text);
    const ScreenPoint size = layers_measure(t->text, t->size);
    // The text's position is its centre, so half the measured size goes to either side. Place
    // names elsewhere are anchored at a corner and need another sum.
    const PaneRect words{t->x - size.x / 2, t->y - size.y / 2, t->x + size.x / 2, t->y + size.y / 2};
    for (const PaneRect& other : boxes)
      EXPECT_FALSE(words.min_x < other.max_x && other.min_x < words.max_x && words.min_y < other.max_y &&
                   other.min_y < words.max_y)
          << "over another label";
    boxes.push_back(words);
    // Each segment is walked in 100 steps. With segments about 41 points long the probes lie less
    // than half a point apart, far finer than a label is tall, so a track can't slip through
    // between two of them.
    for (const PolylineShape& track : tracks)
      for (int k = 0; k <= 100; ++k) {
        const float f = k / 100.0f;
        const float x = track.points[0] + (track.points[2] - track.points[0]) * f;
        const float y = track.points[1] + (track.points[3] - track.points[1]) * f;
        ASSERT_FALSE(words.contains(x, y)) << "a track through the label at " << x << "," << y;
      }
    ASSERT_GT(i, 0u);
    // The backing box must be the shape directly before its text. If the boxes were all drawn in a
    // separate pass this lookup would fail, and a box drawn after the text would cover the words.
    const auto* box = std::get_if<RectShape>(&shapes[i - 1]);
    ASSERT_TRUE(box) << "no box under the label";
    EXPECT_TRUE(box->min_x <= words.min_x && box->max_x >= words.max_x && box->min_y <= words.min_y &&
                box->max_y >= words.max_y);
    // The channels are 8-bit but add up as int, so a bright box gives a large sum instead of
    // wrapping round to a small one that would pass.
    EXPECT_LT(box->colour.r + box->colour.g + box->colour.b, 60);
    EXPECT_GE(box->colour.a, 200);
    // Over every track: the last track segment comes before it.
    const auto last_track = std::find_if(shapes.rbegin(), shapes.rend(), [](const Shape& s) {
      return std::holds_alternative<PolylineShape>(s);
    });
    EXPECT_LT(static_cast<std::size_t>(shapes.rend() - last_track - 1), i) << "a track drawn over the label";
  }
  // The rules allow a label to be left out, and leaving all of them out would pass every check
  // above. The lower bound makes sure that labels are really placed.
  EXPECT_GE(labels, 8u) << "most of the twelve find a place";
}

TEST(SurfaceFronts, SymbolsEvery34PointsAcrossJointsAndOnlyWhereSeen) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  const double deg_per_pt = 360.0 / world_points(8);
  // A cold front from the centre east: 40 points, then 20 more.
  dezova::SurfaceAnalysis a;
  // The joint at 40 points lies between the symbols at 17 and 51. Spacing that began again at each
  // joint would put the second at 40 + 17 = 57, so this front tells a running distance from one
  // kept per segment.
  a.fronts.push_back({{{0, 0}, {40 * deg_per_pt, 0}, {60 * deg_per_pt, 0}}, dezova::FrontKind::Cold});
  const auto meshes = shapes_of<ShapeMesh>(surface_front_shapes(pane, rect, a));
  ASSERT_EQ(meshes.size(), 1u);
  ASSERT_EQ(meshes[0].vertices.size(), 6u) << "two triangles, at 17 and 51 points";
  const float cx = 500;
  // In each triangle the first two vertices are the ends of the base on the front and the third is
  // the tip, so the middle of the base gives the symbol's distance along the line.
  EXPECT_NEAR((meshes[0].vertices[0].x + meshes[0].vertices[1].x) / 2, cx + 17, 1e-2);
  EXPECT_NEAR((meshes[0].vertices[3].x + meshes[0].vertices[4].x) / 2, cx + 51, 1e-2);
  EXPECT_LT(meshes[0].vertices[2].y, 400) << "an eastward cold front points north";

  // At zoom 18 a front of a thousand km mostly off screen: symbols only where seen.
  const Pane deep = layers_pane(18);
  dezova::SurfaceAnalysis long_front;
  // At zoom 18 ten degrees are about 1.86 million points, or some 55,000 symbols at one every 34.
  // The limit of 500 vertices holds only if the code skips to the visible stretch instead of
  // making them all.
  long_front.fronts.push_back({{{-5, 0}, {5, 0}}, dezova::FrontKind::Stationary});
  // This joint falls about 19 points left of the centre, inside the view, so both segments are cut
  // by the pane's edges and the distance must carry over from one off-screen stretch to the other.
  long_front.fronts.push_back({{{-5, 0}, {-0.0001, 0}, {5, 0}}, dezova::FrontKind::Warm});
  const auto deep_meshes = shapes_of<ShapeMesh>(surface_front_shapes(deep, rect, long_front));
  ASSERT_EQ(deep_meshes.size(), 2u);
  for (const auto& m : deep_meshes) EXPECT_LT(m.vertices.size(), 500u) << "symbols only where the pane shows them";
  // A stationary front half outside the view: the symbols it shows are those
  // of the whole front there, sides alternating as along the whole line.
  dezova::SurfaceAnalysis st;
  st.fronts.push_back({{{0, 0}, {100 * deg_per_pt, 0}, {200 * deg_per_pt, 0}}, dezova::FrontKind::Stationary});
  const auto whole = shapes_of<ShapeMesh>(surface_front_shapes(pane, rect, st)).at(0).vertices;
  Pane moved = pane;
  // Moving the centre 600 points east slides the front 600 points left. Its symbols stood at 517,
  // 551, 585, 619, 653 and 687, so the first ones leave the pane and the later ones stay in it.
  moved.center_x += 600 / world_points(8);
  const auto part = shapes_of<ShapeMesh>(surface_front_shapes(moved, rect, st)).at(0).vertices;
  ASSERT_LT(part.size(), whole.size());
  // What remains must be the tail of the whole list. Matching it vertex by vertex shows that the
  // skipped symbols still count towards spacing and side; otherwise panning would make the symbols
  // jump or flip.
  const std::size_t skip = whole.size() - part.size();
  for (std::size_t i = 0; i < part.size(); ++i) {
    EXPECT_NEAR(part[i].x, whole[skip + i].x - 600, 1e-2);
    EXPECT_NEAR(part[i].y, whole[skip + i].y, 1e-2);
  }

  dezova::SurfaceAnalysis lows;
  // The pane's left edge is 500 points from its centre, so this low is at x = -15. Its letter and
  // number are wide enough to reach in, so culling by the bare centre would make them pop in and
  // out at the edge.
  lows.centres.push_back({{-(500 + 15) * deg_per_pt, 0}, 984, 0});
  std::vector<std::string> texts;
  for (const auto& t : shapes_of<TextShape>(surface_front_shapes(pane, rect, lows))) texts.push_back(t.text);
  EXPECT_EQ(texts.back(), "984") << "a low 15 points outside the pane still shows";
  EXPECT_EQ(texts.front(), "L");
}

TEST(ModelContours, LabelsOnTheLongestSegmentAndTheCaptionInTheActivePane) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  const double d = 360.0 / world_points(8);
  const auto line = [&](std::vector<std::pair<double, double>> pts, float level) {
    dezova::ContourLine l;
    l.points = std::move(pts);
    // The box starts inside out, so the first point sets all four sides. The view test for a
    // contour relies on this box, so it has to enclose the points actually held.
    l.min = {1e9, 1e9};
    l.max = {-1e9, -1e9};
    for (const auto& [x, y] : l.points) {
      l.min = {std::min(l.min.first, x), std::min(l.min.second, y)};
      l.max = {std::max(l.max.first, x), std::max(l.max.second, y)};
    }
    l.level = level;
    return l;
  };
  // The three lines cover a length just at the label limit, one half a point beyond it, and one
  // far outside the view. A line must be longer than 60 points on screen to be labelled.
  const std::vector<dezova::ContourLine> lines = {line({{0, 0}, {60 * d, 0}}, 1000),
                                                  line({{0, 0}, {60.5 * d, 0}}, 1004),
                                                  line({{50, 10}, {51, 10}}, 1008)};
  ContourOverlayInput in{&pane, rect, false, dezova::ContourKind::Mslp, lines, "", layers_measure};
  const ShapeList shapes = contour_shapes(in);
  EXPECT_EQ(shapes_of<PolylineShape>(shapes).size(), 2u) << "a line outside the view is not drawn";
  std::vector<std::string> texts;
  for (const auto& t : shapes_of<TextShape>(shapes)) texts.push_back(t.text);
  // The one label comes out as five text shapes with the same words, so the count is five and not
  // one. A single "1000" among them would mean the limit lets 60 itself through.
  EXPECT_EQ(texts, std::vector<std::string>(5, "1004")) << "60 points get no label, 60.5 do";
  in.active = true;
  in.valid_text = "3:00 PM CDT";
  texts.clear();
  for (const auto& t : shapes_of<TextShape>(contour_shapes(in))) texts.push_back(t.text);
  EXPECT_EQ(texts.back(), "HRRR MSLP contours — valid 3:00 PM CDT");
  {
    // The status pill over the pane's corner, and the moment row below it:
    // the caption stands below both, whatever order they come in.
    in.keep_clear = {{0, 60, 400, 90}, {0, 0, 300, 56}};
    const auto captions = shapes_of<TextShape>(contour_shapes(in));
    EXPECT_GE(captions.back().y, 90.0f);
    in.keep_clear = {{600, 0, 900, 200}};
    // 42 is the caption's own height when nothing is in its way. A box counts only where it
    // overlaps the caption sideways too, and this one starts at 600.
    EXPECT_EQ(shapes_of<TextShape>(contour_shapes(in)).back().y, 42.0f) << "a box off to the side moves nothing";
    in.keep_clear = {};
  }
  in.lines = {};
  // The pane is still active and the valid time still set, so it is the missing lines alone that
  // keep the caption away.
  EXPECT_TRUE(contour_shapes(in).empty()) << "no lines yet: neither lines nor caption";
}

TEST(WindParticles, CountOpacityAndMeshPieces) {
  struct Case {
    float w, h;
    std::size_t particles;
  };
  dezova::ModelGrid u, v;
  // Both wind components are 10 at all four corners of a nearly global grid, so any position
  // interpolates to the same wind and the particle count can't depend on where the particles fall.
  for (auto* g : {&u, &v}) {
    g->nx = g->ny = 2;
    g->west = -180, g->east = 180, g->north = 85, g->south = -85;
    g->values.assign(4, 10.0f);
  }
  // One particle goes to 1,200 square points, held between 400 and 3,000. 600 by 400 would give
  // 200 and is raised, 1920 by 1080 gives 1,728 exactly, and 4000 by 1000 would give 3,333 and is
  // capped.
  for (const Case& c : {Case{600, 400, 400}, Case{1920, 1080, 1728}, Case{4000, 1000, 3000}}) {
    SCOPED_TRACE(c.particles);
    std::map<std::int32_t, WindParticleSet> sets;
    const Pane pane = layers_pane(5);
    WindParticleInput in{&pane, {0, 0, c.w, c.h}, 0, true, false, &u, &v, 0.05f, false, true};
    // Several frames share one map of sets, so the count must hold steady as particles age and are
    // replaced, not just come out right on the first frame.
    for (int i = 0; i < 3; ++i) wind_particle_shapes(in, sets);
    EXPECT_EQ(sets.at(0).particles.size(), c.particles);
  }
  EXPECT_FLOAT_EQ(wind_layer_opacity(12.5, false, true), 0.5f);
  EXPECT_FLOAT_EQ(wind_layer_opacity(13, false, true), 0.0f);
  // The two reductions multiply, giving 0.28. At zoom 5 the zoom fade plays no part, as it is half
  // way at 12.5 and complete at 13.
  EXPECT_FLOAT_EQ(wind_layer_opacity(5, true, false), 0.7f * 0.4f);

  // 3000 full trails give 132,000 vertices: in pieces the painter can index.
  WindParticleSet set;
  set.particles.resize(3000);
  for (std::size_t i = 0; i < set.particles.size(); ++i) {
    WindParticle& p = set.particles[i];
    p.trail_len = 12;
    p.speed = 10;
    // The steps are tiny so that every trail stays in view: at zoom 10 a trail is about 3 points
    // long and all 3,000 span under 80 points. Nothing is culled, which makes the exact vertex
    // total below possible.
    for (std::size_t k = 0; k < 12; ++k) p.trail[k] = {0.5 + 1e-6 * static_cast<double>(k), 0.5 + 1e-7 * static_cast<double>(i)};
  }
  const auto pieces = shapes_of<ShapeMesh>(wind_trail_meshes(set, layers_pane(10), {0, 0, 1000, 800}, 1.0f));
  std::size_t total = 0;
  for (const auto& m : pieces) {
    // A piece with more vertices than this couldn't be addressed by 16-bit indices. 132,000
    // vertices therefore need at least three pieces.
    EXPECT_LE(m.vertices.size(), 65536u);
    total += m.vertices.size();
  }
  // 12 positions make 11 segments of four vertices, 44 a trail. The sum over the pieces shows that
  // splitting neither drops nor repeats a segment at a boundary.
  EXPECT_EQ(total, 3000u * 11 * 4);
  const auto& head = pieces.front().vertices;
  EXPECT_EQ(head[0].colour.a, 255) << "the head at full opacity";
  EXPECT_NEAR(std::hypot(head[1].x - head[0].x, head[1].y - head[0].y), 2.0f, 1e-3);
  const auto& tail = head[10 * 4];
  // The eleventh and last segment starts at vertex 40. Its alpha is 255 * (1 - 0.85 * 10 / 11),
  // about 57.95, truncated to 57, so a trail fades towards its end but doesn't disappear.
  EXPECT_EQ(tail.colour.a, static_cast<std::uint8_t>(255 * (1 - 0.85f * 10 / 11)));
}

TEST(MapLabels, PlacesAttributionAndModelDifference) {
  const Pane pane = layers_pane(8);
  const PaneRect rect{0, 0, 1000, 800};
  auto tile = std::make_shared<DecodedVectorTile>();
  // Joliet and Lockport have the same anchor, so their boxes must collide and only one can be
  // drawn. Joliet, with rank 10 against 20, takes the spot.
  tile->labels = {{"Joliet", 0.5f, 0.5f, 10, 0, true},
                  {"Joliet", 0.51f, 0.5f, 10, 0, true},
                  {"Lockport", 0.5f, 0.5f, 20, 0, true},
                  {"Hidden", 0.5f, 0.52f, 5, 12, true}};
  const std::vector<HeldVectorTile> tiles{tile};
  LabelRegister reg;
  PlaceLabelCache cache;
  const ShapeList shapes = place_label_shapes(pane, rect, BasemapKind::liberty, tiles, layers_measure, reg, cache);
  std::vector<std::string> drawn;
  // Other text, such as the attribution line, is in the same list. Filtering by the style's label
  // colour leaves the names themselves.
  for (const auto& t : shapes_of<TextShape>(shapes))
    if (t.colour == ShapeColour{48, 48, 44, 255}) drawn.push_back(t.text);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Joliet"})) << "one name once; the box of Lockport overlaps";
  EXPECT_EQ(shapes_of<TextShape>(shapes).back().text, "© OpenMapTiles © OpenStreetMap");
  EXPECT_TRUE(attribution_shapes(rect, BasemapKind::liberty, "").empty());
  EXPECT_EQ(basemap_attribution(BasemapKind::custom, ""), "Custom tile source");
  EXPECT_EQ(basemap_attribution(BasemapKind::custom, "Mine"), "Mine");
  EXPECT_EQ(basemap_attribution(BasemapKind::goes_west_fire, ""), "NASA GIBS · NOAA GOES");

  dezova::ModelGrid diff;
  diff.nx = 2, diff.ny = 1;
  diff.west = -100, diff.east = -80, diff.north = 45, diff.south = 35;
  diff.values = {-230.0f, 0.0f};
  // The grid holds pascals and the readout shows hectopascals, so -230 reads as -2.3. A difference
  // of zero still carries a plus sign, so the sign is there for every value.
  EXPECT_EQ(model_diff_readout(diff, 0, -95, 40), "MSLP: -2.3 hPa (GFS − ECMWF)");
  EXPECT_EQ(model_diff_readout(diff, 0, -85, 40), "MSLP: +0.0 hPa (GFS − ECMWF)");
  EXPECT_FALSE(model_diff_readout(diff, 0, -120, 40)) << "outside the grid";

  MapItem anchored;
  // With this set, lon and lat are no longer degrees but offsets in points from the pane's centre,
  // the second upwards. 10 and 20 therefore land at 510, 380, not at a place on the globe.
  anchored.offset_anchor = true;
  anchored.lon = 10;
  anchored.lat = 20;
  anchored.kind = MapItemPoint{};
  anchored.hover = "here";
  MapItem icon;
  icon.lon = 0;
  icon.lat = 0;
  icon.kind = MapItemIcon{7, {0, 0}, {1, 1}, {20, 10}, {0, 0}, 90};
  const auto view = map_item_shapes(pane, rect, std::vector<MapItem>{anchored, icon});
  const auto dots = shapes_of<CircleShape>(view.shapes);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_NEAR(dots[0].x, 510, 1e-3);
  EXPECT_NEAR(dots[0].y, 380, 1e-3);
  ASSERT_EQ(view.hovers.size(), 1u);
  const auto quad = shapes_of<ShapeMesh>(view.shapes).at(0);
  // The icon is 20 by 10 with its hotspot at the top left, so vertex 1, the top right corner, lies
  // 20 points to the right. A clockwise quarter turn swings it to 20 points below, at 500, 420.
  EXPECT_NEAR(quad.vertices[1].x, 500, 1e-3) << "turned a quarter clockwise about the hotspot";
  EXPECT_NEAR(quad.vertices[1].y, 420, 1e-3);
  EXPECT_EQ(quad.texture, 7u);
}

// The drawn place names (the label colour of the style), with their boxes.
std::vector<std::pair<std::string, LabelBox>> drawn_names(const ShapeList& shapes, BasemapKind kind) {
  std::vector<std::pair<std::string, LabelBox>> out;
  const PlaceLabelStyle style = place_label_style(kind);
  for (const auto& t : shapes_of<TextShape>(shapes)) {
    if (t.colour != style.text) continue;
    // A name's position is its top left corner, so the box runs right and down from it. The size
    // comes from the same measure the layout was given; another one would yield boxes the layout
    // never tested.
    const ScreenPoint e = layers_measure(t.text, t.size);
    out.push_back({t.text, LabelBox{t.x, t.y, t.x + e.x, t.y + e.y}});
  }
  return out;
}

// Boxes that merely touch count as overlapping here, which is stricter than comparing with
// less-than: a name must keep a real gap to whatever it gives way to.
bool layers_overlap(const LabelBox& a, const LabelBox& b) {
  return a.max_x >= b.min_x && a.max_y >= b.min_y && a.min_x <= b.max_x && a.min_y <= b.max_y;
}

// A name on a radar site's ring or its identifier, or on the attribution
// lines at the bottom left, gives way; one clear of them all is drawn.
TEST(MapLabels, PlaceNamesGiveWayToRadarSiteMarksAndTheAttribution) {
  const dezova::RadarSite* klot = dezova::find_radar_site("KLOT");
  ASSERT_TRUE(klot);
  Pane pane = new_pane(std::string("KLOT"), mercator_x(klot->lon), mercator_y(klot->lat), 8);
  const PaneRect rect{0, 0, 1000, 800};
  // The reverse of the projection for a pane centred at 500, 400: a wanted screen spot becomes the
  // world fraction a tile label stores. Rounding to float moves it by a few thousandths of a point
  // at most at this zoom.
  const auto at = [&](float sx, float sy) {
    return std::pair{static_cast<float>(pane.center_x + (sx - 500) / world_points(8)),
                     static_cast<float>(pane.center_y + (sy - 400) / world_points(8))};
  };
  const auto marks = radar_site_marks(pane, rect, layers_measure);
  const auto site = std::ranges::find_if(marks, [](const RadarSiteMark& m) { return m.site->id == "KLOT"; });
  ASSERT_NE(site, marks.end());
  ASSERT_TRUE(site->label) << "its identifier is drawn from zoom 5";
  const struct {
    const char* name;
    float sx, sy;  // the name's anchor on screen
    bool drawn;
  } cases[] = {
      {"On the ring", site->at.x - 20, site->at.y - 4, false},
      {"On the identifier", site->at.x + 14, site->at.y - 2, false},
      {"On the basemap line", 40, 790, false},
      {"On the data line", 40, 776, false},
      {"Clear", 700, 150, true},
  };
  auto tile = std::make_shared<DecodedVectorTile>();
  for (const auto& c : cases) {
    const auto [x, y] = at(c.sx, c.sy);
    tile->labels.push_back({c.name, x, y, 10, 0, true});
  }
  const std::vector<HeldVectorTile> tiles{tile};
  std::vector<LabelBox> keep_clear;
  // Every site in view is kept clear, not only the one under test. A site's identifier may be
  // absent, so its box is added only when there is one.
  for (const RadarSiteMark& m : marks) {
    keep_clear.push_back(m.mark);
    if (m.label) keep_clear.push_back(*m.label);
  }
  // A raster basemap with its own line, under the vector data's line of the names.
  const BasemapKind kind = BasemapKind::osm;
  const auto line = attribution_box(rect, kind, "", layers_measure);
  ASSERT_TRUE(line);
  // Only the basemap's own line goes into the list. The vector data's line is laid out with the
  // names themselves, so they must avoid it without being told; the check against the data box
  // below covers that.
  keep_clear.push_back(*line);
  EXPECT_FALSE(attribution_box(rect, BasemapKind::dark, "", layers_measure)) << "the vector styles' line is the names'";
  LabelRegister reg;
  PlaceLabelCache cache;
  const ShapeList shapes = place_label_shapes(pane, rect, kind, tiles, layers_measure, reg, cache, keep_clear);
  const auto names = drawn_names(shapes, kind);
  for (const auto& c : cases) {
    const bool drawn = std::ranges::any_of(names, [&](const auto& n) { return n.first == c.name; });
    EXPECT_EQ(drawn, c.drawn) << c.name;
  }
  const TextShape data_line = shapes_of<TextShape>(shapes).back();
  ASSERT_EQ(data_line.text, "© OpenMapTiles © OpenStreetMap");
  const ScreenPoint e = layers_measure(data_line.text, data_line.size);
  // The attribution text is anchored at its bottom left, unlike the names, so its box extends
  // upwards from y.
  const LabelBox data_box{data_line.x, data_line.y - e.y, data_line.x + e.x, data_line.y};
  for (const auto& [name, box] : names) {
    for (const LabelBox& k : keep_clear) EXPECT_FALSE(layers_overlap(box, k)) << name;
    EXPECT_FALSE(layers_overlap(box, data_box)) << name;
  }
}

// Dense names over a view of tiles: the first frame at a zoom lays out each
// tile once; a pan lays out none (nothing measured but the scale's probe) and
// draws what a layout made afresh at the panned view draws; another zoom,
// and a tile coming into view, lay out anew; a tile that left goes.
TEST(MapLabels, APanReusesTheTilesLayoutAtItsZoom) {
  std::size_t measured = 0;
  // Counting the calls to the measure shows how much layout work a frame does: text is measured
  // when a tile is laid out, so a reused layout leaves the counter almost still.
  const MeasureText counting = [&](std::string_view text, float size) {
    ++measured;
    return layers_measure(text, size);
  };
  // Four tiles of 400 names each on a 20 x 20 grid, ranked, half of them
  // shown only from zoom 9.
  std::vector<HeldVectorTile> tiles;
  for (int t = 0; t < 4; ++t) {
    auto tile = std::make_shared<DecodedVectorTile>();
    for (int i = 0; i < 400; ++i) {
      // At zoom 9 a tile is 256 points wide, so the names stand only 12.8 points apart and many
      // must collide. The view is centred on the corner where the four tiles meet, so all of them
      // are in it.
      const float x = 0.5f + (static_cast<float>(t % 2) + static_cast<float>(i % 20) / 20) / 512;
      const float y = 0.5f + (static_cast<float>(t / 2) + static_cast<float>(i / 20) / 20) / 512;
      // As 37 and 100 share no factor, the ranks 0 to 99 come up four times in each tile and in
      // scattered order. Priority then has real work to do and is not just the order of the list.
      tile->labels.push_back({fmt::format("T{}n{}", t, i), x, y, (i * 37) % 100, i % 2 ? 9.0f : 4.0f, i % 50 == 0});
    }
    tiles.push_back(std::move(tile));
  }
  const PaneRect rect{0, 0, 1000, 800};
  Pane pane = new_pane(std::nullopt, 0.5 + 1.0 / 512, 0.5 + 1.0 / 512, 9);
  LabelRegister reg;
  PlaceLabelCache cache;
  const auto frame = [&](const Pane& p, std::span<const HeldVectorTile> view) {
    // The register starts a new frame before each layout. Otherwise the boxes of the previous
    // frame would still be in it and the names would collide with themselves.
    begin_label_frame(reg);
    return place_label_shapes(p, rect, BasemapKind::dark, view, counting, reg, cache);
  };
  (void)frame(pane, tiles);
  EXPECT_EQ(cache.layouts_built, 4u);
  EXPECT_GT(measured, 800u) << "every name shown at zoom 9 measured once";
  for (int step = 1; step <= 3; ++step) {
    // Each step moves the view 40 points, 120 in all, so the four tiles stay in view and the zoom
    // stays the same: just the case where the stored layouts must serve.
    pane.center_x += 40.0 / world_points(9);
    measured = 0;
    const auto panned = drawn_names(frame(pane, tiles), BasemapKind::dark);
    EXPECT_EQ(cache.layouts_built, 4u) << "a pan lays no tile out again";
    EXPECT_LE(measured, 3u) << "only the scale's probe and the attribution line";
    LabelRegister fresh_reg;
    // Taking over what the running register has kept puts both layouts on the same footing, so a
    // difference in the names points to the cache and not to the frames that went before.
    fresh_reg.kept = reg.kept;
    PlaceLabelCache fresh;
    const auto afresh =
        drawn_names(place_label_shapes(pane, rect, BasemapKind::dark, tiles, layers_measure, fresh_reg, fresh),
                    BasemapKind::dark);
    ASSERT_EQ(panned.size(), afresh.size()) << step;
    for (std::size_t i = 0; i < panned.size(); ++i) EXPECT_EQ(panned[i].first, afresh[i].first) << step;
    EXPECT_GT(panned.size(), 20u);
  }
  // Positions in points and the names shown both depend on the zoom, so a layout is good for its
  // own zoom alone. The count goes from 4 to 8.
  pane.zoom = 8;
  (void)frame(pane, tiles);
  EXPECT_EQ(cache.layouts_built, 8u) << "another zoom lays every tile out anew";
  // The copy shares the same two tile objects, so their layouts are found and none is built. The
  // count stays at 8 here, which is why bringing the other two back makes it 10.
  const std::vector<HeldVectorTile> fewer(tiles.begin(), tiles.begin() + 2);
  (void)frame(pane, fewer);
  EXPECT_EQ(cache.tiles.size(), 2u) << "the tiles out of view are let go";
  (void)frame(pane, tiles);
  EXPECT_EQ(cache.layouts_built, 10u) << "the two back in view are laid out again";
}

}  // namespace
}  // namespace gustline
