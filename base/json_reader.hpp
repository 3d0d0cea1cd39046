#pragma once
// The JSON text reader: a pull reader over text held whole in memory, with
// one byte of look-ahead, a nesting allowance, and errors that carry the line
// and column at which they were found.
//
// Every read skips leading white space (space, tab, line feed, carriage
// return, nothing else) and leaves the reader just after the value. Errors
// stand "at" a byte (the byte counts), "before" one (it does not), or at the
// end of the text; `error_at_next` and `error_here` make the two kinds.
//
// Records are read through `read_record`, which takes both the object form
// (unknown keys skipped, repeated known keys refused, required keys checked)
// and the positional array form. Arrays and objects a caller walks by hand go
// through `read_array` / `read_object`, which take a level of the nesting
// allowance, run the body, give the level back, require the closing bracket
// and position an error the body left without one.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/json_error.hpp"

namespace base::json {

// A JSON number in the form it was written: a non-negative integer up to
// 2^64-1, a negative integer down to -2^63, or a 64-bit float (any number
// with a point or exponent, -0, and integers beyond those ranges).
struct Number {
  enum class Kind { U64, I64, F64 };
  Kind kind = Kind::U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  static Number of_u64(std::uint64_t v) { return Number{Kind::U64, v, 0, 0}; }
  static Number of_i64(std::int64_t v) {
    if (v >= 0) return of_u64(static_cast<std::uint64_t>(v));
    return Number{Kind::I64, 0, v, 0};
  }
  static Number of_f64(double v) { return Number{Kind::F64, 0, 0, v}; }

  double as_f64() const;
  // Integers to the nearest 32-bit value directly; floats through 64 bits,
  // overflow to infinity of the number's sign.
  float as_f32() const;
  Unexpected unexpected() const;
  friend bool operator==(const Number& a, const Number& b);
};

// The nearest float to a double, ties to even, infinity beyond the range.
float narrow_to_f32(double d);

inline constexpr std::size_t kDefaultDepthLimit = 128;

class Reader {
 public:
  explicit Reader(std::string_view text, std::size_t depth_limit = kDefaultDepthLimit)
      : text_(text), remaining_depth_(depth_limit) {}

  std::string_view text() const { return text_; }
  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ >= text_.size(); }

  // The next byte, not consumed; nothing at the end of the text.
  std::optional<char> peek() const {
    if (pos_ < text_.size()) return text_[pos_];
    return std::nullopt;
  }
  // Skips white space, then peeks.
  std::optional<char> peek_ws();
  void bump() { ++pos_; }

  // An error at the next byte (it counts), or at the end of the text.
  Error error_at_next(ErrorKind kind) const;
  // An error at the last byte consumed, i.e. before the next one.
  Error error_here(ErrorKind kind) const;
  // Gives an error without a position the current offset.
  Error locate(Error e) const;
  Error at_offset(Error e, std::size_t n) const;

  // Nesting allowance: one level per open array or object. Fails with
  // "recursion limit exceeded" at the next byte (the bracket) when taking the
  // level would leave none.
  Status enter();
  void leave() { ++remaining_depth_; }
  // What is left of the allowance: a reader over a part of this text that
  // starts with it cannot open more than this reader still could.
  std::size_t remaining_depth() const { return remaining_depth_; }

  // --- steps inside arrays and objects ---------------------------------
  // The element step of an array: true when another element follows
  // (separating comma consumed), false at the closing bracket (not consumed).
  Expected<bool> next_element(bool& first);
  // The entry step of an object: true when a key follows (its opening quote
  // is next, not consumed), false at the closing brace (not consumed).
  Expected<bool> next_key(bool& first);
  // Reads a key string (opening quote next). The view points into the text
  // when the key has no escapes, else into `scratch`.
  Expected<std::string_view> read_key(std::string& scratch);
  Status read_colon();
  // Array and object ends: skip white space and consume the bracket.
  Status end_array();
  Status end_object();
  // Only white space may follow a whole document.
  Status end_document();

  // --- values --------------------------------------------------------------
  Expected<bool> read_bool(std::string_view expected = "a boolean");
  Expected<std::string> read_string(std::string_view expected = "a string");
  // A string into `scratch` (or a view into the text when it has no escape).
  Expected<std::string_view> read_str(std::string& scratch, std::string_view expected = "a string");
  // An integer from 0 to `max`; `word` is "u8", "u16", "u32", "u64" or "usize".
  Expected<std::uint64_t> read_unsigned(std::uint64_t max, std::string_view word);
  Expected<std::int64_t> read_i64(std::string_view expected = "i64");
  Expected<double> read_f64(std::string_view expected = "f64");
  Expected<float> read_f32(std::string_view expected = "f32");
  // Any number (the next byte must be '-' or a digit).
  Expected<Number> read_number();
  // Consumes `null` when the value is one (true); leaves anything else (false).
  // "nul" followed by another letter fails with "expected ident".
  Expected<bool> read_null();
  // Passes over one value of any kind, without recursion and without taking
  // levels of the nesting allowance.
  Status skip_value();

  // The invalid-type error for whatever value comes next: a literal, number
  // or string is read whole first (the error stands at its last byte); an
  // array's bracket or object's brace is not consumed (the error stands
  // before it); anything else is "expected value".
  Error invalid_type_here(std::string_view expected);

