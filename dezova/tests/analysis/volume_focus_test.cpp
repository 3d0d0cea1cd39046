/*
 * Checks how a distance in km from the centre of a 300 km texture becomes a 60 km window in
 * texture coordinates on each horizontal axis.
 */
#include "dezova/analysis/volume_focus.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VolumeFocusBox, WindowAroundTheCellKeptInsideTheTexture) {
  struct Case {
    float km;
    // Centre is 0.5 + km / 300 and the window reaches 0.1 to either side, so 30 gives 0.5 to 0.7;
    // past 120 km it slides back inside whole.
    float lo, hi;
  } cases[] = {
      {0, 0.4f, 0.6f},
      {30, 0.5f, 0.7f},
      {-60, 0.2f, 0.4f},
      {-125, 0, 0.2f},
      {-150, 0, 0.2f},
      {-400, 0, 0.2f},
      {125, 0.8f, 1},
      {150, 0.8f, 1},
      {1e6f, 0.8f, 1},
      {-120, 0, 0.2f},
      {119.5f, 0.7983333f, 0.9983333f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.km);
    const auto east = dezova::volume_focus_box(c.km, 0);
    EXPECT_NEAR(east.east.first, c.lo, 1e-6f);
    EXPECT_NEAR(east.east.second, c.hi, 1e-6f);
    EXPECT_NEAR(east.north.first, 0.4f, 1e-6f);
    EXPECT_NEAR(east.north.second, 0.6f, 1e-6f);
    // The same rule on the other axis; the vertical range stays whole.
    const auto north = dezova::volume_focus_box(0, c.km);
    EXPECT_EQ(north.north, east.east);
    EXPECT_EQ(north.vertical, (dezova::TextureRange{0, 1}));
    // The window is always 60 km of the 300.
    EXPECT_NEAR(east.east.second - east.east.first, 0.2f, 1e-6f);
  }
}

}  // namespace
