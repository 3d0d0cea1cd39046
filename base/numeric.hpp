#pragma once
// Saturating conversion: NaN becomes 0, values out of range the nearest bound.
// A plain cast of an out-of-range float to an integer is undefined behaviour.

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

namespace base {

// Degrees to radians, and back.
inline constexpr double kRadPerDeg = std::numbers::pi / 180.0;
inline constexpr double kDegPerRad = 180.0 / std::numbers::pi;

// Knots in one metre per second (a knot is 1852 m an hour), to the digits the
// feeds and readouts have always used; the float form is the same value for
// code that computes in float.
inline constexpr double kKnotsPerMetrePerSecond = 1.943844;
inline constexpr float kKnotsPerMetrePerSecondF = static_cast<float>(kKnotsPerMetrePerSecond);
// The other way, as the sounding texts in knots are read (its own rounding of
// 1852 / 3600, not the reciprocal of the above).
inline constexpr double kMetresPerSecondPerKnot = 0.514444;
// Kilometres in a nautical mile, so also km/h in a knot.
inline constexpr double kKmPerNauticalMile = 1.852;

template <std::integral To, class From>
requires std::is_arithmetic_v<From>
constexpr To sat_cast(From v) noexcept {
  using L = std::numeric_limits<To>;
  if constexpr (std::is_floating_point_v<From>) {
    if (std::isnan(v)) return 0;
    // Compare in long double so the bounds of 64-bit types are exact enough.
    const long double x = static_cast<long double>(v);
    if (x <= static_cast<long double>(L::min())) return L::min();
    if (x >= static_cast<long double>(L::max())) return L::max();
    return static_cast<To>(v);  // truncates toward zero
  } else {
    if (std::cmp_less(v, L::min())) return L::min();
    if (std::cmp_greater(v, L::max())) return L::max();
    return static_cast<To>(v);
  }
}

// The total order of IEEE floats as a signed integer key (negative NaN first,
// then -inf .. +inf, then positive NaN), so a stray NaN cannot break sorting.
constexpr std::int32_t total_order_key(float v) noexcept {
  const auto b = std::bit_cast<std::int32_t>(v);
  return b < 0 ? static_cast<std::int32_t>(b ^ 0x7fffffff) : b;
}
constexpr std::int64_t total_order_key(double v) noexcept {
  const auto b = std::bit_cast<std::int64_t>(v);
  return b < 0 ? static_cast<std::int64_t>(b ^ 0x7fffffffffffffff) : b;
}

}  // namespace base
