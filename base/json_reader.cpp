/*
 * Reads JSON by moving one offset, pos_, forward over a view of the text, and reports failures
 * with a line and column counted from that offset. Typed reads skip whitespace, look at the next
 * byte, then parse the value or build an error naming what was found instead. Containers are
 * walked in steps: a step tells whether another entry follows and leaves the closing bracket in
 * place for the matching end call. Strings come back as views into the text or a caller's scratch
 * buffer, so both must outlive the view. Unwanted values are skipped with an explicit stack.
 */
#include "base/json_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/core.h>

namespace base::json {
namespace {

bool is_ws(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for a byte that is no hex digit, which hex4 uses to reject the whole group.
int hex_val(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits the code point into groups of six bits behind a lead byte that tells the length: 0xE9
// takes the two-byte branch and becomes 0xC3 0xA9. Surrogates are not filtered here, so
// parse_str_body has to pair them first.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// --- Number ------------------------------------------------------------------

float narrow_to_f32(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two: from here
  // on the nearest float (ties to even) is infinity.
  constexpr double kHalfway = 0x1.ffffffp127;
  const double a = std::fabs(d);
  // Casting a double beyond the float range is undefined in C++, so such values are settled by
  // hand: 3.4028235e38 is below the halfway point and gives the largest float, 1e39 gives
  // infinity. The sign is put back afterwards.
  if (a > kMax) {
    const float big =
        a >= kHalfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return std::signbit(d) ? -big : big;
  }
  return static_cast<float>(d);
}

// Integers above 2^53 may be rounded to a neighbouring double here.
double Number::as_f64() const {
  switch (kind) {
    case Kind::U64:
      return static_cast<double>(u);
    case Kind::I64:
      return static_cast<double>(i);
    case Kind::F64:
      return f;
  }
  return f;
}

// Integers go straight to float and are rounded once; a detour through double could round twice
// and end on a different float.
float Number::as_f32() const {
  switch (kind) {
    case Kind::U64:
      return static_cast<float>(u);
    case Kind::I64:
      return static_cast<float>(i);
    case Kind::F64:
      return narrow_to_f32(f);
  }
  return 0;
}

Unexpected Number::unexpected() const {
  switch (kind) {
    case Kind::U64:
      return Unexpected::unsigned_integer(u);
    case Kind::I64:
      return Unexpected::signed_integer(i);
    case Kind::F64:
      return Unexpected::floating(f);
  }
  return Unexpected::floating(f);
}

// Numbers of different kinds are unequal even when their values agree: 1 held as U64 differs from
// 1.0 held as F64. Within F64 the usual float rules hold, so 0.0 equals -0.0 and NaN does not
// equal itself.
bool operator==(const Number& a, const Number& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Number::Kind::U64:
      return a.u == b.u;
    case Number::Kind::I64:
      return a.i == b.i;
    case Number::Kind::F64:
      return a.f == b.f;
  }
  return false;
}

// --- positions and errors ----------------------------------------------------

std::optional<char> Reader::peek_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
  return peek();
}

Error Reader::at_offset(Error e, std::size_t n) const {
  e.position = position_of(text_, n);
  return e;
}

// Counts the next, still unread byte as well, so the column names that byte: with pos_ at 4 on the
// first line the error is at column 5. At the end of the text there is no such byte and the count
// stops at the text's length.
Error Reader::error_at_next(ErrorKind kind) const {
  return at_offset(syntax_error(kind), pos_ < text_.size() ? pos_ + 1 : text_.size());
}

// Counts the consumed bytes alone, so a caller that has just stepped past a bad byte gets the
// column of that byte.
Error Reader::error_here(ErrorKind kind) const {
  return at_offset(syntax_error(kind), pos_);
}

// A position that is already set was taken closer to the failure, so it is kept.
Error Reader::locate(Error e) const {
  if (e.position) return e;
  return at_offset(std::move(e), pos_);
}

// Refuses when a single level remains: starting from 3, two calls succeed and the third fails, the
// same bound as max_open_levels. A refused call leaves the counter as it was.
Status Reader::enter() {
  if (remaining_depth_ <= 1) return fail(error_at_next(ErrorKind::RecursionLimitExceeded));
  --remaining_depth_;
  return {};
}

// --- steps ---------------------------------------------------------------------

// The separator step shared by arrays and objects: the closing bracket ends
// (false); before every entry but the first a comma is required.
Expected<bool> Reader::entry_step(bool& first, char close, ErrorKind eof, ErrorKind no_comma) {
  auto c = peek_ws();
  if (!c) return fail(error_at_next(eof));
  // The closing bracket stays unread; end_array or end_object consumes it.
  if (*c == close) return false;
  if (*c == ',' && !first) {
    bump();
    c = peek_ws();
  } else if (first) {
    // A comma is no separator before the first entry: for [,1] the step returns true with the
    // comma still next, and the value reader then rejects it.
    first = false;
  } else {
    return fail(error_at_next(no_comma));
  }
  // After a comma, c is the byte that follows it. A text that stops at [1, therefore lacks a
  // value, while [1,] is a trailing comma reported at the bracket.
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c == close) return fail(error_at_next(ErrorKind::TrailingComma));
  return true;
}

Expected<bool> Reader::next_element(bool& first) {
  return entry_step(first, ']', ErrorKind::EofWhileParsingList, ErrorKind::ExpectedCommaOrBracket);
}

// When this returns true, the key's opening quote is the next unread byte, which read_key relies
// on.
Expected<bool> Reader::next_key(bool& first) {
  auto more = entry_step(first, '}', ErrorKind::EofWhileParsingObject, ErrorKind::ExpectedCommaOrBrace);
  if (!more || !*more) return more;
  if (peek() != '"') return fail(error_at_next(ErrorKind::KeyMustBeAString));
  return true;
}

// Call this after next_key has returned true, since the first byte is skipped without being
// checked. The view may point into scratch and is lost when scratch is reused.
Expected<std::string_view> Reader::read_key(std::string& scratch) {
  bump();  // the opening quote
  return parse_str_body(scratch);
}

Status Reader::read_colon() {
  const auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingObject));
  if (*c != ':') return fail(error_at_next(ErrorKind::ExpectedColon));
  bump();
  return {};
}

