/*
 * Holds a JSON value as a tree, builds it from text and turns it back into text. parse_document
 * puts a Reader over the text, parse_value picks a branch by the next byte and calls itself for
 * elements and members, and end_document rejects what is left over. Typed lookups report a wrong
 * kind or an absent key as nullopt or nullptr. Writing visits the variant and hands the pieces to
 * a Writer, which places commas and line breaks itself.
 */
#include "base/json_value.hpp"

#include <cmath>
#include <limits>

namespace base::json {

Value Value::f64(double v) {
  if (!std::isfinite(v)) return Value();
  return Value(Number::of_f64(v));
}

// The map's transparent comparator looks the view up without building a string. The pointer goes
// into the map's node, so it lasts until that member is removed or the object goes away.
const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  if (!o) return nullptr;
  const auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

std::optional<double> Value::number() const {
  const Number* n = as_number();
  if (!n) return std::nullopt;
  return n->as_f64();
}

std::optional<std::int64_t> Value::integer() const {
  const Number* n = as_number();
  if (!n) return std::nullopt;
  switch (n->kind) {
    case Number::Kind::U64:
      // Checked before the cast: 9223372036854775807 passes, 9223372036854775808 gives none
      // instead of wrapping to a negative number.
      if (n->u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(n->u);
    case Number::Kind::I64:
      return n->i;
    case Number::Kind::F64:
      return std::nullopt;
  }
  return std::nullopt;
}

// The view points into this value's own string and ends with it or with its next change.
std::optional<std::string_view> Value::string() const {
  const std::string* s = as_string();
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

std::optional<bool> Value::boolean() const {
  const bool* b = as_bool();
  if (!b) return std::nullopt;
  return *b;
}

std::optional<double> Value::number_at(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->number() : std::nullopt;
}

std::optional<std::int64_t> Value::integer_at(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->integer() : std::nullopt;
}

std::optional<std::string_view> Value::string_at(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->string() : std::nullopt;
}

std::optional<bool> Value::boolean_at(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->boolean() : std::nullopt;
}

const Value::Array* Value::array_at(std::string_view key) const {
  const Value* v = find(key);
  return v ? v->as_array() : nullptr;
}

// Hands back the Value rather than its map, so that further keyed lookups can follow, such as
// number_at on the result.
const Value* Value::object_at(std::string_view key) const {
  const Value* v = find(key);
  return v && v->is_object() ? v : nullptr;
}

Unexpected Value::unexpected() const {
  return std::visit(
      [](const auto& x) -> Unexpected {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return Unexpected::null();
        else if constexpr (std::is_same_v<T, bool>)
          return Unexpected::boolean(x);
        else if constexpr (std::is_same_v<T, Number>)
          return x.unexpected();
        else if constexpr (std::is_same_v<T, std::string>)
          return Unexpected::string(x);
        else if constexpr (std::is_same_v<T, Array>)
          return Unexpected::sequence();
        else
          return Unexpected::map();
      },
      v_);
}

void Value::write(Writer& w) const {
  std::visit(
      [&w](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          w.null();
        } else if constexpr (std::is_same_v<T, bool>) {
          w.boolean(x);
        } else if constexpr (std::is_same_v<T, Number>) {
          // The stored kind picks the call so that it survives a round trip: an F64 of 1 goes out
          // as "1.0" and reads back as a float, while a U64 of 1 goes out as "1".
          switch (x.kind) {
            case Number::Kind::U64:
              w.u64(x.u);
              break;
            case Number::Kind::I64:
              w.i64(x.i);
              break;
            case Number::Kind::F64:
              w.f64(x.f);
              break;
          }
        } else if constexpr (std::is_same_v<T, std::string>) {
          w.string(x);
        } else if constexpr (std::is_same_v<T, Array>) {
          w.begin_array();
          for (const Value& e : x) e.write(w);
          w.end_array();
        } else {
          w.begin_object();
          for (const auto& [k, e] : x) {
            w.key(k);
            e.write(w);
          }
          w.end_object();
        }
      },
      v_);
}

std::string Value::dump(Writer::Style style) const {
  std::string out;
  Writer w(out, style);
  write(w);
  return out;
}

// The recursion is bounded by the reader's nesting allowance: read_array and read_object take a
// level before they run the body, so text nested too deep ends in an error.
Expected<Value> parse_value(Reader& r) {
  const auto c = r.peek_ws();
  if (!c) return fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  switch (*c) {
    case 'n': {
      auto n = r.read_null();
      if (!n) return fail(std::move(n.error()));
      return Value();
    }
    case 't':
    case 'f': {
      auto b = r.read_bool();
      if (!b) return fail(std::move(b.error()));
      return Value(*b);
    }
    case '"': {
      auto s = r.read_string();
      if (!s) return fail(std::move(s.error()));
      return Value(std::move(*s));
    }
    case '[':
      return r.read_array([](Reader& rd) -> Expected<Value> {
        Value::Array items;
        bool first = true;
        for (;;) {
          auto more = rd.next_element(first);
          if (!more) return fail(std::move(more.error()));
          // The bracket is still unread here; read_array consumes it after the body returns. The
          // closing brace of an object below is handled the same way.
          if (!*more) return Value(std::move(items));
          auto v = parse_value(rd);
          if (!v) return fail(std::move(v.error()));
          items.push_back(std::move(*v));
        }
      });
    case '{':
      return r.read_object([](Reader& rd) -> Expected<Value> {
        Value::Object members;
        std::string scratch;
        bool first = true;
        for (;;) {
          auto more = rd.next_key(first);
          if (!more) return fail(std::move(more.error()));
          if (!*more) return Value(std::move(members));
          auto key = rd.read_key(scratch);
          if (!key) return fail(std::move(key.error()));
          // The view may lie in `scratch`, which the next read_key reuses, so the map gets its own
          // copy.
          std::string k(*key);
          if (auto s = rd.read_colon(); !s) return fail(std::move(s.error()));
          auto v = parse_value(rd);
          if (!v) return fail(std::move(v.error()));
          // insert_or_assign makes the later duplicate win: {"a":1,"a":2} keeps 2. read_record, by
          // contrast, refuses a repeated known key.
          members.insert_or_assign(std::move(k), std::move(*v));
        }
      });
    default:
      if (*c == '-' || (*c >= '0' && *c <= '9')) {
        auto n = r.read_number();
        if (!n) return fail(std::move(n.error()));
        return Value(*n);
      }
      return fail(r.error_at_next(ErrorKind::ExpectedValue));
  }
}

// Text such as "1 2" parses as 1 and then fails in end_document. The resulting tree owns its
// strings, so it does not need `text` after the return.
Expected<Value> parse_document(std::string_view text, std::size_t depth_limit) {
  Reader r(text, depth_limit);
  auto v = parse_value(r);
  if (!v) return v;
  if (auto s = r.end_document(); !s) return fail(std::move(s.error()));
  return v;
}

}  // namespace base::json
