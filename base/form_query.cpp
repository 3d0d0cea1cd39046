/*
 * Finds one parameter by cutting pieces off the front of the query, and decodes its value only
 * once the key matches.
 */
#include "base/form_query.hpp"

#include "base/utf8.hpp"

namespace base {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> form_query_param(std::string_view query, std::string_view name) {
  for (;;) {
    // Without an '&' this is npos, and substr then takes the whole rest as the last piece.
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos && piece.substr(0, eq) == name) {
      const std::string_view value = piece.substr(eq + 1);
      std::string bytes;
      bytes.reserve(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value, so "%4" at its end stays as written, while "%41"
        // becomes "A".
        if (value[i] == '%' && i + 2 < value.size() && hex_digit(value[i + 1]) >= 0 && hex_digit(value[i + 2]) >= 0) {
          bytes += static_cast<char>(hex_digit(value[i + 1]) * 16 + hex_digit(value[i + 2]));
          i += 2;
        } else {
          bytes += value[i] == '+' ? ' ' : value[i];
        }
      }
      // Decoded once all bytes are joined, because one character may span several escapes.
      return decode_utf8_lossy(bytes);
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace base
