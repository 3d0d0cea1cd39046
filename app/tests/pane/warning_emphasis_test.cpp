// The warning emphasis overlay: which warnings pulse, the storm's path and
// its arrivals at saved places, ProbSevere labels and the forecast banner.
// The pane is 800 x 600, centred on (-97.5, 35.5) at zoom 8: 182.04 points
// per degree of longitude.

#include "app/pane/overlays/warning_emphasis.hpp"

#include <gtest/gtest.h>

#include <date/tz.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane.hpp"
#include "app/tests/pane/shapes_of.hpp"
#include "dezova/features/radar_sites.hpp"

namespace {

using namespace gustline;

// Both tests of screen positions and tests of geography lean on this centre: it projects to (400,
// 300) at every zoom used here.
constexpr PaneRect kEmphasisRect{0, 0, 800, 600};
constexpr double kEmphasisLon = -97.5, kEmphasisLat = 35.5;

// The zoom is a parameter because the path labels depend on it. One degree of longitude is 65536 /
// 360 = 182.04 points at zoom 8 and half that, 91.02, at zoom 7.
Pane emphasis_pane(double zoom = 8) {
  const auto [x, y] = mercator_fraction(kEmphasisLon, kEmphasisLat);
  return new_pane("KTLX", x, y, zoom);
}

// A ring of four corners around the pane's centre, half degrees to each side, without repeating
// the first corner at the end. At zoom 8 a half of 0.2 reaches about 36 points sideways, well
// inside the pane, while 10 reaches about 1820 and puts the corners far outside it.
dezova::Ring emphasis_square(double half) {
  return {{kEmphasisLon - half, kEmphasisLat - half},
          {kEmphasisLon + half, kEmphasisLat - half},
          {kEmphasisLon + half, kEmphasisLat + half},
          {kEmphasisLon - half, kEmphasisLat + half}};
}

// The alert is optional in a feature, so it is created here; the tests then write threat, headline
// and motion through it. As built, the warning carries no threat level and does not pulse until a
// test gives it one.
dezova::GeoFeature emphasis_warning(dezova::Polygon rings) {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::Warning;
  f.rings = std::move(rings);
  f.alert.emplace();
  f.alert->event = "Tornado Warning";
  return f;
}

// A fixed measure keeps the expected boxes independent of any font: 7 points a byte, as tall as
// the font size. It counts bytes, not letters, so "—" and "⚠" take 21 points each in UTF-8.
ScreenPoint emphasis_measure(std::string_view text, float size) {
  return {7.0f * text.size(), size};
}

// The input refers to the caller's pane and warnings instead of copying them. Both must outlive
// it, and a later change to either, such as a new storm speed, shows in the next view without
// building the input again.
WarningEmphasisInput emphasis_input(const Pane& pane, std::span<const dezova::GeoFeature> warnings) {
  WarningEmphasisInput in;
  in.pane = &pane;
  in.rect = kEmphasisRect;
  in.active = true;
  in.alerts_on = true;
  in.warnings = warnings;
  in.measure = emphasis_measure;
  return in;
}

// A pulse needs three things at once: the kind Warning, a high enough impact and a place on the
// pane. The table varies one of them at a time, then the same test checks how the outline's width
// moves with time.
TEST(WarningEmphasis, ImpactLevelsAndWhereTheWarningLies) {
  const Pane pane = emphasis_pane();
  struct Case {
    const char* what;
    dezova::Polygon rings;
    std::optional<std::string> damage, detection, headline;
    dezova::FeatureKind kind;
    bool pulse;
  };
  // CONSIDERABLE stays below the threshold, and a watch does not pulse even at CATASTROPHIC. The
  // 10 degree square has no corner on the pane, so it counts because it contains the pane's
  // centre. With a 1 degree hole around that centre it does not, and the last case lies some 17
  // degrees to the east.
  const Case cases[] = {
      {"considerable", {emphasis_square(0.2)}, "CONSIDERABLE", {}, {}, dezova::FeatureKind::Warning, false},
      {"destructive", {emphasis_square(0.2)}, "DESTRUCTIVE", {}, {}, dezova::FeatureKind::Warning, true},
      {"observed", {emphasis_square(0.2)}, {}, "OBSERVED", {}, dezova::FeatureKind::Warning, true},
      {"emergency",
       {emphasis_square(0.2)},
       {},
       {},
       "TORNADO EMERGENCY for Moore",
       dezova::FeatureKind::Warning,
       true},
      {"a watch", {emphasis_square(0.2)}, "CATASTROPHIC", {}, {}, dezova::FeatureKind::Watch, false},
      {"encloses the pane", {emphasis_square(10)}, "DESTRUCTIVE", {}, {}, dezova::FeatureKind::Warning, true},
      {"centre in a hole",
       {emphasis_square(10), emphasis_square(1)},
       "DESTRUCTIVE",
       {},
       {},
       dezova::FeatureKind::Warning,
       false},
      {"elsewhere",
       {{{-80, 40}, {-79, 40}, {-79, 41}}},
       "DESTRUCTIVE",
       {},
       {},
       dezova::FeatureKind::Warning,
       false},
  };
  for (const Case& c : cases) {
    std::vector<dezova::GeoFeature> warnings = {emphasis_warning(c.rings)};
    warnings[0].kind = c.kind;
    warnings[0].alert->damage_threat = c.damage;
    warnings[0].alert->tornado_detection = c.detection;
    // The headline is a plain string, unlike the optional threat and detection, so it is set only
    // when the case has one.
    if (c.headline) warnings[0].alert->headline = *c.headline;
    const auto view = warning_emphasis_view(emphasis_input(pane, warnings));
    EXPECT_EQ(view.pulse, c.pulse) << c.what;
    const auto lines = test_support::shapes_of<PolylineShape>(view.shapes);
    // One outline is expected for each ring of a pulsing warning and none otherwise.
    EXPECT_EQ(lines.size(), c.pulse ? c.rings.size() : 0u) << c.what;
    if (c.pulse) {
      EXPECT_EQ(lines[0].colour, (ShapeColour{255, 40, 40, 255}));
      EXPECT_FALSE(lines[0].closed);
      // Four corners as x, y pairs make 8 numbers: the ring is drawn as given, with no closing
      // point added.
      EXPECT_EQ(lines[0].points.size(), 8u);
    }
  }

  // Off: nothing at all.
  std::vector<dezova::GeoFeature> warnings = {emphasis_warning({emphasis_square(0.2)})};
  warnings[0].alert->damage_threat = "DESTRUCTIVE";
  auto in = emphasis_input(pane, warnings);
  in.alerts_on = false;
  EXPECT_TRUE(warning_emphasis_view(in).shapes.empty());

  // The outline's width breathes between 2 and 4 in whole steps, and the
  // view says when the next step is due; held still it is 3 and asks nothing.
  in.alerts_on = true;
  // At 10 steps a second a breath has 12 steps and lasts 1.2 seconds. Time 0.6 is step 6, the
  // widest at 4, and 0.3 is step 3, halfway at 3. Time 0.05 is still in step 0, so the width stays
  // 2 and the next step is due in 0.1 - 0.05 = 0.05 seconds. On a step's edge the wait is a whole
  // step.
  const struct {
    double time, rate;
    float width;
    std::optional<double> next;
  } steps[] = {
      {0, 10, 2, 0.1},
      {0.05, 10, 2, 0.05},     // between two steps: the last step's width
      {0.6, 10, 4, 0.1},       // half a breath
      {0.3, 10, 3, 0.1},       // a quarter
      {1.2, 10, 2, 0.1},       // a whole breath
      {0.5, 2, 3, 0.5},        // slow: four steps, a breath of two seconds
      {1.0, 2, 4, 0.5},
      {0.7, 0, 3, std::nullopt},  // still
  };
  for (const auto& st : steps) {
    in.time_seconds = st.time;
    in.pulse_steps_per_second = st.rate;
    const auto view = warning_emphasis_view(in);
    EXPECT_NEAR(test_support::shapes_of<PolylineShape>(view.shapes)[0].thickness, st.width, 1e-4)
        << st.time << " s at " << st.rate;
    // Whether a next step exists is compared first, so that a still outline asking for a redraw
    // fails here; the values are read only when both are present.
    EXPECT_EQ(view.next_step_in.has_value(), st.next.has_value()) << st.time << " s at " << st.rate;
    if (view.next_step_in && st.next) EXPECT_NEAR(*view.next_step_in, *st.next, 1e-9) << st.time;
  }
}

// With nothing set the window counts as focused, which gives the full rate of 10. Battery saver
// slows the pulse to 2, but a condition that stops it wins: out of focus with battery saver on is
// 0, not 2.
TEST(WarningEmphasis, ThePulseStepsOnlyWhileTheWindowIsSeenAndMotionIsAllowed) {
  const struct {
    PulseConditions when;
    double rate;
  } cases[] = {
      {{}, 10},
      {{.battery_saver = true}, 2},
      {{.focused = false}, 0},
      {{.minimised = true}, 0},
      {{.motion_reduced = true}, 0},
      {{.focused = false, .battery_saver = true}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pulse_steps_per_second(c.when), c.rate)
        << c.when.focused << c.when.minimised << c.when.motion_reduced << c.when.battery_saver;
}

TEST(WarningEmphasis, StormPathOfAnyKindWithMotion) {
  const Pane pane = emphasis_pane(7);
  std::vector<dezova::GeoFeature> features = {emphasis_warning({emphasis_square(0.2)})};
  features[0].kind = dezova::FeatureKind::Watch;  // a statement or watch: path, no outline
  // The motion's 270 is where the storm comes from, so the path runs east, toward growing x.
  // Reading it as a heading would send the dots left of the centre.
  features[0].alert->motion = dezova::StormMotion{270, 30, {{kEmphasisLon, kEmphasisLat}}};
  const auto view = warning_emphasis_view(emphasis_input(pane, features));
  EXPECT_FALSE(view.pulse);
  const auto dots = test_support::shapes_of<CircleShape>(view.shapes);
  // The start and one dot for each quarter of an hour up to 60 minutes.
  ASSERT_EQ(dots.size(), 5u);
  EXPECT_EQ(dots[0], (CircleShape{400, 300, 4, {255, 235, 90, 255}, 0}));
  // From the west at 30 kt: 13.89 km east after 15 minutes, 0.1536 degrees,
  // 0.1536 / 360 x 32768 = 13.98 points at zoom 7.
  EXPECT_NEAR(dots[1].x, 413.98, 0.05);
  EXPECT_NEAR(dots[1].y, 300, 0.05);
  // Four steps of 13.98 points reach about x = 455.9. The tolerance is wider than for the first
  // dot because the small errors add up over the steps.
  EXPECT_NEAR(dots[4].x, 400 + 4 * 13.98, 0.2);
  EXPECT_FALSE(test_support::shapes_of<TextShape>(view.shapes).empty());
  // The path is made of separate lines from dot to dot, so the second line starts at the 15 minute
  // dot. The index works because a watch adds no outline ahead of the path.
  EXPECT_EQ(test_support::shapes_of<PolylineShape>(view.shapes)[1].points[0], dots[1].x);

  // The path's labels need zoom 7; just below it there is no text.
  const Pane far = emphasis_pane(6.9);
  EXPECT_TRUE(test_support::shapes_of<TextShape>(warning_emphasis_view(emphasis_input(far, features)).shapes)
                  .empty());

  // A path needs at least 1 knot. At 0.99 it vanishes, and as the watch has no outline the whole
  // view is empty.
  features[0].alert->motion->kt = 0.99f;
  EXPECT_TRUE(warning_emphasis_view(emphasis_input(pane, features)).shapes.empty());
}

// The box a path label takes on screen, by its anchor (7 points a letter).
struct EmphasisLabelBox {
  float min_x, min_y, max_x, max_y;
};
// Turns a label's anchor point into the rectangle it covers, with the same 7 points a byte as
// emphasis_measure; the two have to agree, or the overlap checks would test boxes other than those
// the view laid out. An unexpected anchor fails the test and returns an empty box, so the loop can
// go on.
EmphasisLabelBox emphasis_label_box(const TextShape& t) {
  const float w = 7.0f * static_cast<float>(t.text.size()), h = t.size;
  switch (t.anchor) {
    case TextAnchor::LeftMiddle:
      return {t.x, t.y - h / 2, t.x + w, t.y + h / 2};
    case TextAnchor::RightMiddle:
      return {t.x - w, t.y - h / 2, t.x, t.y + h / 2};
    case TextAnchor::CentreBottom:
      return {t.x - w / 2, t.y - h, t.x + w / 2, t.y};
    case TextAnchor::CentreTop:
      return {t.x - w / 2, t.y, t.x + w / 2, t.y + h};
    default:
      ADD_FAILURE() << "a path label anchored another way: " << t.text;
      return {};
  }
}
bool emphasis_boxes_meet(const EmphasisLabelBox& a, const EmphasisLabelBox& b) {
  // The comparisons are strict, so boxes that merely share an edge do not meet.
  return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
}

// A slow storm's minute dots stand closer than a label is wide, and the
// radar's pin (KTLX, 20 points east and 19 south of the start at zoom 7)
// lies under the path: no label meets another, a dot or the pin; a fast
// storm's labels all stand right of their dots.
TEST(WarningEmphasis, PathLabelsKeepClearOfEachOtherTheDotsAndTheRadarPin) {
  const dezova::RadarSite* ktlx = dezova::find_radar_site("KTLX");
  ASSERT_TRUE(ktlx);
  struct Case {
    const char* what;
    double zoom;
    float kt;
    bool all_right;
  };
  // A label such as "+15m" is 4 x 7 = 28 points wide and starts 5 right of its dot, so it needs 33
  // points. The fast storm's 56 a step leave that room, while steps of 14 or 5 would put it over
  // the next dots.
  const Case cases[] = {{"30 kt at zoom 7: 14 points a step", 7, 30, false},
                        {"10 kt at zoom 7: 5 points a step", 7, 10, false},
                        {"60 kt at zoom 8: 56 points a step", 8, 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Pane pane = emphasis_pane(c.zoom);
    std::vector<dezova::GeoFeature> features = {emphasis_warning({emphasis_square(0.2)})};
    features[0].alert->motion = dezova::StormMotion{270, c.kt, {{kEmphasisLon, kEmphasisLat}}};
    const auto view = warning_emphasis_view(emphasis_input(pane, features));
    std::vector<CircleShape> dots;
    // Dots are picked by the path's colour and labels by their leading "+", so other circles or
    // texts in the view cannot disturb the indices below.
    for (const auto& d : test_support::shapes_of<CircleShape>(view.shapes))
      if (d.colour == ShapeColour{255, 235, 90, 255}) dots.push_back(d);
    const auto texts = test_support::shapes_of<TextShape>(view.shapes);
    std::vector<TextShape> labels;
    for (const auto& t : texts)
      if (t.text.starts_with("+")) labels.push_back(t);
    // A slow storm may show fewer than four labels, but not none, and the first shown has to be
    // the 15 minute one.
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].text, "+15m");
    const ScreenPoint pin = project_to_screen(pane, kEmphasisRect, ktlx->lon, ktlx->lat);
    // The space of the radar's mark is worked out here from the site table: 5 points to each side
    // for the pin, then four letters of 6.5 points, 26 in all, starting 6 to its right.
    const EmphasisLabelBox pin_box{pin.x - 5, pin.y - 5, pin.x + 5, pin.y + 5};
    const EmphasisLabelBox pin_name{pin.x + 6, pin.y - 6, pin.x + 6 + 6.5f * 4, pin.y + 6};
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i].text);
      const auto box = emphasis_label_box(labels[i]);
      EXPECT_FALSE(emphasis_boxes_meet(box, pin_box)) << "on the radar pin";
      EXPECT_FALSE(emphasis_boxes_meet(box, pin_name)) << "on the radar's name";
      for (const auto& d : dots)
        EXPECT_FALSE(
            emphasis_boxes_meet(box, {d.x - d.radius, d.y - d.radius, d.x + d.radius, d.y + d.radius}))
            << "on the dot at " << d.x;
      // Starting at i + 1 compares each pair of labels once and never a label with itself.
      for (std::size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_FALSE(emphasis_boxes_meet(box, emphasis_label_box(labels[j]))) << "on " << labels[j].text;
    }
    if (c.all_right) {
      ASSERT_EQ(labels.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i].anchor, TextAnchor::LeftMiddle);
        // Dot 0 is the storm's start and has no label, so label i belongs to dot i + 1.
        EXPECT_FLOAT_EQ(labels[i].x, dots[i + 1].x + 5);
      }
    }
  }
}

