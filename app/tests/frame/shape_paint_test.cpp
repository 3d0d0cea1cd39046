#include "app/ui/map_pane/shape_paint.hpp"

#include <gtest/gtest.h>

namespace gustline {

// A 40 x 10 text placed with each anchor at (100, 50): the point named by the
// anchor must be where the text's box has it.
TEST(ShapePaintText, EveryAnchorPutsItsPointOfTheBoxAtTheGivenPlace) {
  struct Case {
    TextAnchor anchor;
    float left, top;
  };
  const Case cases[] = {
      {TextAnchor::TopLeft, 100, 50},    {TextAnchor::TopRight, 60, 50},
      {TextAnchor::RightTop, 60, 50},    {TextAnchor::Centre, 80, 45},
      {TextAnchor::LeftMiddle, 100, 45}, {TextAnchor::CentreBottom, 80, 40},
      {TextAnchor::LeftBottom, 100, 40}, {TextAnchor::RightBottom, 60, 40},
      {TextAnchor::CentreTop, 80, 50},
  };
  for (const auto& c : cases) {
    const auto at = text_top_left(c.anchor, 100, 50, 40, 10);
    EXPECT_FLOAT_EQ(at[0], c.left) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(at[1], c.top) << static_cast<int>(c.anchor);
  }
}

// The painter's colours are premultiplied; the toolkit blends straight
// alpha, so painting them as they stand would darken every translucent shape.
TEST(ShapePaintColour, PremultipliedColoursAreDividedBackForTheToolkit) {
  struct Case {
    ShapeColour in;
    std::array<std::uint8_t, 4> out;
  };
  const Case cases[] = {
      {{83, 83, 83, 140}, {151, 151, 151, 140}},  // the range rings' grey
      {{20, 20, 20, 20}, {255, 255, 255, 20}},  // white at alpha 20
      {{255, 250, 210, 255}, {255, 250, 210, 255}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{200, 10, 10, 100}, {255, 26, 26, 100}},  // not a premultiplied colour: held at 255
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in.a));
    EXPECT_EQ(straight_colour(c.in), c.out);
  }
  // A straight colour premultiplied and divided back comes within one step.
  const std::array<std::array<std::uint8_t, 4>, 3> straight{{{245, 195, 125, 162}, {60, 60, 150, 200}, {255, 90, 90, 180}}};
  for (const auto& s : straight) {
    const auto back = straight_colour(premultiplied(s[0], s[1], s[2], s[3]));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], s[k], 1) << k;
  }
}

}  // namespace gustline