// Closes an array once the caller has read the elements it wants. If two elements of [1,2,3] were
// read, the comma is stepped over and the 3 is reported as trailing characters; for [1,2,] the
// bracket is reported as a trailing comma.
Status Reader::end_array() {
  auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingList));
  if (*c == ']') {
    bump();
    return {};
  }
  if (*c == ',') {
    bump();
    c = peek_ws();
    if (c && *c == ']') return fail(error_at_next(ErrorKind::TrailingComma));
  }
  return fail(error_at_next(ErrorKind::TrailingCharacters));
}

// Unlike in end_array, a comma is an error at its own position, whatever comes after it.
Status Reader::end_object() {
  const auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingObject));
  if (*c == '}') {
    bump();
    return {};
  }
  if (*c == ',') return fail(error_at_next(ErrorKind::TrailingComma));
  return fail(error_at_next(ErrorKind::TrailingCharacters));
}

Status Reader::end_document() {
  if (peek_ws()) return fail(error_at_next(ErrorKind::TrailingCharacters));
  return {};
}

// --- literals, strings -----------------------------------------------------------

Status Reader::parse_ident(std::string_view rest) {
  for (char want : rest) {
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
    // The byte is consumed before it is compared so that error_here counts it: nulx on the first
    // line fails at column 4. The caller has already consumed the first letter of the word.
    const char got = text_[pos_++];
    if (got != want) return fail(error_here(ErrorKind::ExpectedIdent));
  }
  return {};
}

Expected<std::uint16_t> Reader::hex4() {
  // The subtraction needs pos_ to be no larger than the text size, or it would wrap around. With
  // fewer than four bytes left the string is unfinished, and pos_ moves to the end so the error is
  // placed there.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail(error_here(ErrorKind::EofWhileParsingString));
  }
  int n = 0;
  bool ok = true;
  // All four bytes are consumed even if one is bad, so the error lies behind the group. A bad
  // digit puts 0xF into n, but ok then keeps n from being returned.
  for (int k = 0; k < 4; ++k) {
    const int v = hex_val(text_[pos_ + static_cast<std::size_t>(k)]);
    if (v < 0) ok = false;
    n = (n << 4) | (v & 0xF);
  }
  pos_ += 4;
  if (!ok) return fail(error_here(ErrorKind::InvalidEscape));
  return static_cast<std::uint16_t>(n);
}