  // Reads `[ ... ]` around `body(*this)`; the next non-space byte must be
  // '['. The body walks the elements with `next_element`.
  template <class F>
  auto read_array(F&& body) -> std::invoke_result_t<F&, Reader&> {
    return read_nested('[', body);
  }
  // Reads `{ ... }` around `body(*this)`; the next non-space byte must be '{'.
  template <class F>
  auto read_object(F&& body) -> std::invoke_result_t<F&, Reader&> {
    return read_nested('{', body);
  }

  // Internal: string body after the opening quote.
  Expected<std::string_view> parse_str_body(std::string& scratch);

 private:
  template <class F>
  auto read_nested(char open, F& body) -> std::invoke_result_t<F&, Reader&> {
    using R = std::invoke_result_t<F&, Reader&>;
    if (auto s = enter(); !s) return R(std::unexpect, std::move(s.error()));
    bump();
    R result = body(*this);
    leave();
    Status end = open == '[' ? end_array() : end_object();
    if (!result) return R(std::unexpect, locate(std::move(result.error())));
    if (!end) return R(std::unexpect, std::move(end.error()));
    return result;
  }

  Expected<bool> entry_step(bool& first, char close, ErrorKind eof, ErrorKind no_comma);
  // A number, or the invalid-type error for any other value.
  Expected<Number> number_value(std::string_view expected);
  Status parse_ident(std::string_view rest);
  Status skip_str_body();
  Status skip_number();
  Expected<std::uint16_t> hex4();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t remaining_depth_;
};

// --- records -----------------------------------------------------------------

struct FieldSpec {
  std::string_view key;
  // No default: an absent key is "missing field", an absent element
  // "invalid length".
  bool required = false;
  // An optional field without a default: an absent key gives none, but the
  // positional form must still hold its element.
  bool required_element = false;

  bool needed_as_element() const { return required || required_element; }
};

// The shape of a record: its name for the expected texts ("struct Marker",
// "struct Marker with 8 elements") and its fields in declaration order.
struct RecordShape {
  std::string_view name;
  std::span<const FieldSpec> fields;
  // Overrides of the two expected texts, for shapes that are not plain
  // structs ("struct variant RuleTrigger::Warning").
  std::string_view plain_expected = {};
  std::string_view positional_expected = {};
  // Key to field number for shapes with many fields (a hashed table);
  // without it the keys are compared in turn.
  std::size_t (*key_index)(std::string_view key) = nullptr;

  std::string plain() const;
  std::string positional() const;
  // The field number of a key, or fields.size() for any other key.
  std::size_t index_of(std::string_view key) const;
};

inline constexpr std::size_t kMaxRecordFields = 128;

// Reads one record in the object or the positional form. The caller fills
// its record with the defaults first; `read_field(index, reader)` reads the
// value of field `index` into it. A required field left absent fails with
// "missing field" (object form) or "invalid length" (positional form).
template <class F>
Status read_record(Reader& r, const RecordShape& shape, F&& read_field) {
  const auto c = r.peek_ws();
  if (!c) return fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  const std::size_t n = shape.fields.size();
  if (n > kMaxRecordFields) return fail(custom_error("record shape has too many fields"));
  if (*c == '[') {
    return r.read_array([&](Reader& rd) -> Status {
      bool first = true;
      for (std::size_t i = 0; i < n; ++i) {
        auto more = rd.next_element(first);
        if (!more) return fail(std::move(more.error()));
        if (!*more) {
          for (std::size_t j = i; j < n; ++j)
            if (shape.fields[j].needed_as_element()) return fail(invalid_length(j, shape.positional()));
          return {};
        }
        if (auto s = read_field(i, rd); !s) return s;
      }
      return {};
    });
  }
  if (*c == '{') {
    return r.read_object([&](Reader& rd) -> Status {
      std::bitset<kMaxRecordFields> seen;
      std::string scratch;
      bool first = true;
      for (;;) {
        auto more = rd.next_key(first);
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;
        auto key = rd.read_key(scratch);
        if (!key) return fail(std::move(key.error()));
        const std::size_t i = shape.index_of(*key);
        if (i < n && seen[i]) return fail(duplicate_field(shape.fields[i].key));
        if (auto s = rd.read_colon(); !s) return s;
        if (i >= n) {
          if (auto s = rd.skip_value(); !s) return s;
          continue;
        }
        if (auto s = read_field(i, rd); !s) return s;
        seen[i] = true;
      }
      for (std::size_t i = 0; i < n; ++i)
        if (shape.fields[i].required && !seen[i]) return fail(missing_field(shape.fields[i].key));
      return {};
    });
  }
  return fail(r.invalid_type_here(shape.plain()));
}

// Reads a JSON array of elements with `read_elem(reader)`; anything else fails
// expecting "a sequence".
template <class F>
Status read_list(Reader& r, F&& read_elem, std::string_view expected = "a sequence") {
  const auto c = r.peek_ws();
  if (!c) return fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '[') return fail(r.invalid_type_here(expected));
  return r.read_array([&](Reader& rd) -> Status {
    bool first = true;
    for (;;) {
      auto more = rd.next_element(first);
      if (!more) return fail(std::move(more.error()));
      if (!*more) return {};
      if (auto s = read_elem(rd); !s) return s;
    }
  });
}

}  // namespace base::json
