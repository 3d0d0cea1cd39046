#pragma once
// UTF-8 of text read from files and the network: validation, the one lossy
// decoding every reader uses, and stepping through a text character by character.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool is_valid_utf8(std::string_view s);

// One step through a text: the character at a position and how many bytes it
// takes. An ill-formed sequence is U+FFFD over its maximal subpart (the
// longest start of a well-formed sequence there, at least one byte), as the
// Unicode standard recommends for replacement.
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};
Utf8Step utf8_step(std::string_view s, std::size_t pos);

// The text with every ill-formed sequence replaced by one U+FFFD per maximal
// subpart ("\xE2\x82" is one replacement, "\xC0\xAF" two).
std::string decode_utf8_lossy(std::string_view bytes);
inline std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  return decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace base
