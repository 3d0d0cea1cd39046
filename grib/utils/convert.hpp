#pragma once
// Field readers over a section copy. Octets are numbered from 1 as in the WMO
// templates; a field that reaches past the end of the bytes reads as zero, so a
// template can never read outside its copy even where a length check is missed.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/bytes.hpp"

namespace grib {

using Bytes = std::span<const std::uint8_t>;

inline std::uint8_t read_u8(Bytes s, std::size_t octet) {
  return octet >= 1 && octet <= s.size() ? s[octet - 1] : 0;
}

// Octet n is byte n - 1 of the section (base/bytes reads from offset 0).
inline std::uint16_t read_be_u16(Bytes s, std::size_t octet) {
  return octet < 1 ? 0 : base::read_be_u16(s, octet - 1);
}

inline std::uint32_t read_be_u32(Bytes s, std::size_t octet) {
  return octet < 1 ? 0 : base::read_be_u32(s, octet - 1);
}

inline std::uint64_t read_be_u64(Bytes s, std::size_t octet) {
  return octet < 1 ? 0 : base::read_be_u64(s, octet - 1);
}

// GRIB signed fields keep the sign in the top bit and the magnitude below it.
inline std::int32_t sign_magnitude(std::uint32_t raw, unsigned bits) {
  const std::uint32_t sign = std::uint32_t{1} << (bits - 1);
  const auto magnitude = static_cast<std::int32_t>(raw & (sign - 1));
  return raw & sign ? -magnitude : magnitude;
}
inline std::int32_t read_sm16(Bytes s, std::size_t octet) {
  return sign_magnitude(read_be_u16(s, octet), 16);
}
inline std::int32_t read_sm32(Bytes s, std::size_t octet) {
  return sign_magnitude(read_be_u32(s, octet), 32);
}
inline std::int32_t read_sm8(Bytes s, std::size_t octet) {
  return sign_magnitude(read_u8(s, octet), 8);
}

inline float read_be_f32(Bytes s, std::size_t octet) {
  return std::bit_cast<float>(read_be_u32(s, octet));
}

}  // namespace grib