// Starts behind the opening quote and consumes the closing one. Without escapes the result is a
// view of the text and nothing is copied; from the first escape on, the string is built in scratch
// and the view points there.
Expected<std::string_view> Reader::parse_str_body(std::string& scratch) {
  scratch.clear();
  const std::size_t start = pos_;
  bool escaped = false;
  for (;;) {
    // Run of plain bytes.
    const std::size_t run = pos_;
    while (pos_ < text_.size()) {
      // Where char is signed, bytes from 0x80 up, as in UTF-8 sequences, would compare as negative
      // and be taken for control characters without this cast.
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (escaped) scratch.append(text_.substr(run, pos_ - run));
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingString));
    const char c = text_[pos_++];
    if (c == '"') {
      if (!escaped) return text_.substr(start, pos_ - 1 - start);
      return std::string_view(scratch);
    }
    if (c != '\\') return fail(error_here(ErrorKind::ControlCharacterInString));
    if (!escaped) {
      // pos_ is already past the backslash, so the minus 1 keeps it out: for ab\n the copied
      // prefix is ab.
      scratch.assign(text_.substr(start, pos_ - 1 - start));
      escaped = true;
    }
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingString));
    const char e = text_[pos_++];
    switch (e) {
      case '"':
        scratch += '"';
        break;
      case '\\':
        scratch += '\\';
        break;
      case '/':
        scratch += '/';
        break;
      case 'b':
        scratch += '\b';
        break;
      case 'f':
        scratch += '\f';
        break;
      case 'n':
        scratch += '\n';
        break;
      case 'r':
        scratch += '\r';
        break;
      case 't':
        scratch += '\t';
        break;
      case 'u': {
        auto n1 = hex4();
        if (!n1) return fail(std::move(n1.error()));
        if (*n1 >= 0xDC00 && *n1 <= 0xDFFF) return fail(error_here(ErrorKind::LoneLeadingSurrogate));
        if (*n1 < 0xD800 || *n1 > 0xDBFF) {
          append_utf8(scratch, *n1);
          break;
        }
        if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingString));
        if (text_[pos_++] != '\\') return fail(error_here(ErrorKind::UnexpectedEndOfHexEscape));
        if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingString));
        if (text_[pos_++] != 'u') return fail(error_here(ErrorKind::UnexpectedEndOfHexEscape));
        auto n2 = hex4();
        if (!n2) return fail(std::move(n2.error()));
        if (*n2 < 0xDC00 || *n2 > 0xDFFF) return fail(error_here(ErrorKind::LoneLeadingSurrogate));
        append_utf8(scratch, 0x10000u + ((static_cast<std::uint32_t>(*n1) - 0xD800u) << 10) +
                                 (static_cast<std::uint32_t>(*n2) - 0xDC00u));
        break;
      }
      default:
        return fail(error_here(ErrorKind::InvalidEscape));
    }
  }
}

// The string is decoded into a throwaway buffer, so a skipped string must meet the same rules as
// one that is read.
Status Reader::skip_str_body() {
  std::string scratch;
  auto s = parse_str_body(scratch);
  if (!s) return fail(std::move(s.error()));
  return {};
}

// --- numbers -------------------------------------------------------------------

