// The field legend: which field gets it, where the boxes stand and what they
// say, read from the shapes without a window.

#include "app/pane/field_legend.hpp"

#include <gtest/gtest.h>

#include "app/tests/pane/shapes_of.hpp"

namespace {

using gustline::GridOverlayKind;
using K = GridOverlayKind;

std::vector<gustline::TextShape> field_legend_texts(const gustline::ShapeList& shapes) {
  return test_support::shapes_of<gustline::TextShape>(shapes);
}

std::vector<gustline::RectShape> field_legend_rects(const gustline::ShapeList& shapes) {
  return test_support::shapes_of<gustline::RectShape>(shapes);
}

TEST(FieldLegend, TheLatestFieldInTheOrderGetsTheLegend) {
  struct Case {
    std::unordered_set<GridOverlayKind> on;
    std::optional<GridOverlayKind> field;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{K::Hca, K::Rotation}, K::Rotation},
      {{K::Lightning, K::Cape}, K::Lightning},
      {{K::Mrms, K::Cape}, K::Cape},
      {{K::GlmFed, K::GlobalMslp}, K::GlmFed},
      {{K::ModelDiff, K::GlobalPrecip}, K::ModelDiff},
  };
  for (const Case& c : cases) EXPECT_EQ(gustline::legend_field(c.on), c.field);
}

TEST(FieldLegend, CapeAndWindBoxesStackFromTheTopLeftCorner) {
  const std::unordered_set<GridOverlayKind> on = {K::Cape};
  const auto view = gustline::field_legend_view({100, 50, true, &on, true, true});
  const auto rects = field_legend_rects(view.shapes);
  // Box fill, box edge, bar edge for each legend.
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[0],
            (gustline::RectShape{112, 110, 344, 156, {12, 14, 18, 255}, 8, 0}));  // 60 below the top
  EXPECT_EQ(rects[1], (gustline::RectShape{112, 110, 344, 156, {20, 20, 20, 20}, 8, 1}));
  EXPECT_EQ(rects[2], (gustline::RectShape{118, 126, 338, 142, {90, 90, 90, 255}, 0, 1}));
  EXPECT_EQ(rects[3].min_y, 162);  // 112 below the top: 48 + 52 + 12
  EXPECT_EQ(rects[3].max_y, 208);

  const auto texts = field_legend_texts(view.shapes);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].text, "100");
  EXPECT_EQ(texts[0].x, 118);
  EXPECT_EQ(texts[0].y, 144);
  EXPECT_EQ(texts[1].text, "5000");
  EXPECT_EQ(texts[1].x, 338);
  EXPECT_EQ(texts[1].anchor, gustline::TextAnchor::TopRight);
  EXPECT_EQ(texts[2].text, "CAPE (J/kg)");
  EXPECT_EQ(texts[2].x, 118);
  EXPECT_EQ(texts[2].y, 113);
  EXPECT_EQ(texts[3].text, "0.00");
  EXPECT_EQ(texts[4].text, "50");
  EXPECT_EQ(texts[5].text, "Wind (kt)");
  EXPECT_EQ(texts[5].y, 165);

  // The CAPE bar: one quad per pair of its five stops, blended left to right.
  const auto* bar = std::get_if<gustline::ShapeMesh>(&view.shapes[2]);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->vertices.size(), 16u);
  EXPECT_EQ(bar->indices.size(), 24u);
  EXPECT_EQ(bar->vertices[0], (gustline::ShapeVertex{118, 126, 0, 0, {0x00, 0xc8, 0xc8, 255}}));
  EXPECT_EQ(bar->vertices[1], (gustline::ShapeVertex{173, 126, 0, 0, {0x28, 0xc8, 0x5a, 255}}));
  EXPECT_EQ(bar->vertices[2].y, 142);
  EXPECT_EQ(bar->vertices[15].x, 118 + 220 * 0.75f);
}

TEST(FieldLegend, NoLegendFieldStillLetsTheWindLegendStartAt48) {
  const std::unordered_set<GridOverlayKind> lightning = {K::Lightning, K::Cape};
  const auto view = gustline::field_legend_view({0, 0, true, &lightning, true, true});
  const auto texts = field_legend_texts(view.shapes);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].text, "Wind (kt)");
  EXPECT_EQ(field_legend_rects(view.shapes)[0].min_y, 60);

  // Wind on without its grids, or the legend switch off: nothing.
  EXPECT_TRUE(gustline::field_legend_view({0, 0, true, &lightning, true, false}).shapes.empty());
  const std::unordered_set<GridOverlayKind> cape = {K::Cape};
  EXPECT_TRUE(gustline::field_legend_view({0, 0, false, &cape, true, true}).shapes.empty());

  const std::unordered_set<GridOverlayKind> diff = {K::ModelDiff};
  const auto diff_view = gustline::field_legend_view({0, 0, true, &diff, false, false});
  EXPECT_TRUE(diff_view.shapes.empty());
  EXPECT_EQ(diff_view.model_diff_offset, 48);
}

