// The pane walk's layout: rectangles by pane count and area shape, the
// outline colours, linked cameras; and the walk itself through the harness.

#include "app/pane/pane_layout.hpp"

#include <gtest/gtest.h>

#include "app/frame/map_area.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

TEST(PaneLayout, RectanglesByCountAndShape) {
  struct Case {
    const char* name;
    PaneRect area;
    std::size_t panes;
    std::vector<PaneRect> rects;
  };
  const Case cases[] = {
      {"one", {0, 0, 1000, 600}, 1, {{0, 0, 1000, 600}}},
      {"side by side", {0, 0, 1000, 600}, 2, {{0, 0, 499, 600}, {501, 0, 1000, 600}}},
      {"stacked when square", {0, 0, 600, 600}, 2, {{0, 0, 600, 299}, {0, 301, 600, 600}}},
      {"offset area", {10, 20, 1010, 620}, 2, {{10, 20, 509, 620}, {511, 20, 1010, 620}}},
      {"three leave the last cell empty",
       {0, 0, 1002, 602},
       3,
       {{0, 0, 500, 300}, {502, 0, 1002, 300}, {0, 302, 500, 602}}},
      {"five draw four",
       {0, 0, 1002, 602},
       5,
       {{0, 0, 500, 300}, {502, 0, 1002, 300}, {0, 302, 500, 602}, {502, 302, 1002, 602}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pane_rectangles(c.area, c.panes), c.rects) << c.name;
}

TEST(PaneLayout, OutlineColoursAndLinkedCameras) {
  using C = std::array<std::uint8_t, 4>;
  EXPECT_EQ(active_pane_outline(UiTheme::Oled, std::nullopt), (C{77, 163, 255, 255}));
  EXPECT_EQ(active_pane_outline(UiTheme::Synthwave, std::nullopt), (C{255, 61, 158, 255}));
  EXPECT_EQ(active_pane_outline(UiTheme::HighContrast, std::nullopt), (C{255, 230, 0, 255}));
  EXPECT_EQ(active_pane_outline(UiTheme::Aurora, std::array<std::uint8_t, 3>{1, 2, 3}), (C{1, 2, 3, 255}));

  std::vector<Pane> panes(2);
  panes[1].center_x = 0.2;
  panes[1].zoom = 11;
  link_pane_cameras(panes, 5);  // past the list: the last pane leads
  EXPECT_EQ(panes[0].center_x, 0.2);
  EXPECT_EQ(panes[0].zoom, 11);
}

TEST(PaneWalk, TwoPanesShareTheAreaAndTheActiveSizeIsTheViewport) {
  TestRecord app;
  app.panes = {new_pane(std::nullopt, 0.5, 0.5, 4), new_pane(std::nullopt, 0.3, 0.4, 6)};
  app.active_pane = 1;
  overlay_on(app.overlays, OverlayKind::LinkCameras) = true;
  test_support::UiHarness ui(1000, 600);
  ui.frame([&] { draw_map_area(app); });
  const auto left = ui.find("map", "pane 0"), right = ui.find("map", "pane 1");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(right->min_x - left->max_x, kPaneGap);
  EXPECT_EQ(app.map_viewport_size[0], 499.0f);
  EXPECT_EQ(app.panes[0].zoom, 6);
}

// The readout beside the pointer in a 1280 x 800 pane with the time bar at
// its bottom middle: never over the colour bar, the right edge or the bar.
TEST(PaneReadout, StandsBesideThePointerClearOfTheColourBarAndTheControls) {
  const PaneRect pane{0, 0, 1280, 800};
  const std::vector<PaneRect> controls{{340, 700, 940, 788}};
  const float bar_left = pane.max_x - kLegendClearance;
  struct Case {
    const char* what;
    ScreenPoint pointer;
    float w, h;
    ScreenPoint at;
  };
  const Case cases[] = {
      {"room below right", {400, 300}, 200, 60, {416, 316}},
      {"by the colour bar: below left", {1200, 300}, 200, 60, {984, 316}},
      {"over the colour bar itself: held left of it", {1250, 300}, 200, 60, {1008, 316}},
      {"above the time bar: above right", {500, 660}, 200, 60, {516, 584}},
      {"at the bottom right corner: held inside", {1270, 795}, 200, 60, {1008, 740}},
      {"wider than the area: held at its left edge", {600, 300}, 1400, 60, {0, 316}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenPoint at = place_pane_readout(c.pointer, c.w, c.h, pane, controls);
    EXPECT_FLOAT_EQ(at.x, c.at.x);
    EXPECT_FLOAT_EQ(at.y, c.at.y);
    if (c.w < bar_left) {
      EXPECT_LE(at.x + c.w, bar_left) << "over the colour bar";
    }
    EXPECT_LE(at.y + c.h, pane.max_y);
    EXPECT_GE(at.x, pane.min_x);
  }
}

// The pane's status line along its bottom left rises above the time bar when
// the bar stands in its span, and stays at the bottom when it does not.
TEST(PaneStatusLine, RisesAboveTheTimeBarInItsSpan) {
  const PaneRect pane{0, 0, 1280, 800};
  const auto bottom = [&](float width, std::span<const PaneRect> controls) {
    const PaneLinePlace at = pane_status_line_place(pane, 800, width, 24, controls);
    EXPECT_FLOAT_EQ(at.left, 8) << "a low control moved the line sideways";
    return at.bottom;
  };
  const std::vector<PaneRect> time_bar{{100, 712, 1180, 788}};
  EXPECT_LE(bottom(292, time_bar), 712.0f);
  EXPECT_FLOAT_EQ(bottom(82, time_bar), 800.0f) << "the bar is not in its span";
  // A second control stacked just above the first is passed as well.
  const std::vector<PaneRect> stacked{{100, 712, 1180, 788}, {200, 670, 600, 708}};
  EXPECT_LE(bottom(292, stacked), 670.0f);
  EXPECT_FLOAT_EQ(bottom(292, {}), 800.0f);
  // The line above another starts at that one's top.
  EXPECT_FLOAT_EQ(pane_status_line_place(pane, 776, 292, 24, {}).bottom, 776.0f);
}

// A control that reaches up past the pane's middle (the side panel from the
// top down to the time bar) is not risen above: the line stands right of it,
// still above the time bar where the bar is in its span; with no room right
// of it the line stays where it reached.
TEST(PaneStatusLine, StandsRightOfATallPanel) {
  const PaneRect pane{0, 0, 1280, 800};
  struct Case {
    const char* name;
    std::vector<PaneRect> controls;
    float width;
    float left, bottom;  // the bottom at most this
  };
  const std::vector<Case> cases{
      {"the panel alone", {{0, 40, 380, 790}}, 400, 388, 800},
      {"the panel and the time bar beside it", {{0, 40, 380, 790}, {300, 712, 1180, 788}}, 400, 388, 708},
      {"the panel and a drawer page right of it", {{0, 40, 380, 790}, {380, 60, 760, 800}}, 300, 768, 800},
      {"no room right of the panel", {{0, 40, 1100, 790}}, 400, 8, 800},
      {"the panel and the button column", {{0, 40, 380, 790}, {1000, 40, 1100, 790}}, 800, 388, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaneLinePlace at = pane_status_line_place(pane, 800, c.width, 24, c.controls);
    EXPECT_FLOAT_EQ(at.left, c.left);
    EXPECT_LE(at.bottom, c.bottom);
    const PaneRect line{at.left, at.bottom - 24, std::min(at.left + c.width, at.right), at.bottom};
    for (const PaneRect& k : c.controls)
      if (c.left > 8) {
        EXPECT_FALSE(line.min_x < k.max_x && k.min_x < line.max_x && line.min_y < k.max_y && k.min_y < line.max_y)
            << "the line meets (" << k.min_x << "," << k.min_y << ")-(" << k.max_x << "," << k.max_y << ")";
      }
    EXPECT_GE(at.bottom, 24.0f);
  }
}

}  // namespace
}  // namespace gustline