Expected<Number> Reader::read_number() {
  // The grammar is checked byte by byte while the integer magnitude builds up, so integers that
  // fit stay exact. Numbers with a point, an exponent or too large a magnitude are converted from
  // the text between start and pos_.
  const std::size_t start = pos_;
  bool neg = false;
  if (peek() == '-') {
    neg = true;
    bump();
  }
  if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
  if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));

  std::uint64_t mag = 0;
  bool overflow = false;
  bool all_zero = true;
  if (text_[pos_] == '0') {
    bump();
    // A leading zero must stand alone, so 01 is an error at the 1.
    if (!at_end() && is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
  } else {
    while (!at_end() && is_digit(text_[pos_])) {
      const unsigned d = static_cast<unsigned>(text_[pos_] - '0');
      if (d) all_zero = false;
      if (!overflow) {
        // Tests for overflow before multiplying: with mag 1844674407370955161 a final 5 still fits
        // and gives the largest uint64, while a final 6 sets overflow. The digits are still
        // consumed, and the number becomes a float.
        if (mag > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
          overflow = true;
        else
          mag = mag * 10 + d;
      }
      bump();
    }
  }
  bool is_float = overflow;
  if (!at_end() && text_[pos_] == '.') {
    is_float = true;
    bump();
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
    if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
    while (!at_end() && is_digit(text_[pos_])) {
      if (text_[pos_] != '0') all_zero = false;
      bump();
    }
  }
  const std::size_t mantissa_end = pos_;
  bool zero_by_exponent = false;
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    bump();
    bool exp_neg = false;
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      exp_neg = text_[pos_] == '-';
      bump();
    }
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
    if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
    // This value serves to notice an exponent beyond int32; the conversion reads the exponent from
    // the text again.
    std::int32_t exp = 0;
    while (!at_end() && is_digit(text_[pos_])) {
      const int d = text_[pos_] - '0';
      bump();
      if (exp > (std::numeric_limits<std::int32_t>::max() - d) / 10) {
        // Such an exponent settles the result without a conversion: a nonzero mantissa with a
        // positive exponent is out of range, while a zero mantissa or a negative exponent gives
        // zero once the remaining digits are consumed.
        if (!exp_neg && !all_zero) return fail(error_here(ErrorKind::NumberOutOfRange));
        while (!at_end() && is_digit(text_[pos_])) bump();
        zero_by_exponent = true;
        break;
      }
      exp = exp * 10 + d;
    }
  }
  if (!is_float) {
    if (!neg) return Number::of_u64(mag);
    // Integers have no negative zero, so -0 becomes a float to keep its sign.
    if (mag == 0) return Number::of_f64(-0.0);
    if (mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return Number::of_i64(-static_cast<std::int64_t>(mag));
    // The magnitude 9223372036854775808 does not fit in int64 before it is negated, so the minimum
    // is returned directly. Anything below it, such as -9223372036854775809, goes on as a float.
    if (mag == static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
      return Number::of_i64(std::numeric_limits<std::int64_t>::min());
    is_float = true;
  }
  if (zero_by_exponent || all_zero) return Number::of_f64(neg ? -0.0 : 0.0);
  double v = 0;
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  // from_chars gives the same code for too large and too small and leaves v unset, so the size is
  // estimated from the text: overflow is an error, underflow becomes a signed zero.
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the decimal exponent.
    long long digits_before_point = 0;
    bool seen_nonzero = false;
    long long leading_fraction_zeros = 0;
    bool in_fraction = false;
    for (const char* p = first + (neg ? 1 : 0); p < text_.data() + mantissa_end; ++p) {
      if (*p == '.') {
        in_fraction = true;
        continue;
      }
      if (!in_fraction) {
        // Leading zeros do not count as digits before the point, so 0.001 has none and two leading
        // fraction zeros.
        if (*p != '0' || seen_nonzero) {
          seen_nonzero = true;
          ++digits_before_point;
        }
      } else if (!seen_nonzero) {
        if (*p == '0')
          ++leading_fraction_zeros;
        else
          seen_nonzero = true;
      }
    }
    long long exp10 = 0;
    if (mantissa_end < pos_) {
      const char* p = text_.data() + mantissa_end + 1;
      bool en = false;
      if (*p == '+' || *p == '-') en = *p++ == '-';
      long long e = 0;
      // The cap stops e from growing long before it could overflow long long.
      for (; p < last && e < 100000000000LL; ++p) e = e * 10 + (*p - '0');
      exp10 = en ? -e : e;
    }
    // The sign of this sum decides: 1e400 gives 1 + 400 = 401 and is out of range, 0.001e-400
    // gives -400 - 2 = -402 and becomes zero.
    const long long magnitude =
        digits_before_point > 0 ? digits_before_point + exp10 : exp10 - leading_fraction_zeros;
    if (magnitude > 0) return fail(error_here(ErrorKind::NumberOutOfRange));
    return Number::of_f64(neg ? -0.0 : 0.0);
  }
  if (r.ec != std::errc() || r.ptr != last) return fail(error_here(ErrorKind::InvalidNumber));
  if (std::isinf(v)) return fail(error_here(ErrorKind::NumberOutOfRange));
  return Number::of_f64(v);
}

// Follows the same grammar as read_number but computes no value, so 1e400 passes here although
// read_number refuses it.
Status Reader::skip_number() {
  if (peek() == '-') bump();
  if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
  if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
  if (text_[pos_] == '0') {
    bump();
    if (!at_end() && is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
  } else {
    while (!at_end() && is_digit(text_[pos_])) bump();
  }
  if (!at_end() && text_[pos_] == '.') {
    bump();
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
    if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
    while (!at_end() && is_digit(text_[pos_])) bump();
  }
  if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    bump();
    if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) bump();
    if (at_end()) return fail(error_here(ErrorKind::EofWhileParsingValue));
    if (!is_digit(text_[pos_])) return fail(error_at_next(ErrorKind::InvalidNumber));
    while (!at_end() && is_digit(text_[pos_])) bump();
  }
  return {};
}

