#pragma once
// Reads packed big-endian bit fields a whole 64-bit word at a time: unpacking
// is the decoder's hot loop, and a bit-by-bit reader would dominate it.

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

namespace grib {

// The data section's payload as a bit sequence: bit 0 is the top bit of the
// first octet.
struct BitPayload {
  std::span<const std::uint8_t> bytes;
  // The grid's point count: values past it would be dropped, so what no
  // octet stores (a constant field, an image's size) is sized no larger.
  std::uint64_t max_values = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t bit_length() const { return std::uint64_t{bytes.size()} * 8; }
};

namespace detail {
inline std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}
}  // namespace detail

// `width` bits (1 to 32) from `bit_offset`, the first bit read the most
// significant. Bits past the end of the bytes read as zero.
inline std::uint32_t read_bits(std::span<const std::uint8_t> bytes, std::uint64_t bit_offset,
                               unsigned width) {
  const std::uint64_t byte = bit_offset >> 3;
  const unsigned shift = static_cast<unsigned>(bit_offset & 7);
  std::uint64_t word;
  if (byte + 8 <= bytes.size()) {
    word = detail::load_be64(bytes.data() + byte);
  } else {
    std::uint8_t tail[8] = {};
    if (byte < bytes.size()) std::memcpy(tail, bytes.data() + byte, bytes.size() - byte);
    word = detail::load_be64(tail);
  }
  return static_cast<std::uint32_t>((word << shift) >> (64 - width));
}

// Sequential reader of fixed-width fields for the hot loops: callers check
// that the fields lie within the bytes before reading.
class BitCursor {
 public:
  BitCursor(std::span<const std::uint8_t> bytes, std::uint64_t bit_offset)
      : bytes_(bytes), pos_(bit_offset) {}
  std::uint32_t read(unsigned width) {
    const std::uint32_t v = read_bits(bytes_, pos_, width);
    pos_ += width;
    return v;
  }
  std::uint64_t position() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_;
};

}  // namespace grib
