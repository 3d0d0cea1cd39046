/*
 * Checks a cast that clamps to the target type's range and a key that puts floating-point values
 * in a strict order. The order tests list values in ascending order and compare neighbours only,
 * which is enough because less-than on the keys is transitive.
 */
#include "base/numeric.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>

namespace {

TEST(SatCast, SaturatesInsteadOfOverflowing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN has no nearest value in range, so it is pinned to 0.
  EXPECT_EQ(base::sat_cast<std::uint8_t>(nan), 0);
  EXPECT_EQ(base::sat_cast<std::uint8_t>(-3.5), 0);
  // In range, the fraction is cut toward zero, not rounded: 254.9 gives 254, and below -2.9 gives
  // -2.
  EXPECT_EQ(base::sat_cast<std::uint8_t>(254.9), 254);
  EXPECT_EQ(base::sat_cast<std::uint8_t>(1e9), 255);
  EXPECT_EQ(base::sat_cast<std::int16_t>(-inf), INT16_MIN);
  EXPECT_EQ(base::sat_cast<std::int64_t>(1e300), INT64_MAX);
  EXPECT_EQ(base::sat_cast<std::int64_t>(-9.3e18), INT64_MIN);
  EXPECT_EQ(base::sat_cast<std::int32_t>(-2.9f), -2);
  // Integer sources clamp too: a plain conversion would wrap -1 to 65535.
  EXPECT_EQ(base::sat_cast<std::uint16_t>(-1), 0);
  EXPECT_EQ(base::sat_cast<std::uint16_t>(70000u), 65535);
  EXPECT_EQ(base::sat_cast<std::int8_t>(std::uint64_t{200}), 127);
}

TEST(TotalOrderKey, OrdersEveryFloatIncludingNaNAndSignedZero) {
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  const float finf = std::numeric_limits<float>::infinity();
  // Negative and positive zero need different keys although they compare equal as floats, and NaN
  // lands at either end, depending on its sign bit.
  const float fs[] = {-fnan, -finf, -3.5f, -std::numeric_limits<float>::denorm_min(), -0.0f, 0.0f, 1e-30f,
                      2.0f,  finf,  fnan};
  for (std::size_t i = 1; i < std::size(fs); ++i)
    EXPECT_LT(base::total_order_key(fs[i - 1]), base::total_order_key(fs[i])) << i;
  const double dnan = std::numeric_limits<double>::quiet_NaN();
  const double dinf = std::numeric_limits<double>::infinity();
  const double ds[] = {-dnan, -dinf, -1e300, -1.0, -0.0, 0.0, 5e-324, 1.0, dinf, dnan};
  for (std::size_t i = 1; i < std::size(ds); ++i)
    EXPECT_LT(base::total_order_key(ds[i - 1]), base::total_order_key(ds[i])) << i;
}

}  // namespace
