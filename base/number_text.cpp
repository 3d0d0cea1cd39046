#include "base/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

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

template <class F>
std::string plain(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The shortest round-trip digits come from the scientific form; they are
  // then laid out positionally, padded with zeros (fixed notation of
  // to_chars would print every digit of a large value's exact binary value).
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  const bool negative = sci.front() == '-';
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // digits = d0 d1 d2 ...; the value is d0.d1d2... x 10^exponent.
  std::string out = negative ? "-" : "";
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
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

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const auto v = parse_u64(text);
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint8_t> parse_u8(std::string_view text) {
  const auto v = parse_u64(text);
  if (!v || *v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*v);
}

std::optional<double> parse_f64(std::string_view text) {
  return parse_float<double>(text, [](const char* s) { return std::strtod(s, nullptr); });
}

std::optional<float> parse_f32(std::string_view text) {
  return parse_float<float>(text, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string plain_number(double v) {
  return plain(v);
}

std::string plain_number(float v) {
  return plain(v);
}

std::string fixed_number(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // to_chars with a precision rounds the exact binary value, ties to even, as
  // printf does; the lowest float needs 39 digits before the point.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc{}) return std::string{};
  return std::string(buf, r.ptr);
}

}  // namespace base
