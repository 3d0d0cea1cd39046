#pragma once
// Big-endian fields of untrusted binary records. Offsets are 64-bit and every
// read is bounded by the bytes actually there: a field that does not fit reads
// as zero (and, through the cursor, marks the reader failed), so a record
// reader can read all its fields and check once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

using ByteSpan = std::span<const std::uint8_t>;

// True when `width` bytes at `offset` lie within `bytes` (no overflow).
constexpr bool fits(ByteSpan bytes, std::uint64_t offset, std::uint64_t width) {
  return offset <= bytes.size() && width <= bytes.size() - offset;
}

// The unsigned big-endian integer of `width` (1 to 8) bytes at `offset`; 0
// when it does not fit.
constexpr std::uint64_t read_be(ByteSpan bytes, std::uint64_t offset, unsigned width) {
  if (!fits(bytes, offset, width)) return 0;
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v = v << 8 | bytes[offset + i];
  return v;
}
constexpr std::uint16_t read_be_u16(ByteSpan b, std::uint64_t offset) {
  return static_cast<std::uint16_t>(read_be(b, offset, 2));
}
constexpr std::uint32_t read_be_u32(ByteSpan b, std::uint64_t offset) {
  return static_cast<std::uint32_t>(read_be(b, offset, 4));
}
constexpr std::uint64_t read_be_u64(ByteSpan b, std::uint64_t offset) {
  return read_be(b, offset, 8);
}

// A cursor for walking a format table field by field.
class BigEndianReader {
 public:
  explicit BigEndianReader(ByteSpan bytes, std::size_t position = 0)
      : bytes_(bytes), pos_(position), ok_(position <= bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32() { return std::bit_cast<float>(u32()); }
  char ch() { return static_cast<char>(u8()); }
  void skip(std::size_t n) { advance(n); }
  // The next n bytes as a view; empty (and failed) when fewer remain.
  ByteSpan bytes(std::size_t n) {
    if (!advance(n)) return {};
    return bytes_.subspan(pos_ - n, n);
  }

 private:
  bool advance(std::size_t n) {
    if (!ok_ || !fits(bytes_, pos_, n)) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  std::uint64_t take(unsigned width) { return advance(width) ? read_be(bytes_, pos_ - width, width) : 0; }

  ByteSpan bytes_;
  std::size_t pos_;
  bool ok_;
};

}  // namespace base