// --- typed values --------------------------------------------------------------

Error Reader::invalid_type_here(std::string_view expected) {
  // The value found is parsed first, so a malformed one yields its own syntax error instead of a
  // type error. Scalars are consumed and the position lies behind them; an array or object is left
  // unread and the position lies before its bracket.
  const auto c = peek_ws();
  if (!c) return error_at_next(ErrorKind::EofWhileParsingValue);
  Error e;
  switch (*c) {
    case 'n':
      bump();
      if (auto s = parse_ident("ull"); !s) return std::move(s.error());
      e = invalid_type(Unexpected::null(), expected);
      break;
    case 't':
      bump();
      if (auto s = parse_ident("rue"); !s) return std::move(s.error());
      e = invalid_type(Unexpected::boolean(true), expected);
      break;
    case 'f':
      bump();
      if (auto s = parse_ident("alse"); !s) return std::move(s.error());
      e = invalid_type(Unexpected::boolean(false), expected);
      break;
    case '"': {
      bump();
      std::string scratch;
      auto s = parse_str_body(scratch);
      if (!s) return std::move(s.error());
      e = invalid_type(Unexpected::string(*s), expected);
      break;
    }
    case '[':
      e = invalid_type(Unexpected::sequence(), expected);
      break;
    case '{':
      e = invalid_type(Unexpected::map(), expected);
      break;
    default:
      if (*c == '-' || is_digit(*c)) {
        auto n = read_number();
        if (!n) return std::move(n.error());
        e = invalid_type(n->unexpected(), expected);
        break;
      }
      return error_at_next(ErrorKind::ExpectedValue);
  }
  return locate(std::move(e));
}

Expected<bool> Reader::read_bool(std::string_view expected) {
  const auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c == 't' || *c == 'f') {
    bump();
    // c is a copy of the peeked byte, so it still tells the two words apart after bump.
    if (auto s = parse_ident(*c == 't' ? "rue" : "alse"); !s) return fail(std::move(s.error()));
    return *c == 't';
  }
  return fail(invalid_type_here(expected));
}

Expected<std::string_view> Reader::read_str(std::string& scratch, std::string_view expected) {
  const auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '"') return fail(invalid_type_here(expected));
  bump();
  return parse_str_body(scratch);
}

Expected<std::string> Reader::read_string(std::string_view expected) {
  std::string scratch;
  auto s = read_str(scratch, expected);
  if (!s) return fail(std::move(s.error()));
  // If the view points into scratch it covers all of it, so the buffer itself is returned;
  // otherwise the bytes are copied out of the text.
  if (s->data() == scratch.data()) return scratch;
  return std::string(*s);
}

Expected<Number> Reader::number_value(std::string_view expected) {
  const auto c = peek_ws();
  if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '-' && !is_digit(*c)) return fail(invalid_type_here(expected));
  return read_number();
}

Expected<std::uint64_t> Reader::read_unsigned(std::uint64_t max, std::string_view word) {
  auto n = number_value(word);
  if (!n) return fail(std::move(n.error()));
  switch (n->kind) {
    case Number::Kind::U64:
      if (n->u <= max) return n->u;
      return fail(locate(invalid_value(n->unexpected(), word)));
    case Number::Kind::I64:
      return fail(locate(invalid_value(n->unexpected(), word)));
    case Number::Kind::F64:
      return fail(locate(invalid_type(n->unexpected(), word)));
  }
  return fail(locate(invalid_type(n->unexpected(), word)));
}

// Nonnegative integers arrive as U64 and need the range check: 9223372036854775807 is returned,
// one more is an invalid value. Floats are refused even when whole, so 2.0 is an invalid type.
Expected<std::int64_t> Reader::read_i64(std::string_view expected) {
  auto n = number_value(expected);
  if (!n) return fail(std::move(n.error()));
  switch (n->kind) {
    case Number::Kind::U64:
      if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(n->u);
      return fail(locate(invalid_value(n->unexpected(), expected)));
    case Number::Kind::I64:
      return n->i;
    case Number::Kind::F64:
      return fail(locate(invalid_type(n->unexpected(), expected)));
  }
  return fail(locate(invalid_type(n->unexpected(), expected)));
}

// Integers are accepted as well, so 3 reads as 3.0.
Expected<double> Reader::read_f64(std::string_view expected) {
  auto n = number_value(expected);
  if (!n) return fail(std::move(n.error()));
  return n->as_f64();
}