TEST(WarningEmphasis, ArrivalsAtSavedPlaces) {
  const dezova::GeoPoint origin{kEmphasisLon, kEmphasisLat};
  // 30 kt toward the east: 55.56 km an hour.
  const auto east = [&](double km, double bearing) {
    // Despite its name, the helper goes in whatever direction bearing gives. A GeoPoint is
    // longitude first, then latitude, and the result has the same order.
    return destination_point(origin.first, origin.second, bearing, km);
  };
  struct Case {
    double km, bearing, speed;
    std::optional<double> minutes;
  };
  // Arrival counts the distance along the path: 27.78 km at 55.56 km an hour is 30 minutes, and 20
  // degrees to the side makes it 30 x cos 20° = 28.2. At bearing 113 the place is 23 degrees off
  // the path and is not reached. The limit of 90 minutes still counts as an arrival (83.34 km),
  // while 84 km takes 90.7.
  const Case cases[] = {
      {27.78, 90, 30, 30.0},
      {27.78, 110, 30, 30.0 * std::cos(20 * std::numbers::pi / 180)},  // 20 degrees off the path
      {27.78, 113, 30, std::nullopt},                                  // past 22.5
      {27.78, 270, 30, std::nullopt},                                  // behind
      {83.34, 90, 30, 90.0},
      {84.0, 90, 30, std::nullopt},  // more than 90 minutes
  };
  for (const Case& c : cases) {
    const auto place = east(c.km, c.bearing);
    // The 90 here is the direction the storm moves toward, the opposite of the 270 that a
    // StormMotion holds for the same storm. Mixing the two up would report the places behind it.
    const auto t = storm_arrival_minutes(origin, 90, c.speed, place[0], place[1]);
    ASSERT_EQ(t.has_value(), c.minutes.has_value()) << c.km << " at " << c.bearing;
    if (t) {
      EXPECT_NEAR(*t, *c.minutes, 0.01) << c.km << " at " << c.bearing;
    }
  }

  // Eight places ahead: all eight arrive, the six earliest are listed.
  const Pane pane = emphasis_pane();
  std::vector<Marker> markers;
  // The places are added farthest first, so finding P1 at the head of the list shows that the view
  // sorts by arrival. P1 is 5 km away, 5 / 55.56 x 60 = 5.4 minutes, shown as 5; P8 at 40 km takes
  // 43.
  for (int i = 8; i >= 1; --i) {
    Marker m;
    m.name = "P" + std::to_string(i);
    const auto at = east(5.0 * i, 90);
    m.lon = at[0];
    m.lat = at[1];
    markers.push_back(m);
  }
  std::vector<dezova::GeoFeature> features = {emphasis_warning({emphasis_square(30)})};
  features[0].alert->motion = dezova::StormMotion{270, 30, {origin}};
  auto in = emphasis_input(pane, features);
  in.markers = markers;
  auto view = warning_emphasis_view(in);
  ASSERT_EQ(view.arrivals.size(), 8u);
  EXPECT_EQ(view.arrivals[0].text, "⚠ P1 — Tornado Warning in 5 min");
  const auto boxes = test_support::shapes_of<RectShape>(view.shapes);
  ASSERT_EQ(boxes.size(), 6u);
  const float w1 = 7.0f * view.arrivals[0].text.size();
  // The box has 5 points of room on each side of the text and is 12 + 4 = 16 high. Rows are 18
  // apart, so the second starts at 82 with a gap of 2.
  EXPECT_EQ(boxes[0], (RectShape{8, 64, 8 + w1 + 10, 64 + 12 + 4, {123, 24, 24, 210}, 3, 0}));
  EXPECT_EQ(boxes[1].min_y, 64 + 12 + 6);
  const auto texts = test_support::shapes_of<TextShape>(view.shapes);
  // The list is the last text drawn and stops at the sixth arrival; the text starts 5 points
  // inside its box, 8 + 5 = 13.
  EXPECT_EQ(texts.back().text, view.arrivals[5].text);
  EXPECT_EQ(texts.back().x, 13);

  // Another pane keeps its list and draws none of it.
  in.active = false;
  EXPECT_TRUE(test_support::shapes_of<RectShape>(warning_emphasis_view(in).shapes).empty());

  // At exactly 1 kt the path is drawn and nobody is reached.
  in.active = true;
  // The nearest place is 5 km away, which at 1.852 km an hour takes 162 minutes, well past the
  // limit of 90.
  features[0].alert->motion->kt = 1;
  view = warning_emphasis_view(in);
  EXPECT_TRUE(view.arrivals.empty());
  EXPECT_EQ(test_support::shapes_of<CircleShape>(view.shapes).size(), 5u);
}