TEST(FieldLegend, TickTextsAndCategoryBoxes) {
  using gustline::TempUnit;
  using gustline::VelocityUnit;
  struct Case {
    GridOverlayKind kind;
    gustline::FieldLegendUnits units;
    std::string min, max, title;
  };
  // Heights aloft, temperatures and speeds in the Units settings; the rest as stored.
  const Case cases[] = {
      {K::PrecipRate, {}, "0.25", "100", "Rain rate (mm/hr)"},
      {K::VilDensity, {}, "0.50", "5.00", "VIL density (g/m³)"},
      {K::GlobalTemp2m, {VelocityUnit::Knots, TempUnit::Fahrenheit}, "-40", "113", "2 m temp (°F)"},
      {K::GlobalTemp2m, {VelocityUnit::Knots, TempUnit::Celsius}, "-40", "45", "2 m temp (°C)"},
      {K::EchoTops, {VelocityUnit::Knots, TempUnit::Celsius}, "5.00", "70", "Storm tops (kft)"},
      {K::EchoTops, {VelocityUnit::Mph, TempUnit::Celsius}, "5.00", "70", "Storm tops (kft)"},
      {K::EchoTops, {VelocityUnit::MetersPerSecond, TempUnit::Fahrenheit}, "1.52", "21", "Storm tops (km)"},
  };
  for (const Case& c : cases) {
    gustline::ShapeList shapes;
    EXPECT_EQ(gustline::field_legend_shapes(shapes, 0, 0, *gustline::field_ramp(c.kind), 48, c.units), 52);
    const auto texts = field_legend_texts(shapes);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, c.min) << c.title;
    EXPECT_EQ(texts[1].text, c.max) << c.title;
    EXPECT_EQ(texts[2].text, c.title);
  }
  // The wind legend's speeds follow the speed unit.
  const std::pair<VelocityUnit, std::array<std::string, 2>> winds[] = {
      {VelocityUnit::Knots, {"50", "Wind (kt)"}},
      {VelocityUnit::Mph, {"58", "Wind (mph)"}},
      {VelocityUnit::MetersPerSecond, {"26", "Wind (m/s)"}}};
  for (const auto& [unit, want] : winds) {
    gustline::FieldLegendInput in{0, 0, true, nullptr, true, true};
    in.units.system = unit;
    const auto texts = field_legend_texts(gustline::field_legend_view(in).shapes);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, want[0]);
    EXPECT_EQ(texts[2].text, want[1]);
  }

  gustline::ShapeList hca;
  EXPECT_EQ(gustline::field_legend_shapes(hca, 10, 20, *gustline::field_ramp(K::Hca), 48), 13 * 14 + 22);
  EXPECT_EQ(field_legend_rects(hca)[0].max_y - field_legend_rects(hca)[0].min_y, 198);
  const auto rows = field_legend_texts(hca);
  EXPECT_EQ(rows[0].text, "Hydrometeor class");
  EXPECT_EQ(rows[1].text, "Biological");
  EXPECT_EQ(rows[1].x, 10 + 12 + 23);
  EXPECT_EQ(rows[2].y, 20 + 48 + 12 + 16 + 13);
  // Swatch of row 0.
  EXPECT_EQ(field_legend_rects(hca)[2],
            (gustline::RectShape{28, 98, 40, 106, {0x8c, 0x6e, 0x5a, 255}, 2, 0}));

  gustline::ShapeList precip;
  gustline::field_legend_shapes(precip, 0, 0, *gustline::field_ramp(K::PrecipType), 0);
  EXPECT_EQ(field_legend_rects(precip)[0].max_y - field_legend_rects(precip)[0].min_y, 107);
}

