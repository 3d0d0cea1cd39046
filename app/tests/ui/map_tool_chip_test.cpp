// The map-tool chip: its texts from the tool, its Draw row in the headless UI
// harness (a pen, "Undo", "Clear"), and the frame's side (Escape, the
// crosshair, the outcome applied on a record).

#include "app/ui/map_tool_chip/map_tool_chip_apply.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"

#include <gtest/gtest.h>

#include "app/pane/overlays/legend.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_view.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

// Tests the map-tool chip at three depths: build_map_tool_chip as a plain function from tool to
// texts, host_map_tool_chip with a view the test edits by hand, and the whole frame path on a
// TestRecord. In that last path map_tool_chip_frame takes the record, draw_map_tool_chip returns a
// MapToolStep, and apply_map_tool_chip_outcome puts the step's chip outcome into the record. A
// click can therefore be checked by its effect on the record's tool, draw_color or draw_strokes.
constexpr ImU32 kChipAccent = IM_COL32(77, 163, 255, 255);

TEST(MapToolChip, TextsComeFromTheToolAndInterrogateHasNoChip) {
  EXPECT_FALSE(build_map_tool_chip(MapTool::Interrogate, kChipAccent, {}, false));
  const struct {
    MapTool tool;
    std::string_view icon, name, hint;
  } cases[] = {
      {MapTool::Measure, "\uE6B8", "Measure", "click two points"},
      {MapTool::Marker, "\uE316", "Drop marker", "click the map"},
      {MapTool::Chase, "\uE1D6", "Chase", "click your location"},
      {MapTool::Draw, "\uE3B4", "Draw", "drag to scribble"},
      {MapTool::AlertZone, "\uE6D0", "Watch zone", "click each corner · double-click to close"},
  };
  for (const auto& c : cases) {
    // The pen and the strokes flag are passed for every tool in the table, yet view->draw may be
    // true for Draw alone.
    const auto view = build_map_tool_chip(c.tool, kChipAccent, kMapToolPens[0], true);
    ASSERT_TRUE(view) << c.name;
    EXPECT_EQ(view->icon, c.icon);
    EXPECT_EQ(view->name, c.name);
    EXPECT_EQ(view->hint, c.hint);
    EXPECT_EQ(view->accent, kChipAccent);
    EXPECT_EQ(view->draw, c.tool == MapTool::Draw);
  }
}

struct MapToolChipHarness {
  test_support::UiHarness ui{1280, 800};
  TestRecord app;
  // Stays set until the test clears it, so every frame of a click sees Escape, not just the first.
  bool escape = false;
  MapToolStep last;

  void draw() {
    last = draw_map_tool_chip(map_tool_chip_frame(app, app, escape, kChipAccent), true);
    // Applied right after the draw, so the next frame of the same click is already built from the
    // changed record.
    apply_map_tool_chip_outcome(app, last.chip);
  }
  test_support::UiHarness::Draw drawer() {
    return [this] { draw(); };
  }
};

TEST(MapToolChip, TheDrawChipPicksPensAndUndoesAndClearsStrokes) {
  MapToolChipHarness h;
  h.app.tool = MapTool::Draw;
  // Since no pen has this colour, the colour checked after the click can only have come from the
  // pen that was pressed.
  h.app.draw_color = {10, 20, 30, 128};  // no pen of the four
  h.ui.frame(h.drawer());
  EXPECT_TRUE(h.last.crosshair);
  ASSERT_TRUE(h.ui.find(kMapToolChipId, "Draw"));
  ASSERT_TRUE(h.ui.find(kMapToolChipId, "· Esc cancels"));
  // No strokes: both buttons are disabled, the pens still work.
  EXPECT_TRUE(h.ui.click("Undo", h.drawer()));
  EXPECT_TRUE(h.ui.click("pen 2", h.drawer()));
  EXPECT_EQ(h.app.draw_color, (Rgba{255, 215, 60, 255}));

  // The older stroke starts at latitude 41 and the newer at 42, so the latitude left after one
  // Undo tells which of them was removed.
  h.app.draw_strokes = {DrawStroke{{{-88, 41}, {-87.9, 41.1}}, {255, 80, 80, 255}},
                        DrawStroke{{{-88, 42}, {-87.9, 42.1}}, {255, 80, 80, 255}}};
  ASSERT_TRUE(h.ui.click("Undo", h.drawer()));
  ASSERT_EQ(h.app.draw_strokes.size(), 1u);
  EXPECT_EQ(h.app.draw_strokes[0].points[0][1], 41) << "the newest stroke goes first";
  ASSERT_TRUE(h.ui.click("Undo", h.drawer()));
  EXPECT_TRUE(h.app.draw_strokes.empty());
  // Three strokes without points are enough here, as Clear has to empty the list whatever the
  // strokes hold.
  h.app.draw_strokes.resize(3);
  ASSERT_TRUE(h.ui.click("Clear", h.drawer()));
  EXPECT_TRUE(h.app.draw_strokes.empty());
  EXPECT_EQ(h.app.tool, MapTool::Draw) << "the tool stays until Escape";
}

