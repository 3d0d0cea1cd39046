/*
 * Turns calls for values, keys and brackets into JSON text appended to a caller's string, and lays
 * out floats from their shortest round-trip digits. Each value, key and opening bracket first
 * passes through before_value, which decides on the comma and line break from a stack of open
 * containers and a flag set by key. The caller must balance begin and end calls and follow a key
 * with one value.
 */
#include "base/json_writer.hpp"

#include <charconv>
#include <cmath>

#include <fmt/core.h>

namespace base::json {
namespace {

// Splits the scientific form that to_chars gives: 1.5e+21 becomes digits "15" and exponent 21. `a`
// must be finite, since infinity and NaN are written without the 'e' looked for here.
template <class F>
ShortestDigits shortest_digits_of(F a) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e_at = sci.find('e');
  ShortestDigits out;
  for (char c : sci.substr(0, e_at))
    if (c != '.') out.digits += c;
  const char* ep = sci.data() + e_at + 1;
  // from_chars takes a minus sign but not a plus.
  if (*ep == '+') ++ep;
  std::from_chars(ep, sci.data() + sci.size(), out.exponent);
  return out;
}

// Lays out shortest digits d1..dn times 10^(kk-n) the way the settings file
// and every other JSON text of the program write numbers. `max_plain` is the
// largest decimal exponent (kk) written without an exponent, `min_plain` the
// smallest kk that still has a plain form.
template <class F>
std::string layout(F v, int max_plain, int min_plain) {
  std::string out;
  if (std::signbit(v)) out += '-';
  const F a = std::fabs(v);
  if (a == 0) return out + "0.0";
  const auto [digits, exp] = shortest_digits(a);
  const int length = static_cast<int>(digits.size());
  const int kk = exp + 1;  // 10^(kk-1) <= a < 10^kk
  const int k = kk - length;
  // 230 has digits "23", kk 3 and k 1, giving "230.0". 1.5 has kk 1, so "15" is split after one
  // digit. 0.05 has kk -1 and gets one zero after the point. With max_plain 16, 1e16 has kk 17 and
  // takes the last branch.
  if (k >= 0 && kk <= max_plain) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_plain) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > min_plain && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += fmt::format("e{}", kk - 1);
  }
  return out;
}

}  // namespace

ShortestDigits shortest_digits(double a) {
  return shortest_digits_of(a);
}
ShortestDigits shortest_digits(float a) {
  return shortest_digits_of(a);
}

// The lower limit is exclusive: 1e-5 has kk -4 and stays plain, 1e-6 has kk -5 and becomes "1e-6".
std::string format_f64(double v) {
  return layout(v, 16, -5);
}
std::string format_f32(float v) {
  return layout(v, 13, -6);
}

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Read as unsigned, or UTF-8 bytes from 0x80 up could be negative and pass the test for control
  // characters below.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

// After a key the comma and line break are already out, written by the key's own call, so the flag
// is just cleared. Otherwise a container's second and later members get a comma.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (l.has_members) out_ += ',';
  if (style_ == Style::Pretty) newline_indent();
  l.has_members = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back(Level{true, false});
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  levels_.push_back(Level{false, false});
}

void Writer::end_object() {
  const bool had = levels_.back().has_members;
  // Popped first so that the closing brace is indented like the line that opened the object.
  levels_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_ += '}';
}

void Writer::end_array() {
  const bool had = levels_.back().has_members;
  levels_.pop_back();
  if (had && style_ == Style::Pretty) newline_indent();
  out_ += ']';
}

Writer& Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
  return *this;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::u64(std::uint64_t v) {
  before_value();
  out_ += fmt::format("{}", v);
}

void Writer::i64(std::int64_t v) {
  before_value();
  out_ += fmt::format("{}", v);
}

void Writer::f64(double v) {
  before_value();
  out_ += std::isfinite(v) ? format_f64(v) : "null";
}

void Writer::f32(float v) {
  // Returns ahead of before_value, because f64 calls it; doing both would write a second comma.
  if (widen_f32_) return f64(static_cast<double>(v));
  before_value();
  out_ += std::isfinite(v) ? format_f32(v) : "null";
}

void Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}

}  // namespace base::json
