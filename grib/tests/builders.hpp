#pragma once
// Sections and messages for decoder tests, built octet by octet.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "test-support/grib_writer.hpp"

namespace grib_test {

using Octets = std::vector<std::uint8_t>;

// A section of `length` octets, zero-filled, with its length and number set;
// fields are written at WMO octet numbers (octet 1 first).
class SectionBuilder {
 public:
  SectionBuilder(std::size_t length, std::uint8_t number) : b_(length) {
    u32(1, length);
    if (length >= 5) b_[4] = number;
  }
  SectionBuilder& u8(std::size_t octet, std::uint64_t v) {
    b_.at(octet - 1) = static_cast<std::uint8_t>(v);
    return *this;
  }
  SectionBuilder& u16(std::size_t octet, std::uint64_t v) { return u8(octet, v >> 8).u8(octet + 1, v); }
  SectionBuilder& u32(std::size_t octet, std::uint64_t v) { return u16(octet, v >> 16).u16(octet + 2, v); }
  SectionBuilder& sm32(std::size_t octet, std::int64_t v) {
    return u32(octet, v < 0 ? (0x80000000u | static_cast<std::uint64_t>(-v)) : static_cast<std::uint64_t>(v));
  }
  SectionBuilder& bytes(std::size_t octet, std::initializer_list<std::uint8_t> v) {
    for (auto x : v) u8(octet++, x);
    return *this;
  }
  const Octets& octets() const { return b_; }
  operator Octets() const { return b_; }

 private:
  Octets b_;
};

// Section 5 of simple packing: N, R, E and D as stored (sign-magnitude raw), B.
inline Octets simple_section5(std::uint32_t n, float r, std::uint16_t e_raw, std::uint16_t d_raw,
                              unsigned b) {
  Octets s;
  test_support::grib2::put_u32(s, 21);
  s.push_back(5);
  test_support::grib2::put_u32(s, n);
  test_support::grib2::put_u16(s, 0);
  test_support::grib2::put_f32(s, r);
  test_support::grib2::put_u16(s, e_raw);
  test_support::grib2::put_u16(s, d_raw);
  s.push_back(static_cast<std::uint8_t>(b));
  s.push_back(0);
  return s;
}

// Sections 1, 3, 4, 5, 6 and 7 of a small, valid message of `n` points
// (3.0 grid of n x 1, 4.0 temperature, simple packing of 8 bits).
struct Parts {
  Octets s1, s3, s4, s5, s6, s7;
  std::vector<Octets> all() const { return {s1, s3, s4, s5, s6, s7}; }
};
inline Parts small_parts(std::uint32_t n = 4) {
  namespace w = test_support::grib2;
  std::vector<double> v;
  for (std::uint32_t i = 0; i < n; ++i) v.push_back(270.0 + i);
  auto [s5, s7] = w::simple_packing(v, 8, 0);
  return {w::identification(2024, 6, 1, 12, 0, 0),
          w::grid_latlon({.ni = n, .nj = 1, .la1 = 50, .lo1 = 10, .di = 1, .dj = 1}),
          w::product_analysis(0, 0, 6, 103, 2),
          s5,
          w::bitmap_none(),
          s7};
}

}  // namespace grib_test