TEST(FieldLegend, ARampOfOneStopDrawsNoQuads) {
  static constexpr gustline::FieldRampStop kOne[] = {{0, {1, 2, 3}}};
  const gustline::FieldRamp ramp{"One", "",
                                 gustline::ContinuousRamp{gustline::RampScale::Linear, 1, 2, kOne}};
  gustline::ShapeList shapes;
  EXPECT_EQ(gustline::field_legend_shapes(shapes, 0, 0, ramp, 0), 52);
  for (const auto& s : shapes) EXPECT_FALSE(std::holds_alternative<gustline::ShapeMesh>(s));
  EXPECT_EQ(field_legend_rects(shapes).size(), 3u);
  EXPECT_EQ(field_legend_texts(shapes).back().text, "One");
}

}  // namespace

namespace {

TEST(FieldLegend, TheModelDifferenceLegendDrawsItsRampWhereAFieldLegendStands) {
  const std::unordered_set<GridOverlayKind> diff = {K::ModelDiff};
  gustline::FieldLegendInput in{0, 0, true, &diff, true, true};
  in.model_diff = gustline::ModelDiffLegend{"MSLP GFS−ECMWF (hPa)", 8, 0.5f};
  const auto view = gustline::field_legend_view(in);
  EXPECT_EQ(view.model_diff_offset, 48);
  const auto texts = field_legend_texts(view.shapes);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "-8");
  EXPECT_EQ(texts[0].x, 18);
  EXPECT_EQ(texts[0].y, 94);
  EXPECT_EQ(texts[1].text, "0 (≈)");
  EXPECT_EQ(texts[1].x, 128);
  EXPECT_EQ(texts[2].text, "+8");
  EXPECT_EQ(texts[2].x, 238);
  EXPECT_EQ(texts[2].anchor, gustline::TextAnchor::TopRight);
  EXPECT_EQ(texts[3].text, "MSLP GFS−ECMWF (hPa)");
  EXPECT_EQ(texts[3].y, 63);
  // The wind legend stands under it, 48 + 52 points down.
  EXPECT_EQ(texts.back().text, "Wind (kt)");
  EXPECT_EQ(texts.back().y, 115);

  // One column a point wide per step of the ramp: full blue at -8, nothing
  // inside the dead zone, full red-orange at +8.
  const auto rects = field_legend_rects(view.shapes);
  std::vector<gustline::RectShape> columns;
  for (const auto& r : rects)
    if (r.max_x - r.min_x == 1 && r.min_y == 76 && r.max_y == 92) columns.push_back(r);
  ASSERT_EQ(columns.size(), 220u);
  EXPECT_EQ(columns[0].min_x, 18);
  EXPECT_EQ(columns[0].colour, (gustline::ShapeColour{0, 140, 255, 255}));
  EXPECT_EQ(columns[109].colour, (gustline::ShapeColour{0, 0, 0, 0}));
  EXPECT_EQ(columns[219].colour, (gustline::ShapeColour{255, 63, 0, 255}));
  EXPECT_EQ(columns[219].min_x, 237);
}

TEST(FieldLegend, TimeLinesStandUnderTheFieldLegendAndAboveTheWind) {
  const std::unordered_set<GridOverlayKind> cape = {K::Cape};
  const std::vector<gustline::FieldTimeLine> lines = {{"CAPE · valid 2026-12-15 18:00Z", false},
                                                      {"⚠ no HLCY in idx", true}};
  gustline::FieldLegendInput in{0, 0, true, &cape, true, true};
  in.time_lines = lines;
  const auto texts = field_legend_texts(gustline::field_legend_view(in).shapes);
  ASSERT_EQ(texts.size(), 8u);
  // The CAPE box from 60 to 106, the lines' box from 112, 13 points a line.
  EXPECT_EQ(texts[3].text, lines[0].text);
  EXPECT_EQ(texts[3].y, 115);
  EXPECT_EQ(texts[3].colour, (gustline::ShapeColour{225, 225, 225, 255}));
  EXPECT_EQ(texts[4].text, lines[1].text);
  EXPECT_EQ(texts[4].y, 128);
  EXPECT_EQ(texts[4].colour, (gustline::ShapeColour{255, 170, 60, 255})) << "a stale layer's line warns";
  // Their box is 2 x 13 + 6 high; the wind legend follows 6 points below.
  EXPECT_EQ(texts[7].text, "Wind (kt)");
  EXPECT_EQ(texts[7].y, 112 + 32 + 6 + 3);

  // Measured, the box is as wide as its widest line needs.
  in.text_width = [](std::string_view text, float) { return text.size() > 20 ? 300.0f : 50.0f; };
  gustline::ShapeList shapes;
  EXPECT_EQ(gustline::field_time_line_shapes(shapes, 0, 0, lines, 48, in.text_width), 38);
  const auto box = field_legend_rects(shapes).at(0);
  EXPECT_EQ(box.max_x - box.min_x, 312);
  EXPECT_EQ(gustline::field_time_line_shapes(shapes, 0, 0, {}, 48), 0) << "no lines, no box";
}

}  // namespace