Expected<float> Reader::read_f32(std::string_view expected) {
  auto n = number_value(expected);
  if (!n) return fail(std::move(n.error()));
  return n->as_f32();
}

// False means that no null starts here and nothing but whitespace was consumed, so the caller can
// go on to read the value. The end of the text also gives false, and a word that starts with n but
// is not null is an error.
Expected<bool> Reader::read_null() {
  const auto c = peek_ws();
  if (!c || *c != 'n') return false;
  bump();
  if (auto s = parse_ident("ull"); !s) return fail(std::move(s.error()));
  return true;
}

Status Reader::skip_value() {
  // Open arrays and objects of the skipped value; no recursion, no depth limit.
  std::vector<char> stack;
  for (;;) {
    // One value.
    const auto c = peek_ws();
    if (!c) return fail(error_at_next(ErrorKind::EofWhileParsingValue));
    bool opened = false;
    switch (*c) {
      case 'n':
        bump();
        if (auto s = parse_ident("ull"); !s) return s;
        break;
      case 't':
        bump();
        if (auto s = parse_ident("rue"); !s) return s;
        break;
      case 'f':
        bump();
        if (auto s = parse_ident("alse"); !s) return s;
        break;
      case '"':
        bump();
        if (auto s = skip_str_body(); !s) return s;
        break;
      case '[':
      case '{':
        bump();
        // The opening bracket is kept as the frame, and later decides which closing bracket fits
        // and whether keys are expected.
        stack.push_back(*c);
        opened = true;
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          if (auto s = skip_number(); !s) return s;
          break;
        }
        // A closing bracket right after a comma also ends here, since a value must follow: [1,]
        // gives ExpectedValue.
        return fail(error_at_next(ErrorKind::ExpectedValue));
    }
    if (!opened && stack.empty()) return {};
    // After the value: close containers, or step to the next element or entry.
    bool accept_comma = !opened;
    for (;;) {
      // The stack cannot be empty here: the value just read either opened a container or lies
      // inside one, and the loop returns once the last frame is popped.
      const char frame = stack.back();
      const auto d = peek_ws();
      if (!d) {
        return fail(
            error_at_next(frame == '[' ? ErrorKind::EofWhileParsingList : ErrorKind::EofWhileParsingObject));
      }
      if (*d == ',' && accept_comma) {
        bump();
        break;
      }
      if ((*d == ']' && frame == '[') || (*d == '}' && frame == '{')) {
        bump();
        stack.pop_back();
        if (stack.empty()) return {};
        // A closed container is itself a finished value of the one around it, so a comma may
        // follow: in {"a":[1],"b":2} the ] pops the array and the comma then belongs to the
        // object.
        accept_comma = true;
        continue;
      }
      // After a finished value, anything but a comma or the fitting bracket is an error, so [1}
      // fails at the brace. Right after an opening bracket the byte instead begins the first
      // element or key.
      if (accept_comma) {
        return fail(error_at_next(frame == '[' ? ErrorKind::ExpectedCommaOrBracket
                                               : ErrorKind::ExpectedCommaOrBrace));
      }
      break;
    }
    // In an object the key and colon are consumed here, so the outer loop starts at a value in
    // both kinds of container.
    if (stack.back() == '{') {
      const auto k = peek_ws();
      if (!k) return fail(error_at_next(ErrorKind::EofWhileParsingObject));
      if (*k != '"') return fail(error_at_next(ErrorKind::KeyMustBeAString));
      bump();
      if (auto s = skip_str_body(); !s) return s;
      if (auto s = read_colon(); !s) return s;
    }
  }
}

// --- records -------------------------------------------------------------------

std::string RecordShape::plain() const {
  // A record's own wording wins; without it the text is built from the name, such as "struct P".
  if (!plain_expected.empty()) return std::string(plain_expected);
  return fmt::format("struct {}", name);
}

std::string RecordShape::positional() const {
  // The built wording counts the fields, as in "struct P with 1 element" or "struct P with 2
  // elements".
  if (!positional_expected.empty()) return std::string(positional_expected);
  return fmt::format("struct {} with {} element{}", name, fields.size(), fields.size() == 1 ? "" : "s");
}

std::size_t RecordShape::index_of(std::string_view key) const {
  // A lookup function, when set, replaces the scan entirely. The scan returns the first field with
  // an equal key.
  if (key_index) return key_index(key);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].key == key) return i;
  // The field count, one past the last index, stands for an unknown key, so check the result
  // before indexing fields with it.
  return fields.size();
}

}  // namespace base::json
