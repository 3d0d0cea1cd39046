/*
 * Splits and trims text without copying: the results are views that stay valid only while the
 * caller's text lives. Trimming and token splitting both rest on whitespace_length, which matches
 * UTF-8 bytes directly, while line and separator splitting search for a single char.
 */
#include "dezova/text/tokens.hpp"

namespace dezova {

std::size_t whitespace_length(std::string_view s) {
  if (s.empty()) return 0;
  // Reading past the end yields 0, which matches no continuation byte, so a cut-off character
  // counts as no white space.
  const auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const unsigned c0 = b(0);
  if (c0 == ' ' || (c0 >= 0x09 && c0 <= 0x0D)) return 1;
  if (c0 == 0xC2) return (b(1) == 0x85 || b(1) == 0xA0) ? 2 : 0;  // U+0085, U+00A0
  if (c0 == 0xE1) return (b(1) == 0x9A && b(2) == 0x80) ? 3 : 0;  // U+1680
  if (c0 == 0xE2) {
    if (b(1) == 0x80) {
      const unsigned c2 = b(2);
      // U+2000..U+200A, U+2028, U+2029, U+202F
      return ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) ? 3 : 0;
    }
    return (b(1) == 0x81 && b(2) == 0x9F) ? 3 : 0;  // U+205F
  }
  if (c0 == 0xE3) return (b(1) == 0x80 && b(2) == 0x80) ? 3 : 0;  // U+3000
  return 0;
}

std::string_view trim_whitespace(std::string_view text) {
  while (const std::size_t n = whitespace_length(text)) text.remove_prefix(n);
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    // The longest White_Space character is three bytes long; a suffix that
    // starts at a lead byte and is one whole character is cut.
    for (std::size_t k = 1; k <= 3 && k <= text.size(); ++k) {
      // Requiring exactly k bytes stops a space inside the suffix from taking text with it: for "a
      // b", the suffix " b" has length 1, not 2, and stays.
      if (whitespace_length(text.substr(text.size() - k)) == k) {
        text.remove_suffix(k);
        cut = true;
        break;
      }
    }
  }
  return text;
}

std::vector<std::string_view> split_whitespace_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0, start = 0;
  while (i < text.size()) {
    const std::size_t ws = whitespace_length(text.substr(i));
    if (ws == 0) {
      // Stepping one byte is enough even inside a multi-byte letter, since no continuation byte
      // begins a white-space character.
      ++i;
      continue;
    }
    if (i > start) tokens.push_back(text.substr(start, i - start));
    i += ws;
    start = i;
  }
  // The last token has no white space after it to trigger the push in the loop.
  if (i > start) tokens.push_back(text.substr(start, i - start));
  return tokens;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Removes one only, so "a\r\r\n" gives "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const auto at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    // Returning after the push keeps the piece behind a final separator: "a,b," ends with "".
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace dezova
