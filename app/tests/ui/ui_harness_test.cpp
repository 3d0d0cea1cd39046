// The headless UI harness driving the recorded widgets like a user: items
// found by window and label, typing, keys, combos, sliders, drags and
// checkboxes, each through the app/ui/ui_record helpers.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

struct HarnessForm {
  std::string name;
  bool entered = false;  // Enter pressed in the name field
  bool subscribed = false;
  std::size_t colour = 0;
  float opacity = 0.5f;
  int count = 5;
  std::uint32_t seconds = 60;
  std::string other;  // the second window's field of the same label
};

constexpr std::array<std::string_view, 3> kHarnessColours = {"Red", "Green", "Blue"};

class UiHarnessDriving : public ::testing::Test {
 protected:
  test_support::UiHarness ui{800, 600};
  HarnessForm form;

  test_support::UiHarness::Draw draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 600));
      ImGui::Begin("Form");
      if (ui_input_text_with_hint("Name", "your name", &form.name, ImGuiInputTextFlags_EnterReturnsTrue))
        form.entered = true;
      ui_checkbox("Subscribe", &form.subscribed);
      ui_combo("Colour", &form.colour, kHarnessColours);
      ImGui::SetNextItemWidth(200);
      ui_slider_float("Opacity", &form.opacity, 0.0f, 1.0f);
      ImGui::SetNextItemWidth(200);
      ui_slider_int("Count", &form.count, 0, 10);
      const std::uint32_t lo = 5, hi = 3600;
      ImGui::SetNextItemWidth(100);
      ui_drag_scalar("Seconds", ImGuiDataType_U32, &form.seconds, 1.0f, &lo, &hi, "%u s");
      ImGui::End();
      ImGui::SetNextWindowPos(ImVec2(420, 0));
      ImGui::SetNextWindowSize(ImVec2(360, 200));
      ImGui::Begin("Other");
      ui_input_text_with_hint("Name", "", &form.other);
      ImGui::End();
    };
  }
};

TEST_F(UiHarnessDriving, FindsItemsByWindowAndLabel) {
  ui.frame(draw());
  const auto form_name = ui.find("Form", "Name");
  const auto other_name = ui.find("Other", "Name");
  ASSERT_TRUE(form_name && other_name);
  EXPECT_LT(form_name->max_x, 420);
  EXPECT_GE(other_name->min_x, 420);
  EXPECT_FALSE(ui.find("Other", "Subscribe"));
  EXPECT_FALSE(ui.find("Form", "Nothing"));

  ASSERT_TRUE(ui.type_text("Name", "a", draw()));  // the first drawn: the Form's
  ASSERT_TRUE(ui.click(*ui.find("Other", "Name"), draw()));
  ImGui::GetIO().AddInputCharactersUTF8("b");
  ui.frame(draw());
  EXPECT_EQ(form.name, "a");
  EXPECT_EQ(form.other, "b");
}

TEST_F(UiHarnessDriving, TypesTextAndPressesKeys) {
  ui.frame(draw());
  ASSERT_TRUE(ui.type_text("Name", "K\xC3\xB6ln 42", draw()));  // UTF-8 arrives whole
  EXPECT_EQ(form.name, "K\xC3\xB6ln 42");
  EXPECT_FALSE(form.entered);
  ui.press_key(ImGuiKey_Backspace, draw());
  EXPECT_EQ(form.name, "K\xC3\xB6ln 4");
  ui.press_key(ImGuiKey_Enter, draw());
  EXPECT_TRUE(form.entered);
  EXPECT_FALSE(ui.type_text("No such field", "x", draw()));
}

TEST_F(UiHarnessDriving, ChecksBoxesPicksCombosAndMovesSliders) {
  ui.frame(draw());
  ASSERT_TRUE(ui.click("Subscribe", draw()));
  EXPECT_TRUE(form.subscribed);
  ASSERT_TRUE(ui.click("Subscribe", draw()));
  EXPECT_FALSE(form.subscribed);

  EXPECT_FALSE(ui.find("Colour/Blue"));  // the options are drawn only while the list is open
  ASSERT_TRUE(ui.pick("Colour", "Blue", draw()));
  EXPECT_EQ(form.colour, 2u);
  EXPECT_FALSE(ui.find("Colour/Blue"));  // picking closed it
  EXPECT_FALSE(ui.pick("Colour", "Purple", draw()));
  EXPECT_EQ(form.colour, 2u);

  // A slider takes the value under the pointer (the grab's half width off at the ends).
  ASSERT_TRUE(ui.click_at("Opacity", 0.75f, draw()));
  EXPECT_NEAR(form.opacity, 0.75f, 0.05f);
  ASSERT_TRUE(ui.click_at("Count", 0.0f, draw()));
  EXPECT_EQ(form.count, 0);
  ASSERT_TRUE(ui.click_at("Count", 1.0f, draw()));
  EXPECT_EQ(form.count, 10);

  // A drag changes the value by about a step per point moved, past ImGui's
  // small start threshold.
  ASSERT_TRUE(ui.drag("Seconds", 40, 0, draw()));
  EXPECT_GT(form.seconds, 60u + 30u);
  EXPECT_LE(form.seconds, 60u + 40u);
  ASSERT_TRUE(ui.drag("Seconds", -400, 0, draw()));
  EXPECT_EQ(form.seconds, 5u);  // held at its lower bound
}

}  // namespace
}  // namespace gustline
