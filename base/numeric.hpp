#pragma once
// Saturating conversion: NaN becomes 0, values out of range the nearest bound.
// A plain cast of an out-of-range float to an integer is undefined behaviour.

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace base {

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

}  // namespace base
