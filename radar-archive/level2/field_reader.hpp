#pragma once
// A bounds-checked big-endian cursor for walking a format table field by
// field. A read past the end yields zero and marks the reader failed, so a
// record reader can read all its fields and check ok() once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace radar_archive::level2 {

class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
      : bytes_(bytes), pos_(position), ok_(position <= bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }

  std::uint8_t u8() { return take(1) ? bytes_[pos_ - 1] : 0; }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>((bytes_[pos_ - 2] << 8) | bytes_[pos_ - 1]);
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    const auto* p = &bytes_[pos_ - 4];
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
  float f32() { return std::bit_cast<float>(u32()); }
  char ch() { return static_cast<char>(u8()); }
  void skip(std::size_t n) { take(n); }
  // The next n bytes as a view; empty (and failed) when fewer remain.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (!take(n)) return {};
    return bytes_.subspan(pos_ - n, n);
  }

 private:
  bool take(std::size_t n) {
    if (!ok_ || bytes_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
  bool ok_;
};

}  // namespace radar_archive::level2
