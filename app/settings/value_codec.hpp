#pragma once
// The value flavour of the settings readers: `ValueCodec<T>::read` turns one
// in-memory JSON value, which it consumes (texts are moved out), into a T or
// the reading error. Records go through the shared engine
// (record_engine.hpp); this header holds the leaves and the value-only forms.
// Included by the reader sources only; callers use read_value.hpp.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "app/settings/record_engine.hpp"
#include "app/settings/settings.hpp"
#include "base/json_value.hpp"

namespace gustline::value_read {

namespace json = base::json;
using json::Expected;
using json::Value;

// An unsigned integer up to `max`: a negative or larger integer is an
// invalid value, a float (also a whole one) or another kind an invalid type.
inline Expected<std::uint64_t> unsigned_from(const Value& v, std::uint64_t max, std::string_view word) {
  const json::Number* n = v.as_number();
  if (!n) return json::fail(json::invalid_type(v.unexpected(), word));
  switch (n->kind) {
    case json::Number::Kind::U64:
      if (n->u > max) return json::fail(json::invalid_value(json::Unexpected::unsigned_integer(n->u), word));
      return n->u;
    case json::Number::Kind::I64:
      return json::fail(json::invalid_value(json::Unexpected::signed_integer(n->i), word));
    case json::Number::Kind::F64:
      break;
  }
  return json::fail(json::invalid_type(json::Unexpected::floating(n->f), word));
}

// Name and data of an enumeration value: a text (no data) or an object of
// exactly one entry. `data` points into `v` and lives as long as it.
struct Tagged {
  std::string name;
  Value* data = nullptr;
};

inline Expected<Tagged> split_tagged(Value& v) {
  if (std::string* s = v.as_string()) return Tagged{std::move(*s), nullptr};
  if (Value::Object* o = v.as_object()) {
    if (o->size() != 1)
      return json::fail(json::invalid_value(json::Unexpected::map(), "map with a single key"));
    auto& [name, data] = *o->begin();
    return Tagged{name, &data};
  }
  return json::fail(json::invalid_type(v.unexpected(), "string or map"));
}

// A variant without data takes no data, or null as its data.
inline json::Status unit_data(const Value* data) {
  if (data && !data->is_null()) return json::fail(json::invalid_type(data->unexpected(), "unit"));
  return {};
}

inline json::Error unit_variant_met(std::string_view expected) {
  return json::invalid_type(json::Unexpected::other("unit variant"), expected);
}

template <class T>
struct ValueCodec;

template <>
struct ValueCodec<std::string> {
  static Expected<std::string> read(Value&& v) {
    if (std::string* s = v.as_string()) return std::move(*s);
    return json::fail(json::invalid_type(v.unexpected(), "a string"));
  }
};

template <>
struct ValueCodec<bool> {
  static Expected<bool> read(Value&& v) {
    if (const bool* b = v.as_bool()) return *b;
    return json::fail(json::invalid_type(v.unexpected(), "a boolean"));
  }
};

template <>
struct ValueCodec<float> {
  static Expected<float> read(Value&& v) {
    if (const json::Number* n = v.as_number()) return settings_f32_in_range(n->as_f32());
    return json::fail(json::invalid_type(v.unexpected(), "f32"));
  }
};

template <>
struct ValueCodec<double> {
  static Expected<double> read(Value&& v) {
    if (const json::Number* n = v.as_number()) return n->as_f64();
    return json::fail(json::invalid_type(v.unexpected(), "f64"));
  }
};

template <class T>
requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>) struct ValueCodec<T> {
  static Expected<std::uint64_t> read_bounded(Value&& v, std::uint64_t max, std::string_view word) {
    return unsigned_from(v, max, word);
  }
  static Expected<T> read(Value&& v) {
    auto u = unsigned_from(v, std::numeric_limits<T>::max(), unsigned_word<T>());
    if (!u) return json::fail(std::move(u.error()));
    return static_cast<T>(*u);
  }
};

