#include "base/numeric.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SatCast, SaturatesInsteadOfOverflowing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(base::sat_cast<std::uint8_t>(nan), 0);
  EXPECT_EQ(base::sat_cast<std::uint8_t>(-3.5), 0);
  EXPECT_EQ(base::sat_cast<std::uint8_t>(254.9), 254);
  EXPECT_EQ(base::sat_cast<std::uint8_t>(1e9), 255);
  EXPECT_EQ(base::sat_cast<std::int16_t>(-inf), INT16_MIN);
  EXPECT_EQ(base::sat_cast<std::int64_t>(1e300), INT64_MAX);
  EXPECT_EQ(base::sat_cast<std::int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(base::sat_cast<std::int32_t>(-2.9f), -2);
  EXPECT_EQ(base::sat_cast<std::uint16_t>(-1), 0);
  EXPECT_EQ(base::sat_cast<std::uint16_t>(70000u), 65535);
  EXPECT_EQ(base::sat_cast<std::int8_t>(std::uint64_t{200}), 127);
}

}  // namespace
