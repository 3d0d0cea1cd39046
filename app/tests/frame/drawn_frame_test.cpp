// Telling a frame that draws nothing new from one that does, on the
// toolkit's own draw lists in the headless harness.

#include "app/frame/drawn_frame.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <string>

#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

void drawn_frame_noop(const ImDrawList*, const ImDrawCmd*) {}

TEST(DrawnFrame, OnlyAFrameThatDrawsSomethingElseIsNew) {
  test_support::UiHarness ui;
  std::string label = "Reload";
  int paint_data = 0;
  const auto draw = [&] {
    ImGui::SetNextWindowPos({20, 20});
    ImGui::SetNextWindowSize({200, 120});
    ImGui::Begin("Panel");
    ui_button(label.c_str());
    // A pane's paint: its data is new every frame.
    ImGui::GetWindowDrawList()->AddCallback(drawn_frame_noop,
                                            reinterpret_cast<void*>(static_cast<std::intptr_t>(++paint_data)));
    ImGui::End();
  };
  DrawnFrame drawn;
  ui.mouse_to(600, 600);
  ui.frame(draw);
  EXPECT_FALSE(drawn.same_as_last(*ImGui::GetDrawData())) << "the first frame";
  // A window is laid out in its first frames: from the next on it stands.
  ui.frame(draw);
  drawn.same_as_last(*ImGui::GetDrawData());
  ui.frame(draw);
  ASSERT_TRUE(drawn.same_as_last(*ImGui::GetDrawData())) << "nothing moved";

  const auto button = ui.find("Reload");
  ASSERT_TRUE(button);
  ui.mouse_to((button->min_x + button->max_x) / 2, (button->min_y + button->max_y) / 2);
  ui.frame(draw);
  EXPECT_FALSE(drawn.same_as_last(*ImGui::GetDrawData())) << "the button lights up under the pointer";
  ui.frame(draw);
  EXPECT_TRUE(drawn.same_as_last(*ImGui::GetDrawData()));

  label = "Reload!";
  ui.frame(draw);
  EXPECT_FALSE(drawn.same_as_last(*ImGui::GetDrawData())) << "another text";
  ui.frame(draw);
  EXPECT_TRUE(drawn.same_as_last(*ImGui::GetDrawData()));
  drawn.forget();
  ui.frame(draw);
  EXPECT_FALSE(drawn.same_as_last(*ImGui::GetDrawData())) << "forgotten";
}

}  // namespace
}  // namespace gustline