TEST(MapToolChip, DisabledButtonsDoNothingAndOtherToolsShowOnlyTheLabels) {
  test_support::UiHarness ui{1280, 800};
  // The dereference relies on Draw having a chip; Interrogate would give an empty optional. There
  // is no record behind this view, so has_strokes changes only when the test sets it.
  auto view = *build_map_tool_chip(MapTool::Draw, kChipAccent, kMapToolPens[3], false);
  std::vector<MapToolChipOutcome> got;
  // The outcome of each frame is kept, because the one that carries the press need not be the
  // last. The view is captured by reference, so later edits to it reach this same lambda.
  const auto draw = [&] { got.push_back(host_map_tool_chip(view, map_tool_chip_corner({1280, 800}, {}), true)); };
  ui.frame(draw);
  // The click reports true even on a disabled button, so it proves only that the press was made.
  // The outcomes checked below show that nothing came of it.
  ASSERT_TRUE(ui.click("Undo", draw));
  ASSERT_TRUE(ui.click("Clear", draw));
  for (const auto& o : got) EXPECT_EQ(o, MapToolChipOutcome{}) << "no strokes: both are disabled";
  // The chip sits at the bottom right, left of the colour bar's labels and 8 px from the bottom.
  const auto clear = *ui.find(kMapToolChipId, "Clear");
  EXPECT_GT(clear.max_x, 1050);
  EXPECT_GT(clear.max_y, 740);
  EXPECT_LT(clear.max_x, 1280 - kLegendClearance);

  view.has_strokes = true;
  got.clear();
  ASSERT_TRUE(ui.click("Undo", draw));
  EXPECT_TRUE(std::ranges::any_of(got, [](const auto& o) { return o.undo; }));

  // The strokes flag is true this time, so the missing Undo is due to the tool and not to an empty
  // list.
  view = *build_map_tool_chip(MapTool::Measure, kChipAccent, kMapToolPens[3], true);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kMapToolChipId, "Measure"));
  EXPECT_TRUE(ui.find(kMapToolChipId, "click two points"));
  EXPECT_FALSE(ui.find(kMapToolChipId, "Undo"));
  EXPECT_FALSE(ui.find(kMapToolChipId, "pen 1"));
}

// Its corner stands left of the colour bar, raised above the time bar along
// the bottom; a control in the upper half or right of it leaves it be.
TEST(MapToolChip, TheCornerClearsTheColourBarAndTheTimeBar) {
  struct Case {
    const char* what;
    std::vector<PaneRect> floating;
    float y;
  };
  // With nothing in the way the corner is 8 above the bottom, 800 - 8 = 792. The time bar's top is
  // at 730 and the corner goes 6 above it, to 724. The chip at 100 to 150 lies above the middle,
  // 400, and so does not lift it.
  const Case cases[] = {
      {"nothing floats", {}, 792},
      {"the time bar", {{300, 730, 1000, 790}}, 724},
      {"a chip in the upper half", {{900, 100, 1100, 150}}, 792},
      {"a control right of the corner", {{1250, 700, 1280, 790}}, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImVec2 corner = map_tool_chip_corner({1280, 800}, c.floating);
    EXPECT_FLOAT_EQ(corner.x, 1280 - kLegendClearance - 4);
    EXPECT_FLOAT_EQ(corner.y, c.y);
  }
}

TEST(MapToolChip, EscapeEndsTheToolAndWinsOverTheChip) {
  MapToolChipHarness h;
  h.app.tool = MapTool::Draw;
  h.app.draw_strokes.resize(2);
  h.ui.frame(h.drawer());
  ASSERT_TRUE(h.ui.find(kMapToolChipId, "Clear"));
  // The rectangle is taken while the button is still drawn. Once Escape hides the chip the label
  // can no longer be found, so the press has to go to the remembered place.
  const auto clear = *h.ui.find(kMapToolChipId, "Clear");
  h.escape = true;
  EXPECT_TRUE(h.ui.click(clear, h.drawer()));
  EXPECT_EQ(h.app.tool, MapTool::Interrogate);
  EXPECT_EQ(h.app.draw_strokes.size(), 2u) << "the chip was not drawn, so its button did not run";
  EXPECT_FALSE(h.last.crosshair);
  h.ui.frame(h.drawer());
  EXPECT_FALSE(h.ui.find(kMapToolChipId, "Draw"));

  // With no tool Escape changes nothing; in streamer mode there is no chip.
  h.ui.frame(h.drawer());
  EXPECT_EQ(h.app.tool, MapTool::Interrogate);
  // Escape has to be released before the next tool is set. Otherwise it would end Measure, and the
  // chip would be gone for that reason instead of streamer mode.
  h.escape = false;
  h.app.tool = MapTool::Measure;
  h.app.ui->streamer_mode = true;
  h.ui.frame(h.drawer());
  EXPECT_FALSE(h.ui.find(kMapToolChipId, "Measure"));
  EXPECT_FALSE(h.last.crosshair);
}

}  // namespace
}  // namespace gustline
