// The pane's tooltip in the headless UI harness: shown only over an item,
// texts as they stand, two items under the pointer in order.

#include "app/ui/map_pane/pane_tooltip.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/tests/ui_harness.hpp"

namespace {

struct PaneTooltipScene {
  std::vector<gustline::HoverText> boxes;
  void draw() const {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("pane window");
    ImGui::InvisibleButton("pane", {380, 260});
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    gustline::show_pane_hover_tooltips(boxes, hovered, mouse.x, mouse.y);
    ImGui::End();
  }
};

std::vector<std::string> pane_tooltip_texts(const test_support::UiHarness& ui,
                                            const std::vector<std::string>& candidates) {
  std::vector<std::string> found;
  for (const auto& text : candidates) {
    if (ui.find(text)) found.push_back(text);
  }
  return found;
}

TEST(PaneTooltip, OnlyOverAnItemAndEveryItemUnderThePointerInOrder) {
  test_support::UiHarness ui;
  PaneTooltipScene scene;
  scene.boxes = {{100, 100, 120, 120, "PIREP UA /OV OKC\nMOD TURB"},
                 {110, 110, 130, 130, "PIREP UUA /OV OKC\n\nSEV ICE"},
                 {200, 200, 210, 210, "Spotter 100%n%s"}};
  const std::vector<std::string> all = {scene.boxes[0].text, scene.boxes[1].text, scene.boxes[2].text};
  const auto draw = [&] { scene.draw(); };

  ui.mouse_to(50, 50);  // on the pane, on no item
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(pane_tooltip_texts(ui, all).empty());

  ui.mouse_to(115, 115);  // on both pilot reports
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_EQ(pane_tooltip_texts(ui, all), (std::vector<std::string>{all[0], all[1]}));
  const auto first = ui.find(all[0]), second = ui.find(all[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->window, second->window);
  EXPECT_LT(first->min_y, second->min_y);
  // Two lines, and three with the empty one between.
  const float line = ImGui::GetTextLineHeight();
  EXPECT_NEAR(first->max_y - first->min_y, 2 * line, 1.0f);
  EXPECT_NEAR(second->max_y - second->min_y, 3 * line, 1.0f);

  // A name holding format directives is drawn as it stands, on one line.
  ui.mouse_to(205, 205);
  ui.frame(draw);
  ui.frame(draw);
  const auto spotter = ui.find(all[2]);
  ASSERT_TRUE(spotter);
  EXPECT_NEAR(spotter->max_y - spotter->min_y, line, 1.0f);
  EXPECT_GT(spotter->max_x - spotter->min_x, ImGui::CalcTextSize("Spotter 100").x);

  // Over an item but outside the pane: no tooltip.
  scene.boxes = {{390, 290, 399, 299, "outside"}};
  ui.mouse_to(395, 295);
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_FALSE(ui.find("outside"));
}

}  // namespace
