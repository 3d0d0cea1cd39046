#pragma once
// Bounds-checked little-endian access to the file image, shared by the
// reader's modules. Offsets are 64-bit; a sum that overflows counts as past
// the end of the buffer.

#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>

#include "base/utf8.hpp"
#include "hdf5lite/error.hpp"
#include "hdf5lite/header.hpp"

namespace hdf5lite::detail {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint64_t kUndefined = std::numeric_limits<std::uint64_t>::max();

// n rounded up to a multiple of 8, the alignment of padded fields and heap objects.
constexpr std::uint64_t pad8(std::uint64_t n) {
  return (n + 7) & ~std::uint64_t{7};
}

inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kUndefined : r;
}
inline std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kUndefined : r;
}

// True when the buffer reaches `end` (an end of kUndefined never fits: a
// buffer cannot be that long).
inline bool reaches(ByteView data, std::uint64_t end) {
  return end <= data.size();
}

// Fails with Truncated unless the buffer reaches `end`.
inline H5Result<void> require(ByteView data, std::uint64_t end, std::string_view what) {
  if (reaches(data, end)) return {};
  return h5fail(Truncated{end, data.size(), what});
}

// Unchecked: the caller has made sure [pos, pos + n) lies within the buffer.
inline std::uint64_t le(ByteView data, std::uint64_t pos, unsigned n) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{data[pos + i]} << (8 * i);
  return v;
}

// An address of the file's width; all ones (the format's undefined address)
// comes back as kUndefined whatever the width. The caller has checked
// [pos, pos + offset_size).
inline std::uint64_t address_at(const FileView& d, std::uint64_t pos) {
  const std::uint64_t v = le(d, pos, d.offset_size);
  const std::uint64_t all_ones =
      d.offset_size >= 8 ? kUndefined : (std::uint64_t{1} << (8 * d.offset_size)) - 1;
  return v == all_ones ? kUndefined : v;
}

// A length of the file's width. The caller has checked [pos, pos + length_size).
inline std::uint64_t length_at(const FileView& d, std::uint64_t pos) {
  return le(d, pos, d.length_size);
}

inline bool has_signature(ByteView data, std::uint64_t pos, const char (&sig)[5]) {
  return reaches(data, sat_add(pos, 4)) && std::memcmp(data.data() + pos, sig, 4) == 0;
}

// The four bytes at `pos`, a byte beyond the end counting as 0.
std::array<std::uint8_t, 4> four_bytes(ByteView data, std::uint64_t pos);

using base::decode_utf8_lossy;

}  // namespace hdf5lite::detail
