// The pane walk's layout: rectangles by pane count and area shape, the
// outline colours, linked cameras; and the walk itself through the harness.

#include "app/pane/pane_layout.hpp"

#include <gtest/gtest.h>

#include "app/frame/pane_frame.hpp"
#include "app/state/app.hpp"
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
  App app;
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

}  // namespace
}  // namespace gustline
