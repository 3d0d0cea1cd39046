#include "app/frame/shape_paint.hpp"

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
      {TextAnchor::CentreTop, 80, 50},   {TextAnchor::RightMiddle, 60, 45},
  };
  for (const auto& c : cases) {
    const auto at = text_top_left(c.anchor, 100, 50, 40, 10);
    EXPECT_FLOAT_EQ(at[0], c.left) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(at[1], c.top) << static_cast<int>(c.anchor);
  }
}

// The overlays hand premultiplied colours; the toolkit blends straight
// alpha, so a translucent grey painted as it stands came out darker.
TEST(ShapePaintColour, PremultipliedColoursAreDividedBackByTheirAlpha) {
  struct Case {
    ShapeColour in;
    std::array<std::uint8_t, 4> out;
  };
  const Case cases[] = {
      {{83, 83, 83, 140}, {151, 151, 151, 140}},  // the range rings' grey
      {{20, 20, 20, 20}, {255, 255, 255, 20}},    // white at alpha 20
      {{255, 40, 40, 255}, {255, 40, 40, 255}},   // opaque: unchanged
      {{0, 0, 0, 160}, {0, 0, 0, 160}},
      {{200, 10, 0, 100}, {255, 26, 0, 100}},     // a component above its alpha is held at 255
      {{90, 90, 90, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(straight_alpha(c.in), c.out) << int(c.in.r) << "," << int(c.in.a);
}

}  // namespace gustline
