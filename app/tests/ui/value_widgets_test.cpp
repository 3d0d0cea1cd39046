// The sparkline's layout and labels, the optional value's text, and the value
// card's cut caption with its tooltip in the headless harness.

#include "app/ui/widgets/value_widgets.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>
#include <string>
#include <vector>

#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

// The rectangle is given as left, top, right, bottom. With the inset, 10 to 110 across becomes 14
// to 106, and a bottom of 54 puts the flat line at 50.
TEST(Sparkline, PointsInsetByFourAndTheExtremesAtTheRight) {
  {
    SCOPED_TRACE("fewer than two values");
    EXPECT_TRUE(sparkline_layout(std::vector<float>{}, 0, 0, 100, 34).no_data);
    EXPECT_TRUE(sparkline_layout(std::vector<float>{5}, 0, 0, 100, 34).points.empty());
  }
  const auto flat = sparkline_layout(std::vector<float>{7, 7}, 10, 20, 110, 54);
  ASSERT_EQ(flat.points.size(), 2u);
  EXPECT_FLOAT_EQ(flat.points[0].x, 14);
  EXPECT_FLOAT_EQ(flat.points[1].x, 106);
  EXPECT_FLOAT_EQ(flat.points[0].y, 50) << "a constant series lies on the bottom inset";
  EXPECT_FLOAT_EQ(flat.points[1].y, 50);
  EXPECT_EQ(flat.max_label, "7");
  EXPECT_EQ(flat.min_label, "7");

  // Three values split the inset width 4 to 96 into equal steps, which puts the middle one at x =
  // 50. Labels are rounded to whole numbers, 61.6 to 62 and 52.4 to 52, while the points use the
  // unrounded extremes.
  const auto trend = sparkline_layout(std::vector<float>{52.4f, 61.6f, 55.0f}, 0, 0, 100, 34);
  EXPECT_EQ(trend.max_label, "62");
  EXPECT_EQ(trend.min_label, "52");
  EXPECT_FLOAT_EQ(trend.points[1].y, 4) << "the maximum 4 points below the top";
  EXPECT_FLOAT_EQ(trend.points[0].y, 30) << "the minimum 4 points above the bottom";
  EXPECT_FLOAT_EQ(trend.points[1].x, 50);
}

TEST(OptionalValueText, DigitsUnitsTiesToEvenAndAbsence) {
  struct Case {
    std::optional<float> value;
    int digits;
    const char* unit;
    const char* want;
  };
  // 3.25 and 2.5 are exact in binary, so they are real ties and go to the even digit, 3.2 and 2.
  // An absent value is a bare dash without its unit.
  const Case cases[] = {
      {3.24f, 1, " NM", "3.2 NM"}, {3.25f, 1, " NM", "3.2 NM"}, {3.36f, 1, "", "3.4"},
      {1.75f, 2, " in", "1.75 in"}, {65.0f, 0, "%", "65%"},    {42.0f, 0, "", "42"},
      {2.5f, 0, "", "2"},          {std::nullopt, 1, " NM", "—"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(format_optional_value(c.value, c.digits, c.unit), c.want);
  }
}

TEST(ValueCard, ALongCaptionIsCutAndShownWholeOnHover) {
  test_support::UiHarness ui{600, 400};
  const std::string caption = "Maximum expected hail size in the last volume";
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("cards");
    ui_card_frame(caption, "1.75 in");
    ui_card_frame("VIL", "42 kg/m²");
    ImGui::End();
  };
  ui.frame(draw);
  const auto card = ui.find("cards", "card " + caption);
  const auto vil = ui.find("cards", "card VIL");
  ASSERT_TRUE(card && vil);
  EXPECT_GE(vil->max_x - vil->min_x, 108 + 16) << "at least 108 points of content";
  EXPECT_NEAR(card->max_x - card->min_x, vil->max_x - vil->min_x, 0.5) << "the long caption does not widen its card";
  // The card is recorded under "card " plus its caption, so the bare caption can match nothing but
  // the tooltip.
  EXPECT_FALSE(ui.find(caption)) << "no tooltip before the pointer comes";
  ui.mouse_to(vil->min_x + 12, vil->min_y + 9);
  ui.frame(draw);
  EXPECT_FALSE(ui.find("VIL")) << "a caption that fits has no tooltip";
  ui.mouse_to(card->min_x + 12, card->min_y + 9);
  // Two frames are drawn because ImGui keeps a new auto-sized window hidden for its first frame
  // while measuring it.
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(caption)) << "hovering the cut caption shows it whole";
}

}  // namespace
}  // namespace gustline
