// The field legend's boxes in the pane's top-left corner, as the whole frame
// lays them out with the KLOT volume loaded: clear of the pill, whether it
// carries a line naming a failing feed or not, of the side panel, and of the
// side drawer's page (Settings) from its header down.

#include <gtest/gtest.h>

#include <string>

#include <fmt/core.h>

#include "app/frame/radar_overlays.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/tests/frame/loaded_screen.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// The legend's boxes as the frame draws them: their filled rectangles in
// the boxes' fill.
std::vector<PaneRect> field_legend_layout_boxes(const App& app) {
  std::vector<PaneRect> out;
  for (const Shape& shape : pane_legend_shapes(app, 0, {0, 0, 1280, 800}))
    if (const auto* r = std::get_if<RectShape>(&shape);
        r && r->thickness == 0 && r->colour == ShapeColour{12, 14, 18, 255})
      out.push_back({r->min_x, r->min_y, r->max_x, r->max_y});
  return out;
}

std::optional<test_support::DrawnWindow> field_legend_layout_window(const LoadedScreen& s, std::string_view name) {
  for (const auto& w : s.ui.drawn_windows())
    if (w.name == name) return w;
  return std::nullopt;
}

TEST(FieldLegendLayout, TheBoxesStandClearOfThePillThePanelAndTheDrawer) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  struct Case {
    const char* name;
    bool failing;  // the pane's radar fetch failing: the pill names it on a line of its own
    bool panel;
    bool settings = false;  // the Settings page open in the side drawer
  };
  const Case cases[] = {
      {"the pill alone", false, false},
      {"the pill naming a failing fetch", true, false},
      {"the panel open", false, true},
      {"the panel open, a fetch failing", true, true},
      {"the Settings page open", false, false, true},
      {"the Settings page open, a fetch failing", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedScreen s(scan);
    Pane& pane = s.app.panes[0];
    // The hail grid's legend, its line of the field's time under it.
    pane.fields_on = {GridOverlayKind::Mesh};
    if (c.failing) {
      pane.error = "HTTP 503 from the archive";
      pane.next_try = std::chrono::floor<std::chrono::milliseconds>(s.app.clock->now() + std::chrono::hours(1));
    }
    if (c.panel) s.act(pa::TogglePanel{});
    if (c.settings) s.act(pa::OpenWindow{WindowKind::Settings});
    s.settle();
    ImGui::SetCurrentContext(s.ui.context());
    const auto pill = field_legend_layout_window(s, "##pill");
    ASSERT_TRUE(pill);
    if (c.settings) {
      const auto header = field_legend_layout_window(s, kDrawerHeaderId);
      ASSERT_TRUE(header) << "the drawer's header";
      ASSERT_LT(header->min_y, 60.0f + 46) << "the header stands where the legend's first box would";
    }
    // The case is the one the legend used to lie under.
    if (c.failing && !c.panel && !c.settings) {
      // Its row of failing feeds reaches down over the first box's place
      // (the box stands at 60 when nothing is above it).
      ASSERT_GT(pill->max_y, 60.0f) << "the pill holds no line of the failing fetch";
    }
    const auto boxes = field_legend_layout_boxes(s.app);
    ASSERT_GE(boxes.size(), 2u) << "the legend and its time line";
    for (const PaneRect& b : boxes) {
      const UiItem box{.label = "legend box", .min_x = b.min_x, .min_y = b.min_y, .max_x = b.max_x,
                       .max_y = b.max_y, .window = "map"};
      std::string over;
      for (const auto& name : s.ui.windows_over(box))
        if (!name.starts_with("##toasts")) over += " " + name;
      EXPECT_EQ(over, "") << fmt::format("the box ({}, {})-({}, {}) under", b.min_x, b.min_y, b.max_x, b.max_y);
      EXPECT_LE(b.max_y, 800.0f);
      EXPECT_LE(b.max_x, 1280.0f);
    }
  }
}

}  // namespace
}  // namespace gustline
