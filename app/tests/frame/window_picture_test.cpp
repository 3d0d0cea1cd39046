// A frame painted again only where it changed, over the picture of the
// frame before (the target's own, or the picture kept beside it and copied
// over), shows the pixels the same frame painted whole does: the changed
// area covers every changed command, and the commands over and under it are
// painted again in their order.

#include "app/frame/window_picture.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <array>

#include "app/tests/gl_window_shell.hpp"
#include "app/tests/ui_harness.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

struct PictureScene {
  float box_x = 300;
  ImU32 box = IM_COL32(200, 30, 30, 255);
  const char* label = "Reload";
  float line_width = 2;
};

void draw_picture_scene(const PictureScene& s) {
  ImDrawList* under = ImGui::GetBackgroundDrawList();
  under->AddRectFilled({0, 0}, {640, 480}, IM_COL32(20, 40, 60, 255));
  under->AddRectFilled({s.box_x, 200}, {s.box_x + 60, 240}, s.box);
  // Half-transparent shapes over the box, unchanged themselves.
  under->AddCircleFilled({s.box_x + 30, 220}, 25, IM_COL32(255, 255, 255, 90));
  under->AddPolyline(std::array<ImVec2, 3>{ImVec2{100, 300}, ImVec2{340, 210}, ImVec2{500, 320}}.data(), 3,
                     IM_COL32(255, 40, 40, 255), 0, s.line_width);
  ImGui::SetNextWindowPos({360, 40});
  ImGui::SetNextWindowSize({200, 100});
  ImGui::Begin("Panel");
  ImGui::TextUnformatted(s.label);
  ImGui::End();
}

TEST(WindowPicture, AFramePaintedWhereItChangedEqualsTheFramePaintedWhole) {
  const struct {
    const char* what;
    void (*change)(PictureScene&);
  } cases[] = {
      {"a box moved under shapes", [](PictureScene& s) { s.box_x = 330; }},
      {"a box's colour", [](PictureScene& s) { s.box = IM_COL32(30, 200, 30, 255); }},
      {"a pulsing line", [](PictureScene& s) { s.line_width = 4; }},
      {"a text in a window", [](PictureScene& s) { s.label = "Reloaded"; }},
  };
  using Painting = test_support::GlWindowShell::Painting;
  for (const Painting painting : {Painting::changed_area, Painting::kept_picture})
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(painting == Painting::changed_area ? "painted onto a target that keeps the frame"
                                                    : "painted into the kept picture, copied whole");
    test_support::UiHarness ui(640, 480);
    GUSTLINE_REQUIRE_GL_SHELL_PAINTING(shell, 640, 480, painting);
    PictureScene scene;
    const FrameOutcome still;
    // The windows take their place in their first frames.
    for (int i = 0; i < 3; ++i) {
      shell.begin_frame();
      ui.frame([&] { draw_picture_scene(scene); });
      shell.end_frame(still);
    }
    c.change(scene);
    shell.begin_frame();
    ui.frame([&] { draw_picture_scene(scene); });
    ASSERT_TRUE(shell.end_frame(still));
    ASSERT_TRUE(shell.last_area());
    const DrawnArea area = *shell.last_area();
    EXPECT_LT((area.max_x - area.min_x) * (area.max_y - area.min_y), 640.0f * 480.0f / 4)
        << "a small change paints a small area";
    const auto partial = shell.pixels();

    shell.forget();
    shell.begin_frame();
    ui.frame([&] { draw_picture_scene(scene); });
    ASSERT_TRUE(shell.end_frame(still));
    const auto whole = shell.pixels();
    ASSERT_EQ(partial.size(), whole.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differ += partial[i] != whole[i];
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
}  // namespace gustline
