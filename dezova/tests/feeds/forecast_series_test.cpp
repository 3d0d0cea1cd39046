/*
 * Checks how the time list and the value lists of a forecast block are read from JSON: unusable
 * times are left out, whereas unusable values keep their place as NaN.
 */
#include "dezova/feeds/forecast_series.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace dezova {
namespace {

// Uses EXPECT and an empty fallback value, because the ASSERT macros can't be used in a function
// that returns something.
base::json::Value doc(std::string_view text) {
  auto v = base::json::parse_document(text);
  EXPECT_TRUE(v) << text;
  return v ? std::move(*v) : base::json::Value();
}

TEST(ForecastSeries, Times) {
  EXPECT_EQ(read_forecast_times(doc(R"({"time":[1700000000,1700003600]})")),
            (std::vector<std::int64_t>{1700000000, 1700003600}));
  // 2.0 is dropped as well: a time has to be written as an integer, while negative ones are fine.
  EXPECT_EQ(read_forecast_times(doc(R"({"time":[5,1.5,null,"7",2.0,-3]})")),
            (std::vector<std::int64_t>{5, -3}));
  // The first number is the largest 64-bit signed value; the next is one too large and is dropped,
  // not clamped.
  EXPECT_EQ(read_forecast_times(doc(R"({"time":[9223372036854775807,9223372036854775808]})")),
            (std::vector<std::int64_t>{9223372036854775807}));
  for (const char* text : {R"({"time":5})", R"({"times":[1]})", "[1,2]", "null", R"({"time":{"a":1}})"})
    EXPECT_TRUE(read_forecast_times(doc(text)).empty()) << text;
}

TEST(ForecastSeries, Series) {
  const auto block = doc(R"({"temperature_2m":[12.5,null,7,"x",true,[1],{},-2]})");
  const auto s = read_forecast_series(block, "temperature_2m");
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0], 12.5);
  for (std::size_t i : {1, 3, 4, 5, 6}) EXPECT_TRUE(std::isnan(s[i])) << i;
  EXPECT_EQ(s[2], 7.0);
  EXPECT_EQ(s[7], -2.0);
  EXPECT_TRUE(read_forecast_series(doc(R"({"wind_speed_10m":3})"), "wind_speed_10m").empty());
  EXPECT_TRUE(read_forecast_series(block, "missing").empty());
  EXPECT_TRUE(read_forecast_series(doc("[1]"), "temperature_2m").empty());
}

}  // namespace
}  // namespace dezova
