/*
 * Checks the line segments drawn for a wind speed, and the reading of coordinates written as
 * degrees, minutes and hemisphere. Speeds are checked first by counting the marks, then for 65
 * knots by exact position.
 */
#include "dezova/feeds/observations/wind_barb.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dezova::BarbSegment;

struct Counts {
  int pennants = 0, barbs = 0, halves = 0;
};
// Pennants are two segments from x = 0 at the same y; barbs reach -0.45, halves -0.225.
Counts count(const std::vector<BarbSegment>& s) {
  // The count starts at index 1 because segment 0 is the staff.
  Counts c;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i][0] == -0.45f) continue;  // a pennant's return
    // A pennant's first edge is level, whereas barbs and halves slope, so equal heights tell it
    // from a full barb of the same reach.
    if (s[i][1] == s[i][3])
      ++c.pennants;
    else if (s[i][2] == -0.45f)
      ++c.barbs;
    else if (s[i][2] == -0.225f)
      ++c.halves;
  }
  return c;
}

TEST(WindBarb, FlagsBarbsAndHalves) {
  // Speeds go to the nearest 5 knots: 2.4 draws nothing, not even a staff, and 47 counts as 45,
  // four barbs and a half, which with the staff makes 6 segments.
  const struct {
    float knots;
    std::size_t segments;
    int pennants, barbs, halves;
  } cases[] = {{0, 0, 0, 0, 0},    {2.4f, 0, 0, 0, 0}, {2.5f, 2, 0, 0, 1}, {7.4f, 2, 0, 0, 1},
               {7.5f, 2, 0, 1, 0}, {47, 6, 0, 4, 1},   {50, 3, 1, 0, 0},   {65, 5, 1, 1, 1}};
  for (const auto& c : cases) {
    const auto s = dezova::wind_barb_segments(c.knots);
    ASSERT_EQ(s.size(), c.segments) << c.knots;
    const auto n = count(s);
    EXPECT_EQ(n.pennants, c.pennants) << c.knots;
    EXPECT_EQ(n.barbs, c.barbs) << c.knots;
    EXPECT_EQ(n.halves, c.halves) << c.knots;
  }
  const auto s = dezova::wind_barb_segments(65);
  EXPECT_EQ(s[0], (BarbSegment{0, 0, 0, 1}));
  EXPECT_EQ(s[1], (BarbSegment{0, 1, -0.45f, 1}));
  EXPECT_EQ(s[2], (BarbSegment{-0.45f, 1, 0, 1 - 0.16f}));
  EXPECT_EQ(s[3], (BarbSegment{0, 1 - 0.208f, -0.45f, 1 - 0.208f + 0.08f}));
  // The half sits 0.16 below the barb at 0.792 and rises 0.04, half a barb's rise. Repeated float
  // subtraction calls for a tolerance.
  EXPECT_NEAR(s[4][1], 0.632f, 1e-6);
  EXPECT_NEAR(s[4][3], 0.672f, 1e-6);
  EXPECT_EQ(s[4][2], -0.225f);
}

TEST(WindBarb, NonsenseSpeeds) {
  EXPECT_EQ(dezova::wind_barb_segments(std::nanf("")), (std::vector<BarbSegment>{{0, 0, 0, 1}}));
  // A bogus reading draws like the strongest speed kept, not millions of pennants.
  EXPECT_EQ(dezova::wind_barb_segments(1e9f), dezova::wind_barb_segments(dezova::kMostBarbKnots));
  // The staff plus ten pennants of two segments each.
  EXPECT_EQ(dezova::wind_barb_segments(INFINITY).size(), 1u + 2 * 10);
}

TEST(DegMin, Coordinates) {
  // The last two digits are minutes: 08015W is 80 + 15/60, negated for west. "30N" leaves no
  // digits for degrees and is refused.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"2530N", 25.5},
               {"08015W", -80.25},
               {"4500S", -45.0},
               {"12345E", 123.75},
               {"2530s", 25.5},
               {"000N", 0.0},
               {"30N", std::nullopt},
               {"x530N", std::nullopt},
               {"2530NN", std::nullopt},
               {"N", std::nullopt},
               {"", std::nullopt},
               {"25x0N", std::nullopt},
               {"2530\u00b0", 25.5},
               {"25\u00e930N", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(dezova::parse_deg_min_hemisphere(c.text), c.value) << c.text;
}

}  // namespace