template <>
struct ValueCodec<std::int64_t> {
  static Expected<std::int64_t> read(Value&& v) {
    const json::Number* n = v.as_number();
    if (!n) return json::fail(json::invalid_type(v.unexpected(), "i64"));
    switch (n->kind) {
      case json::Number::Kind::U64:
        if (n->u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return json::fail(json::invalid_value(json::Unexpected::unsigned_integer(n->u), "i64"));
        return static_cast<std::int64_t>(n->u);
      case json::Number::Kind::I64:
        return n->i;
      case json::Number::Kind::F64:
        break;
    }
    return json::fail(json::invalid_type(json::Unexpected::floating(n->f), "i64"));
  }
};

// Null gives none; anything else is read as the value by `read`.
template <class T, class Read>
Expected<std::optional<T>> read_optional(Value&& v, Read&& read) {
  if (v.is_null()) return std::optional<T>();
  auto got = read(std::move(v));
  if (!got) return json::fail(std::move(got.error()));
  return std::optional<T>(std::move(*got));
}

// The elements of a sequence, each read by `read`: an element that does not
// read is the sequence's error, or with `keep_going` is left out.
template <class T, class Read>
Expected<std::vector<T>> read_sequence(Value&& v, bool keep_going, Read&& read) {
  Value::Array* a = v.as_array();
  if (!a) return json::fail(json::invalid_type(v.unexpected(), "a sequence"));
  std::vector<T> out;
  out.reserve(a->size());
  for (Value& e : *a) {
    auto got = read(std::move(e));
    if (got)
      out.push_back(std::move(*got));
    else if (!keep_going)
      return json::fail(std::move(got.error()));
  }
  return out;
}

template <class T>
struct ValueCodec<std::optional<T>> {
  static Expected<std::optional<T>> read(Value&& v) {
    return read_optional<T>(std::move(v), [](Value&& x) { return ValueCodec<T>::read(std::move(x)); });
  }
};

template <class T>
struct ValueCodec<std::vector<T>> {
  static Expected<std::vector<T>> read(Value&& v) {
    return read_sequence<T>(std::move(v), false, [](Value&& e) { return ValueCodec<T>::read(std::move(e)); });
  }
};

// Fixed arrays and pairs: exactly N elements, read in order; the length is
// judged when the elements run out or after the last one is read.
template <class Out, std::size_t N, class ReadAt>
Expected<Out> read_fixed(Value&& v, std::string_view expected, ReadAt&& read_at) {
  Value::Array* a = v.as_array();
  if (!a) return json::fail(json::invalid_type(v.unexpected(), expected));
  Out out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= a->size()) return json::fail(json::invalid_length(i, expected));
    if (auto s = read_at(out, i, std::move((*a)[i])); !s) return json::fail(std::move(s.error()));
  }
  if (a->size() > N) return json::fail(json::invalid_length(a->size(), kFewerElements));
  return out;
}

template <class T, std::size_t N>
struct ValueCodec<std::array<T, N>> {
  static Expected<std::array<T, N>> read(Value&& v) {
    static const std::string expected = "an array of length " + std::to_string(N);
    return read_fixed<std::array<T, N>, N>(
        std::move(v), expected, [](std::array<T, N>& out, std::size_t i, Value&& e) -> json::Status {
          auto got = ValueCodec<T>::read(std::move(e));
          if (!got) return json::fail(std::move(got.error()));
          out[i] = std::move(*got);
          return {};
        });
  }
};

template <class A, class B>
struct ValueCodec<std::pair<A, B>> {
  static Expected<std::pair<A, B>> read(Value&& v) {
    return read_fixed<std::pair<A, B>, 2>(std::move(v), "a tuple of size 2",
                                          [](std::pair<A, B>& out, std::size_t i, Value&& e) -> json::Status {
                                            if (i == 0) {
                                              auto got = ValueCodec<A>::read(std::move(e));
                                              if (!got) return json::fail(std::move(got.error()));
                                              out.first = std::move(*got);
                                            } else {
                                              auto got = ValueCodec<B>::read(std::move(e));
                                              if (!got) return json::fail(std::move(got.error()));
                                              out.second = std::move(*got);
                                            }
                                            return {};
                                          });
  }
};

