// The radar colour bar: value range, bands, threshold shade, ticks and their
// labels in the user's unit, and the header.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/pane/overlays/legend.hpp"
#include "app/tests/pane/shapes_of.hpp"

namespace gustline {
namespace {

using test_support::shapes_of;

// The white (front) texts of the bar's labels in order, without the header.
std::vector<std::string> legend_labels_of(const ShapeList& shapes) {
  std::vector<std::string> out;
  for (const auto& t : shapes_of<TextShape>(shapes))
    if (t.size == kLegendTickSize && t.anchor == TextAnchor::RightMiddle &&
        t.colour == ShapeColour{255, 255, 255, 255})
      out.push_back(t.text);
  return out;
}

std::size_t legend_ticks_of(const ShapeList& shapes) {
  std::size_t n = 0;
  for (const auto& p : shapes_of<PolylineShape>(shapes)) n += p.colour == ShapeColour{0, 0, 0, 120} ? 1 : 0;
  return n;
}

ColorTable legend_table(float lo, float hi, std::optional<float> step) {
  ColorTable t;
  t.stops = {{lo, {0, 0, 255, 255}, std::nullopt, false},
             {(lo + hi) / 2, {0, 255, 0, 255}, std::nullopt, false},
             {hi, {255, 0, 0, 255}, std::nullopt, false}};
  t.step = step;
  return t;
}

// A pane whose bar is exactly `height` points high (44 above it, 12 below).
PaneRect legend_rect(float height) {
  return {0, 0, 400, height + 56};
}

TEST(RadarLegendBar, TicksAndLabelsFollowTheStepTheUnitAndTheCap) {
  struct Case {
    const char* what;
    dezova::Moment moment;
    ColorTable table;
    VelocityUnit unit;
    std::size_t ticks;
    std::vector<std::string> first_labels;
  };
  const std::vector<Case> cases = {
      // p = 300 * 5 / 110 = 13.6 points, so a label every second tick.
      {"REF step 5 over -30..80", dezova::Moment::Reflectivity, legend_table(-30, 80, 5.0f), VelocityUnit::Knots, 23,
       {"-30", "-20", "-10", "0", "10", "20", "30", "40", "50", "60", "70", "80"}},
      {"VEL in mph: 10 m/s reads 22", dezova::Moment::Velocity, legend_table(-10, 10, 10.0f), VelocityUnit::Mph, 3, {"-22", "0", "22"}},
      {"CC over 0.2..1.05 has two decimals", dezova::Moment::CorrelationCoefficient, legend_table(0.2f, 1.05f, std::nullopt), VelocityUnit::Knots, 0,
       {"0.20", "0.62", "1.05"}},
      // The middle of -64.5..64 m/s is -0.25 m/s, -0.5 kt: a tick reads 0, never "-0".
      {"VEL whose middle rounds to nothing", dezova::Moment::Velocity, legend_table(-64.5f, 64.0f, std::nullopt),
       VelocityUnit::Knots, 0, {"-125", "0", "124"}},
      {"a tiny step stops at 128 ticks", dezova::Moment::Reflectivity, legend_table(0, 100, 0.01f), VelocityUnit::Knots, 128, {"0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShapeList shapes = radar_legend_bar_shapes({legend_rect(300), c.moment, &c.table, std::nullopt, c.unit});
    EXPECT_EQ(legend_ticks_of(shapes), c.ticks);
    const auto labels = legend_labels_of(shapes);
    ASSERT_GE(labels.size(), c.first_labels.size());
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + static_cast<long>(c.first_labels.size())),
              c.first_labels);
  }
}

// Labels printed over the colours hid both, and at 10 points they could not
// be read: each stands right-aligned just left of the bar, its outline too.
TEST(RadarLegendBar, LabelsStandBesideTheColoursAtAReadableSize) {
  const ColorTable t = legend_table(-30, 80, 5.0f);
  const PaneRect rect = legend_rect(300);
  const float bar_left = rect.max_x - kLegendBarInset;
  std::size_t labels = 0;
  for (const auto& s :
       shapes_of<TextShape>(radar_legend_bar_shapes({rect, dezova::Moment::Reflectivity, &t, std::nullopt, VelocityUnit::Knots}))) {
    if (s.anchor == TextAnchor::CentreTop) continue;  // the header above the bar
    ++labels;
    SCOPED_TRACE(s.text + "@" + std::to_string(int(s.y)));
    EXPECT_GE(s.size, 12.0f);
    EXPECT_EQ(s.anchor, TextAnchor::RightMiddle);
    EXPECT_LE(s.x, bar_left - 2) << "the label's right end reaches into the colours";
  }
  EXPECT_EQ(labels, 12u * 9u) << "twelve labels, each with its eight outline copies";
}

TEST(RadarLegendBar, BandsRunBottomToTopInTheTableColours) {
  const ColorTable t = legend_table(0, 100, 10.0f);
  const PaneRect rect = legend_rect(300);
  const ShapeList shapes = radar_legend_bar_shapes({rect, dezova::Moment::Reflectivity, &t, std::nullopt, VelocityUnit::Knots});
  const auto meshes = shapes_of<ShapeMesh>(shapes);
  ASSERT_EQ(meshes.size(), 1u);
  const auto& v = meshes[0].vertices;
  // Two gradient bands (stops 0 and 1); the last stop's band has no height.
  ASSERT_EQ(v.size(), 8u);
  const float bottom = rect.max_y - 12, top = rect.min_y + 44;
  EXPECT_FLOAT_EQ(v[0].y, bottom);
  EXPECT_EQ(v[0].colour, (ShapeColour{0, 0, 255, 255}));
  EXPECT_FLOAT_EQ(v[2].y, (bottom + top) / 2);
  EXPECT_EQ(v[2].colour, (ShapeColour{0, 255, 0, 255}));
  EXPECT_FLOAT_EQ(v[6].y, top);
  EXPECT_EQ(v[6].colour, (ShapeColour{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(v[0].x, rect.max_x - 28);
  EXPECT_FLOAT_EQ(v[1].x, rect.max_x - 12);
}

TEST(RadarLegendBar, NoStopsThresholdAndHeader) {
  ColorTable flat;
  flat.stops = {{5, {10, 10, 10, 255}, std::nullopt, false}};
  const PaneRect rect = legend_rect(200);
  {
    SCOPED_TRACE("a table whose last stop is not above its first: default range, no colours");
    const ShapeList shapes = radar_legend_bar_shapes({rect, dezova::Moment::Reflectivity, &flat, std::nullopt, VelocityUnit::Knots});
    EXPECT_TRUE(shapes_of<ShapeMesh>(shapes).empty());
    EXPECT_EQ(legend_labels_of(shapes), (std::vector<std::string>{"-32", "32", "95"}));
  }
  const ColorTable t = legend_table(0, 100, std::nullopt);
  const auto shade_of = [&](std::optional<float> threshold) -> std::optional<RectShape> {
    for (const auto& r : shapes_of<RectShape>(radar_legend_bar_shapes({rect, dezova::Moment::Reflectivity, &t, threshold, VelocityUnit::Knots})))
      if (r.colour == ShapeColour{0, 0, 0, 150}) return r;
    return std::nullopt;
  };
  EXPECT_FALSE(shade_of(0.0f)) << "a threshold at the bottom covers nothing";
  ASSERT_TRUE(shade_of(50.0f));
  EXPECT_FLOAT_EQ(shade_of(50.0f)->min_y, rect.max_y - 12 - 100);
  ASSERT_TRUE(shade_of(500.0f));
  EXPECT_FLOAT_EQ(shade_of(500.0f)->min_y, rect.min_y + 44) << "above the top darkens the whole bar";

  std::vector<std::string> header;
  for (const auto& s : shapes_of<TextShape>(radar_legend_bar_shapes({rect, dezova::Moment::CorrelationCoefficient, &t, std::nullopt, VelocityUnit::Knots})))
    if (s.anchor == TextAnchor::CentreTop && s.colour.r != 0) header.push_back(s.text + "@" + std::to_string(int(s.y)));
  EXPECT_EQ(header, (std::vector<std::string>{"CC@12", "@23"})) << "CC keeps its empty unit line";
}

// At a UI scale of 2 the labels and the header are drawn twice as large, as
// the chrome beside the bar is, and the header's two lines stand apart above
// the colours and inside the pane; at 1 nothing moves.
TEST(RadarLegendBar, TextsFollowTheInterfacesZoom) {
  const ColorTable t = legend_table(-30, 80, 5.0f);
  for (const float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    LegendBarInput in{legend_rect(300), dezova::Moment::Reflectivity, &t, std::nullopt, VelocityUnit::Knots};
    in.zoom = zoom;
    const ShapeList shapes = radar_legend_bar_shapes(in);
    float bar_top = 1e9f;
    for (const auto& r : shapes_of<RectShape>(shapes)) bar_top = std::min(bar_top, r.min_y + 1);
    std::vector<TextShape> header;
    std::size_t ticks = 0;
    for (const auto& s : shapes_of<TextShape>(shapes)) {
      if (s.colour == ShapeColour{0, 0, 0, 255}) continue;  // the outline copies
      if (s.anchor == TextAnchor::CentreTop) {
        header.push_back(s);
        continue;
      }
      ++ticks;
      EXPECT_FLOAT_EQ(s.size, kLegendTickSize * zoom) << s.text;
    }
    // Labels two steps apart would overlap at twice the size: every fourth
    // step's, and the top's.
    EXPECT_EQ(ticks, zoom == 1 ? 12u : 7u);
    ASSERT_EQ(header.size(), 2u);
    EXPECT_FLOAT_EQ(header[0].size, 10 * zoom);
    EXPECT_FLOAT_EQ(header[1].size, 9 * zoom);
    EXPECT_GE(header[0].y, 0.0f);
    EXPECT_GE(header[1].y, header[0].y + header[0].size) << "the unit over the name";
    EXPECT_LE(header[1].y + header[1].size, bar_top) << "the unit over the colours";
  }
}

// The time bar over the bar's column ends the bar above it; what floats
// elsewhere, or in the upper half, leaves it the pane's whole height.
TEST(RadarLegendBar, EndsAboveTheTimeBarInItsColumn) {
  const PaneRect pane{0, 0, 640, 800};  // the left of two panes side by side
  struct Case {
    const char* what;
    std::vector<PaneRect> floating;
    float bottom;
  };
  const Case cases[] = {
      {"nothing floats", {}, 800},
      {"the time bar across the column", {{300, 730, 980, 790}}, 730},
      {"the time bar reaching into it from the left", {{100, 740, 600, 790}}, 740},
      {"a control right of the pane", {{650, 700, 900, 790}}, 800},
      {"a control left of the column", {{100, 700, 560, 790}}, 800},
      {"a chip in the upper half", {{560, 100, 700, 140}}, 800},
      {"the higher of two", {{300, 760, 980, 790}, {600, 700, 700, 720}}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PaneRect r = legend_bar_rect(pane, c.floating);
    EXPECT_EQ(r.max_y, c.bottom);
    EXPECT_EQ(r.min_y, 0);
    EXPECT_EQ(r.max_x, 640);
  }
  // The bar's lowest colours end above the time bar then.
  LegendBarInput in;
  in.rect = legend_bar_rect(pane, std::vector<PaneRect>{{300, 730, 980, 790}});
  for (const auto& shape : radar_legend_bar_shapes(in))
    if (const auto* rect = std::get_if<RectShape>(&shape)) {
      EXPECT_LE(rect->max_y, 730) << "a rectangle reaches under the time bar";
    }
}

}  // namespace
}  // namespace gustline
