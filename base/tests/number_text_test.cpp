/*
 * Pins down, as exact strings and values, how numbers turn into text and back. Two tests cover
 * writing, one with only the digits a value needs and one with a given count of decimals. Two
 * cover reading, where text that does not match as a whole gives an empty optional instead of a
 * partial value.
 */
#include "base/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumberText, PlainFormIsShortestAndPositional) {
  // Comparing text keeps the sign of negative zero visible, which a numeric comparison would miss
  // because -0.0 == 0.0.
  const std::pair<double, const char*> doubles[] = {
      {1.0, "1"},
      {-0.5, "-0.5"},
      {0.1, "0.1"},
      {1e16, "10000000000000000"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (auto [v, text] : doubles) EXPECT_EQ(base::plain_number(v), text) << text;
  // A float is shortest as a float, not as the double it widens to.
  EXPECT_EQ(base::plain_number(0.1f), "0.1");
  // The largest finite float: the eight digits that identify it, then zeros up to its 39 places,
  // not the digits of its exact value.
  EXPECT_EQ(base::plain_number(3.4028235e38f), "340282350000000000000000000000000000000");
  EXPECT_EQ(base::plain_number(std::nanf("")), "NaN");
}

TEST(NumberText, FixedFormRoundsTheStoredValueTiesToEven) {
  // A tie needs a stored value exactly halfway: 0.125 is 1/8, so it ties between 0.12 and 0.13 and
  // the even 2 wins, while 0.375 goes up to 0.38. A negative value that rounds to zero keeps its
  // sign.
  const std::tuple<double, int, const char*> cases[] = {
      {35.5, 0, "36"},  // exact halves go to even
      {34.5, 0, "34"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},  // stored just below 2.675
      {5.4, 0, "5"},
      {1.0, 2, "1.00"},
      {10.0, 1, "10.0"},
      {-0.04, 1, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), 1, "NaN"},
  };
  for (auto [v, n, text] : cases) EXPECT_EQ(base::fixed_number(v, n), text) << v << " " << n;
  // The lowest finite float in full, as a grid without any value reports it.
  EXPECT_EQ(base::fixed_number(std::numeric_limits<float>::lowest(), 2),
            "-340282346638528859811704183484516925440.00");
}

TEST(NumberText, IntegerReadsTakeOneLeadingPlus) {
  EXPECT_EQ(base::parse_u64("+12"), 12u);
  EXPECT_EQ(base::parse_u64("0"), 0u);
  EXPECT_EQ(base::parse_u64("18446744073709551615"), 18446744073709551615ull);
  // The last entry is one above the largest 64-bit value: overflow gives no value, neither wrapped
  // nor clamped.
  for (const char* bad : {"", "+", "++1", "-1", " 1", "1 ", "0x10", "1e3", "18446744073709551616"})
    EXPECT_EQ(base::parse_u64(bad), std::nullopt) << bad;
  EXPECT_EQ(base::parse_u8("+255"), 255);
  EXPECT_EQ(base::parse_u8("256"), std::nullopt);
  EXPECT_EQ(base::parse_u32("4294967296"), std::nullopt);
}

TEST(NumberText, FloatGrammar) {
  EXPECT_EQ(base::parse_f64("-97.5"), -97.5);
  EXPECT_EQ(base::parse_f64("+.5e1"), 5.0);
  // Unlike the integer readers, an overflowing float is not refused but reads as infinity.
  EXPECT_EQ(base::parse_f64("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*base::parse_f64("NaN")));
  for (const char* bad : {"", ".", "e5", "1e", "0x1p3", " 1", "1,5", "nan(1)", "--1"})
    EXPECT_EQ(base::parse_f64(bad), std::nullopt) << bad;
  EXPECT_EQ(base::parse_f32("0.1"), 0.1f);
}

}  // namespace
