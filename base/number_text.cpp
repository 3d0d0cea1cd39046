#include "base/number_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/ascii.hpp"

namespace base {
namespace {

// Checks the float grammar and returns the text without its sign, or none.
// Kept separate from strtod, which would also take hex, "nan(...)", leading
// blanks and a locale's decimal point.
std::optional<std::string_view> float_body(std::string_view text, bool& negative) {
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (ascii_iequals(text, "inf") || ascii_iequals(text, "infinity") || ascii_iequals(text, "nan"))
    return text;
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return text;
}

template <class F, class Conv>
std::optional<F> parse_float(std::string_view text, Conv conv) {
  bool negative = false;
  const auto body = float_body(text, negative);
  if (!body) return std::nullopt;
  F v;
  if (ascii_iequals(*body, "nan")) {
    v = std::numeric_limits<F>::quiet_NaN();
  } else if (body->front() == 'i' || body->front() == 'I') {
    v = std::numeric_limits<F>::infinity();
  } else {
    // The grammar is checked, so strtod/strtof read all of it; their rounding is
    // the correct one, and overflow gives infinity, underflow zero.
    const std::string s(*body);
    v = conv(s.c_str());
  }
  return negative ? -v : v;
}

}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<double> parse_f64(std::string_view text) {
  return parse_float<double>(text, [](const char* s) { return std::strtod(s, nullptr); });
}

std::optional<float> parse_f32(std::string_view text) {
  return parse_float<float>(text, [](const char* s) { return std::strtof(s, nullptr); });
}

}  // namespace base
