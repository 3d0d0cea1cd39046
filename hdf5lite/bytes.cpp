#include "hdf5lite/bytes.hpp"

#include <fmt/core.h>

namespace hdf5lite::detail {

std::array<std::uint8_t, 4> four_bytes(ByteView data, std::uint64_t pos) {
  std::array<std::uint8_t, 4> out{};
  for (std::uint64_t i = 0; i < 4; ++i) {
    const std::uint64_t at = sat_add(pos, i);
    if (at < data.size()) out[i] = data[at];
  }
  return out;
}

namespace {}  // namespace

std::string decode_utf8_lossy(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Length and the range allowed for the second byte (which rules out
    // overlong forms, surrogates and values past U+10FFFF).
    unsigned len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Maximal valid prefix: one replacement for it when the sequence breaks.
    std::size_t j = i + 1;
    bool ok = true;
    for (unsigned k = 1; k < len; ++k, ++j) {
      const std::uint8_t lo_k = k == 1 ? lo : 0x80, hi_k = k == 1 ? hi : 0xBF;
      if (j >= n || bytes[j] < lo_k || bytes[j] > hi_k) {
        ok = false;
        break;
      }
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      i = j;
      continue;
    }
    out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
    i += len;
  }
  return out;
}

}  // namespace hdf5lite::detail

namespace hdf5lite {

namespace {

// Code points a quoted path shows as \u{...}: controls, format characters,
// combining marks and private or non-characters.
bool needs_escape(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  static constexpr Range ranges[] = {
      {0x0000, 0x001F},    {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489},
      {0x0591, 0x05BD},    {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
      {0x0600, 0x0605},    {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F}, {0x0670, 0x0670},
      {0x06D6, 0x06DD},    {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0900, 0x0903},
      {0x093A, 0x093C},    {0x093E, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF},    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20FF},
      {0x302A, 0x302F},    {0x3099, 0x309A}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF}, {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F},    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF}, {0xE0000, 0xE0FFF},
      {0xF0000, 0x10FFFF},
  };
  for (const auto& r : ranges)
    if (c >= r.lo && c <= r.hi) return true;
  return false;
}

std::string quote_path(std::string_view path) {
  const std::string text =
      detail::decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()});
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const unsigned len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (unsigned k = 1; k < len; ++k) c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0:
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (needs_escape(c))
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          out.append(text, i, len);
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace

std::string fmt_hdf5lite_error(const Hdf5Error& error) {
  struct Visitor {
    std::string operator()(const Truncated& e) const {
      return fmt::format("hdf5lite: truncated {}: need {} bytes, have {}", e.what, e.need, e.have);
    }
    std::string operator()(const BadSignature& e) const {
      return fmt::format("hdf5lite: bad {} signature [{}, {}, {}, {}]", e.what, e.signature[0],
                         e.signature[1], e.signature[2], e.signature[3]);
    }
    std::string operator()(const Unsupported& e) const { return "hdf5lite: unsupported " + e.text; }
    std::string operator()(const NoSuchObject& e) const {
      return "hdf5lite: no such object " + quote_path(e.path);
    }
    std::string operator()(const FilterFailed& e) const { return "hdf5lite: filter failed: " + e.text; }
  };
  return std::visit(Visitor{}, error);
}

}  // namespace hdf5lite