template <>
struct ValueCodec<StringMap> {
  static Expected<StringMap> read(Value&& v) {
    Value::Object* o = v.as_object();
    if (!o) return json::fail(json::invalid_type(v.unexpected(), "a map"));
    StringMap out;
    for (auto& [key, item] : *o) {
      auto text = ValueCodec<std::string>::read(std::move(item));
      if (!text) return json::fail(std::move(text.error()));
      out.insert_or_assign(key, std::move(*text));
    }
    return out;
  }
};

// Keys are overlay names (exact); a kind stored again replaces its value.
template <>
struct ValueCodec<FieldOpacity> {
  static Expected<FieldOpacity> read(Value&& v) {
    Value::Object* o = v.as_object();
    if (!o) return json::fail(json::invalid_type(v.unexpected(), "a map"));
    FieldOpacity out;
    for (auto& [key, item] : *o) {
      auto kind = variant_number<GridOverlayKind>(key);
      if (!kind) return json::fail(std::move(kind.error()));
      auto opacity = ValueCodec<float>::read(std::move(item));
      if (!opacity) return json::fail(std::move(opacity.error()));
      out.insert_or_assign(static_cast<GridOverlayKind>(*kind), *opacity);
    }
    return out;
  }
};

// Plain enumerations: the name, or the name mapped to null.
template <class E>
requires std::is_enum_v<E>
struct ValueCodec<E> {
  static Expected<E> read(Value&& v) {
    auto tagged = split_tagged(v);
    if (!tagged) return json::fail(std::move(tagged.error()));
    auto number = variant_number<E>(tagged->name);
    if (!number) return json::fail(std::move(number.error()));
    if (auto s = unit_data(tagged->data); !s) return json::fail(std::move(s.error()));
    return static_cast<E>(*number);
  }
};

// The data of alternative A, which the value names; `data` is null when the
// value was the bare name.
template <class V, class A>
Expected<V> alternative_from_value(Value* data) {
  constexpr AlternativeKind kind = alternative_kind<A>();
  if constexpr (kind == AlternativeKind::Unit) {
    if (auto s = unit_data(data); !s) return json::fail(std::move(s.error()));
    return V(A{});
  } else if constexpr (kind == AlternativeKind::Newtype) {
    if (!data) return json::fail(unit_variant_met("newtype variant"));
    auto got = ValueCodec<PayloadOf<A>>::read(std::move(*data));
    if (!got) return json::fail(std::move(got.error()));
    A a;
    A::payload(a) = std::move(*got);
    return V(std::move(a));
  } else if constexpr (kind == AlternativeKind::Struct) {
    if (!data) return json::fail(unit_variant_met("struct variant"));
    // No positional form for these data from a value.
    if (!data->as_object()) return json::fail(json::invalid_type(data->unexpected(), "struct variant"));
    auto got = read_record_from_value<ValueCodec, A>(std::move(*data));
    if (!got) return json::fail(std::move(got.error()));
    return V(std::move(*got));
  } else {
    if (!data) return json::fail(unit_variant_met("tuple variant"));
    const Value::Array* a = data->as_array();
    if (!a) return json::fail(json::invalid_type(data->unexpected(), "tuple variant"));
    // An empty array reaches the tuple as a unit value.
    if (a->empty())
      return json::fail(
          json::invalid_type(json::Unexpected::other("unit value"), RecordShapeOf<A>::shape.plain()));
    auto got = read_record_from_value<ValueCodec, A>(std::move(*data));
    if (!got) return json::fail(std::move(got.error()));
    return V(std::move(*got));
  }
}

// Enumerations with data: the bare name for a variant without data, else
// the name mapped to the variant's data.
template <class... As>
struct ValueCodec<std::variant<As...>> {
  using V = std::variant<As...>;
  static Expected<V> read(Value&& v) {
    auto tagged = split_tagged(v);
    if (!tagged) return json::fail(std::move(tagged.error()));
    auto number = variant_number<V>(tagged->name);
    if (!number) return json::fail(std::move(number.error()));
    Value* data = tagged->data;
    return with_alternative<V>(
        *number, [data]<class A>(std::in_place_type_t<A>) { return alternative_from_value<V, A>(data); });
  }
};

template <SettingsRecord R>
struct ValueCodec<R> {
  static Expected<R> read(Value&& v) { return read_record_from_value<ValueCodec, R>(std::move(v)); }
};

}  // namespace gustline::value_read
