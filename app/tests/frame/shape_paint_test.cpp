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
      {TextAnchor::CentreTop, 80, 50},
  };
  for (const auto& c : cases) {
    const auto at = text_top_left(c.anchor, 100, 50, 40, 10);
    EXPECT_FLOAT_EQ(at[0], c.left) << static_cast<int>(c.anchor);
    EXPECT_FLOAT_EQ(at[1], c.top) << static_cast<int>(c.anchor);
  }
}

}  // namespace gustline
