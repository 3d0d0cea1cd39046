#pragma once
// The in-memory JSON value: null, boolean, number (u64, i64 below zero, or
// f64), string, array, or object whose members stay sorted by the bytes of
// their keys (inserting a key that is there replaces its node). Parsed with
// the same text reader as every record reader, so both accept the same text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

namespace base::json {

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  // Numbers go through u64/i64/f64/f32, which say which form they take.
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) Value(T)
  = delete;
  Value(Number n) : v_(n) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  static Value u64(std::uint64_t v) { return Value(Number::of_u64(v)); }
  static Value i64(std::int64_t v) { return Value(Number::of_i64(v)); }
  // A float stays a float, also when whole. Not finite: null.
  static Value f64(double v);
  // The 32-bit value converted exactly to 64 bits. Not finite: null.
  static Value f32(float v) { return f64(static_cast<double>(v)); }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const Number* as_number() const { return std::get_if<Number>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  // Readers that consume a value move its text out through this.
  std::string* as_string() { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  // A member of an object, or nullptr (also when this is not an object).
  const Value* find(std::string_view key) const;

  bool is_bool() const { return as_bool() != nullptr; }
  bool is_number() const { return as_number() != nullptr; }
  bool is_string() const { return as_string() != nullptr; }
  bool is_array() const { return as_array() != nullptr; }
  bool is_object() const { return as_object() != nullptr; }

  // Typed looks for documents of outside services, where a value of the
  // wrong kind reads as absent. A number as a double, whatever its form.
  std::optional<double> number() const;
  // A whole number that fits 64 signed bits; floats (also whole ones) none.
  std::optional<std::int64_t> integer() const;
  std::optional<std::string_view> string() const;
  std::optional<bool> boolean() const;
  // The same looks at a member: absent, null or of another kind is none.
  std::optional<double> number_at(std::string_view key) const;
  std::optional<std::int64_t> integer_at(std::string_view key) const;
  std::optional<std::string_view> string_at(std::string_view key) const;
  std::optional<bool> boolean_at(std::string_view key) const;
  const Array* array_at(std::string_view key) const;
  const Value* object_at(std::string_view key) const;

  // What an error message calls this value ("integer `5`", "map", ...).
  Unexpected unexpected() const;

  void write(Writer& w) const;
  std::string dump(Writer::Style style = Writer::Style::Compact) const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

// Reads one value of any kind at the reader; arrays and objects take levels
// of the nesting allowance. A key given twice keeps its last value.
Expected<Value> parse_value(Reader& r);
// A whole text holding one value and nothing after it but white space.
Expected<Value> parse_document(std::string_view text, std::size_t depth_limit = kDefaultDepthLimit);

}  // namespace base::json