namespace {

// The Cape and wind boxes of a pane at (0, 0) down to 800, stacked 60 to
// 158 below its top and 12 to 244 across: each cover that meets them moves
// them below it where they still fit above the pane's bottom, else right
// of it, and a cover they miss leaves them where they stood.
TEST(FieldLegend, TheBoxesStandBelowOrRightOfWhatCoversTheCorner) {
  using gustline::PaneRect;
  const std::unordered_set<GridOverlayKind> on = {K::Cape};
  struct Case {
    const char* name;
    std::vector<PaneRect> covers;
    PaneRect box;
  };
  const Case cases[] = {
      {"nothing", {}, {12, 60, 244, 158}},
      {"a pill ending above them", {{10, 10, 300, 58}}, {12, 60, 244, 158}},
      {"a pill reaching into them", {{10, 10, 300, 98}}, {12, 104, 244, 202}},
      {"a panel down the whole side", {{10, 58, 310, 760}}, {316, 60, 548, 158}},
      {"the pill into them and the panel under it",
       {{10, 10, 300, 98}, {10, 120, 310, 760}},
       {316, 104, 548, 202}},
      {"a cover right of them", {{400, 0, 600, 300}}, {12, 60, 244, 158}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gustline::FieldLegendInput in{0, 0, true, &on, true, true};
    in.covers = c.covers;
    in.bottom = 800;
    const auto view = gustline::field_legend_view(in);
    ASSERT_TRUE(view.box);
    EXPECT_EQ(view.box->min_x, c.box.min_x);
    EXPECT_EQ(view.box->min_y, c.box.min_y);
    EXPECT_EQ(view.box->max_x, c.box.max_x);
    EXPECT_EQ(view.box->max_y, c.box.max_y);
    // Every shape moved with the boxes: the first box's fill at the corner.
    const auto rects = field_legend_rects(view.shapes);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].min_x, c.box.min_x);
    EXPECT_EQ(rects[0].min_y, c.box.min_y);
    for (const auto& r : rects)
      for (const PaneRect& cover : c.covers)
        EXPECT_FALSE(r.min_x < cover.max_x && cover.min_x < r.max_x && r.min_y < cover.max_y &&
                     cover.min_y < r.max_y);
  }
}

// The time bar across the pane's foot: the boxes moved below a short panel
// would reach under it, so the room ends at its top and they stand right of
// the panel instead, clear of both.
TEST(FieldLegend, TheBoxesStandClearOfTheTimeBarAtEveryPanelHeight) {
  using gustline::PaneRect;
  const std::unordered_set<GridOverlayKind> on = {K::Cape};
  const PaneRect pane{0, 0, 1280, 800};
  const std::vector<PaneRect> bars = {{0, 690, 1280, 800}};
  EXPECT_EQ(gustline::legend_room_bottom(pane, bars), 690.0f);
  EXPECT_EQ(gustline::legend_room_bottom(pane, {}), 800.0f);
  EXPECT_EQ(gustline::legend_room_bottom(pane, std::vector<PaneRect>{{1300, 600, 1500, 800}}), 800.0f)
      << "a bar beside the pane";
  for (float panel_bottom = 100; panel_bottom <= 760; panel_bottom += 20) {
    SCOPED_TRACE(panel_bottom);
    gustline::FieldLegendInput in;
    in.legend_on = in.wind_overlay = in.wind_loaded = true;
    in.fields_on = &on;
    const std::vector<PaneRect> covers = {{10, 10, 300, 50}, {10, 58, 310, panel_bottom}};
    in.covers = covers;
    in.bottom = gustline::legend_room_bottom(pane, bars);
    const auto view = gustline::field_legend_view(in);
    ASSERT_TRUE(view.box);
    EXPECT_LE(view.box->max_y, bars[0].min_y) << "a box under the time bar";
    for (const PaneRect& cover : covers)
      EXPECT_FALSE(view.box->min_x < cover.max_x && cover.min_x < view.box->max_x &&
                   view.box->min_y < cover.max_y && cover.min_y < view.box->max_y);
  }
}

}  // namespace
