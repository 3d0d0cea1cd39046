#pragma once
// A streaming JSON writer, compact or pretty (two-space indent, ": " after a
// key, "[]" and "{}" for empty containers, no final line break), and the
// shortest number texts that read back to the same value at a float's width.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base::json {

// The fewest significant digits that read back as the same value at the
// argument's width, d1.d2d3... times 10^exponent; for positive finite values.
struct ShortestDigits {
  std::string digits;
  int exponent = 0;
};
ShortestDigits shortest_digits(double a);
ShortestDigits shortest_digits(float a);

// Shortest text that reads back as the same double: an integral value keeps
// ".0" (1.0, 230.0); plain notation while the magnitude stays below 1e16 and
// above 1e-5 or so, otherwise a bare exponent ("1e-7", "1.5e21", "1e16").
// Non-finite values have no JSON text; the writer puts null there.
std::string format_f64(double v);
// The same at 32-bit width: 0.2f is "0.2"; plain notation below 1e13 and
// down to 1e-6, otherwise the exponent form.
std::string format_f32(float v);

// A JSON string literal: '"' and '\' escaped, control characters as \b, \t,
// \n, \f, \r or \u00xx, everything else (UTF-8 included) unchanged.
void append_quoted(std::string& out, std::string_view s);

class Writer {
 public:
  enum class Style { Compact, Pretty };
  explicit Writer(std::string& out, Style style = Style::Compact) : out_(out), style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The member name of the next value inside an object; the writer again,
  // so a member reads as one line: `w.key("id").string(id)`.
  Writer& key(std::string_view k);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  // Shortest text at the value's width; null when not finite.
  void f64(double v);
  void f32(float v);
  // Writes 32-bit floats as their exact 64-bit value instead (the form of
  // the in-memory value tree: 0.2f becomes 0.20000000298023224).
  void widen_f32(bool on) { widen_f32_ = on; }
  void string(std::string_view s);

 private:
  void before_value();
  void newline_indent();

  struct Level {
    bool is_object = false;
    bool has_members = false;
  };
  std::string& out_;
  Style style_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  bool widen_f32_ = false;
};

}  // namespace base::json