TEST(WarningEmphasis, ProbSevereLabelsAndTheForecastBanner) {
  Pane pane = emphasis_pane();
  std::vector<dezova::GeoFeature> objects(3);
  objects[0].rings = {emphasis_square(0.1)};
  objects[0].title = "PS 62%";
  objects[0].stroke = {200, 100, 0, 128};
  // An object without rings and one whose ring has no points get no label: there is no position to
  // average, and the other object still has to be drawn.
  objects[1].rings = {};
  objects[2].rings = {{}};
  WarningEmphasisInput in = emphasis_input(pane, {});
  in.probsevere_on = true;
  in.probsevere = objects;
  auto view = warning_emphasis_view(in);
  auto boxes = test_support::shapes_of<RectShape>(view.shapes);
  ASSERT_EQ(boxes.size(), 1u);
  // 6 bytes: 42 x 11, plus (8, 4), centred on the ring's mean.
  EXPECT_NEAR(boxes[0].min_x, 400 - 25, 1e-3);
  EXPECT_NEAR(boxes[0].max_x, 400 + 25, 1e-3);
  EXPECT_NEAR(boxes[0].max_y - boxes[0].min_y, 15, 1e-3);
  // The box takes the stroke's colour but not its alpha: 128 becomes 255, so the label stays
  // readable over the map.
  EXPECT_EQ(boxes[0].colour, (ShapeColour{200, 100, 0, 255}));

  in.probsevere_on = false;
  // The input points to this pane, so the field turned on here is seen by the next view.
  pane.fields_on.insert(GridOverlayKind::Hrrr);
  in.hrrr_hour = 3;
  auto texts = test_support::shapes_of<TextShape>(warning_emphasis_view(in).shapes);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "⚠ FORECAST +3h — HRRR MODEL, NOT OBSERVED — valid loading…");
  EXPECT_EQ(texts[0].x, 400);
  EXPECT_EQ(texts[0].y, 16);
  using namespace std::chrono;
  // 21:35 UTC is 4:35 PM in Chicago in May, five hours behind. Without a valid time the banner
  // says it is loading, as checked above. date::locate_zone throws if the time zone database lacks
  // the name.
  in.hrrr_valid = sys_days{year{2024} / 5 / 20} + hours{21} + minutes{35};
  in.zone = date::locate_zone("America/Chicago");
  texts = test_support::shapes_of<TextShape>(warning_emphasis_view(in).shapes);
  EXPECT_EQ(texts[0].text, "⚠ FORECAST +3h — HRRR MODEL, NOT OBSERVED — valid May 20, 4:35 PM CDT");
  // The banner belongs to the active pane, so an inactive one showing the same field stays empty.
  in.active = false;
  EXPECT_TRUE(warning_emphasis_view(in).shapes.empty());
}

}  // namespace
