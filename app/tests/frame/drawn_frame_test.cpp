// Telling a frame that draws nothing new from one that does, on the
// toolkit's own draw lists in the headless harness.

#include "app/frame/drawn_frame.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Where a frame differs from the last: only the commands that changed count,
// each where it stood before and where it stands now.
TEST(DrawnFrame, TheChangedAreaCoversWhatChangedAndNothingElse) {
  struct Scene {
    float box_x = 300;
    ImU32 box = IM_COL32(200, 0, 0, 255);
    bool second_window = false;
  };
  struct Case {
    const char* what;
    void (*change)(Scene&);
    std::optional<DrawnArea> area;  // none: the same frame
  };
  // A 40 x 20 box at (300, 400) on an 800 x 600 display; another box far
  // from it stands still.
  const Case cases[] = {
      {"nothing", [](Scene&) {}, std::nullopt},
      {"the box's colour", [](Scene& s) { s.box = IM_COL32(0, 200, 0, 255); }, DrawnArea{299, 399, 341, 421}},
      {"the box moved", [](Scene& s) { s.box_x = 310; }, DrawnArea{299, 399, 351, 421}},
      {"another window", [](Scene& s) { s.second_window = true; }, DrawnArea{0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::UiHarness ui(800, 600);
    Scene scene;
    int paint_data = 0;
    const auto draw = [&] {
      ImDrawList* list = ImGui::GetBackgroundDrawList();
      list->AddRectFilled({scene.box_x, 400}, {scene.box_x + 40, 420}, scene.box);
      list->AddRectFilled({600, 100}, {650, 150}, IM_COL32(0, 0, 200, 255));
      list->AddCallback(drawn_frame_noop, reinterpret_cast<void*>(static_cast<std::intptr_t>(++paint_data)));
      if (scene.second_window) {
        ImGui::SetNextWindowPos({20, 20});
        ImGui::SetNextWindowSize({100, 60});
        ImGui::Begin("Second");
        ImGui::End();
      }
    };
    DrawnFrame drawn;
    for (int i = 0; i < 3; ++i) {
      ui.frame(draw);
      drawn.changed_area(*ImGui::GetDrawData());
    }
    c.change(scene);
    ui.frame(draw);
    const auto area = drawn.changed_area(*ImGui::GetDrawData());
    ASSERT_EQ(area.has_value(), c.area.has_value());
    if (area) {
      const auto shown = drawn_area_in_display(*area, *ImGui::GetDrawData());
      ASSERT_TRUE(shown);
      EXPECT_EQ(*shown, *c.area) << shown->min_x << "," << shown->min_y << " " << shown->max_x << "," << shown->max_y;
    }
  }
}

// Over a run of frames where one list changes and the others stand, each
// frame is told against the one before it, whichever lists changed in the
// frames between: a list that stood still is compared with the copy kept when
// it last changed, and one that comes back to an older look is new again.
TEST(DrawnFrame, EachFrameOfARunIsToldAgainstTheOneBeforeIt) {
  struct Look {
    float readout_x;        // a 40 x 20 box on the foreground list
    ImU32 outline;          // a 50 x 50 box on the background list
  };
  constexpr ImU32 kRed = IM_COL32(200, 0, 0, 255), kAmber = IM_COL32(220, 160, 0, 255);
  struct Step {
    const char* what;
    Look look;
    std::optional<DrawnArea> area;  // none: the same frame
  };
  const Step steps[] = {
      {"the readout moves", {310, kRed}, DrawnArea{299, 399, 351, 421}},
      {"it rests", {310, kRed}, std::nullopt},
      {"it goes back", {300, kRed}, DrawnArea{299, 399, 351, 421}},
      {"the outline turns amber", {300, kAmber}, DrawnArea{599, 99, 651, 151}},
      {"the readout moves again", {310, kAmber}, DrawnArea{299, 399, 351, 421}},
      {"the outline turns red again", {310, kRed}, DrawnArea{599, 99, 651, 151}},
      {"both rest", {310, kRed}, std::nullopt},
      {"both change", {300, kAmber}, DrawnArea{299, 99, 651, 421}},
  };
  test_support::UiHarness ui(800, 600);
  Look look{300, kRed};
  int paint_data = 0;
  const auto draw = [&] {
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    back->AddRectFilled({600, 100}, {650, 150}, look.outline);
    back->AddCallback(drawn_frame_noop, reinterpret_cast<void*>(static_cast<std::intptr_t>(++paint_data)));
    ImGui::GetForegroundDrawList()->AddRectFilled({look.readout_x, 400}, {look.readout_x + 40, 420},
                                                  IM_COL32(30, 30, 30, 255));
  };
  DrawnFrame drawn;
  for (int i = 0; i < 3; ++i) {
    ui.frame(draw);
    drawn.changed_area(*ImGui::GetDrawData());
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    look = step.look;
    ui.frame(draw);
    const auto area = drawn.changed_area(*ImGui::GetDrawData());
    ASSERT_EQ(area.has_value(), step.area.has_value());
    if (!area) continue;
    const auto shown = drawn_area_in_display(*area, *ImGui::GetDrawData());
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, *step.area) << shown->min_x << "," << shown->min_y << " " << shown->max_x << "," << shown->max_y;
  }
}

// Clipped to an area, no command paints outside it, and no triangle wholly
// outside its command's clip is left to paint.
TEST(DrawnFrame, ClippingTheListsKeepsEveryCommandInsideTheArea) {
  test_support::UiHarness ui(800, 600);
  ui.frame([] {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->AddRectFilled({10, 10}, {700, 500}, IM_COL32(200, 0, 0, 255));
    // Far from the area, in the same command: its two triangles go.
    list->AddRectFilled({500, 300}, {520, 320}, IM_COL32(0, 0, 200, 255));
    // Its edge a pixel from the area's: kept.
    list->AddRectFilled({201, 60}, {220, 70}, IM_COL32(0, 0, 200, 255));
    // A second clip makes a command of its own.
    list->PushClipRect({150, 0}, {800, 600});
    list->AddRectFilled({10, 10}, {700, 500}, IM_COL32(0, 200, 0, 255));
    list->PopClipRect();
  });
  ImDrawData& data = *ImGui::GetDrawData();
  const DrawnArea area{100, 50, 200, 80};
  std::vector<unsigned int> before;
  for (int i = 0; i < data.CmdListsCount; ++i)
    for (const ImDrawCmd& cmd : data.CmdLists[i]->CmdBuffer) before.push_back(cmd.ElemCount);
  clip_draw_data(data, area);
  std::vector<unsigned int> after;
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      after.push_back(cmd.ElemCount);
      EXPECT_GE(cmd.ClipRect.x, area.min_x);
      EXPECT_GE(cmd.ClipRect.y, area.min_y);
      EXPECT_LE(cmd.ClipRect.z, area.max_x);
      EXPECT_LE(cmd.ClipRect.w, area.max_y);
      for (unsigned int k = 0; k < cmd.ElemCount; k += 3) {
        float x0 = 1e9f, x1 = -1e9f;
        for (unsigned int j = 0; j < 3; ++j) {
          const float x = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + k + j)])].pos.x;
          x0 = std::min(x0, x), x1 = std::max(x1, x);
        }
        EXPECT_TRUE(x1 >= cmd.ClipRect.x - 1 && x0 <= cmd.ClipRect.z + 1) << "a triangle from " << x0 << " to " << x1;
      }
    }
  }
  ASSERT_EQ(after.size(), before.size());
  EXPECT_GT(after.size(), 1u);
  // The first command: the big rectangle and the one near the area stay,
  // the far one goes.
  EXPECT_EQ(after[0], before[0] - 6);
}

}  // namespace
}  // namespace gustline
