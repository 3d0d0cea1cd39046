#pragma once
// The text flavour of the settings readers: `TextCodec<T>::read` reads one
// T straight from the JSON text at the reader and leaves the reader just
// after it, or answers the reader's error with its line and column. Records
// go through the shared engine (record_engine.hpp); this header holds the
// leaves and the text-only forms. Included by the reader sources only;
// callers use read_text.hpp.
//
// Where the text form departs from the value form: enumerations of the
// wrong shape are syntax errors ("expected value") at the offending byte;
// the data of a struct variant may also be a one-element array; a record
// with an element too many is "trailing characters".

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/record_engine.hpp"
#include "app/settings/settings.hpp"
#include "base/json_reader.hpp"

namespace gustline::text_read {

namespace json = base::json;
using json::ErrorKind;
using json::Expected;
using json::Reader;
using json::Status;

template <class T>
struct TextCodec;

// A positional group of exactly N elements (a colour, a point, a pair):
// fewer fail with "invalid length k" at the closing bracket, more with
// "trailing characters"; anything but an array with the invalid-type error.
template <std::size_t N, class F>
Status read_tuple(Reader& r, std::string_view expected, F&& read_elem) {
  const auto c = r.peek_ws();
  if (!c) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '[') return json::fail(r.invalid_type_here(expected));
  return r.read_array([&](Reader& rd) -> Status {
    bool first = true;
    for (std::size_t k = 0; k < N; ++k) {
      auto more = rd.next_element(first);
      if (!more) return json::fail(std::move(more.error()));
      if (!*more) return json::fail(json::invalid_length(k, expected));
      if (auto s = read_elem(k, rd); !s) return s;
    }
    return {};
  });
}

// Reads a T into `out`.
template <class T>
Status read_into(Reader& r, T& out) {
  auto got = TextCodec<T>::read(r);
  if (!got) return json::fail(std::move(got.error()));
  out = std::move(*got);
  return {};
}

// `null`, and nothing else, as the data of a variant that carries none.
inline Status read_unit(Reader& r) {
  auto n = r.read_null();
  if (!n) return json::fail(std::move(n.error()));
  if (!*n) return json::fail(r.invalid_type_here("unit"));
  return {};
}

// What a variant's bare name is refused as when the variant carries data.
template <class A>
constexpr std::string_view data_kind_words() {
  switch (alternative_kind<A>()) {
    case AlternativeKind::Newtype:
      return "newtype variant";
    case AlternativeKind::Struct:
      return "struct variant";
    case AlternativeKind::Tuple:
      return "tuple variant";
    case AlternativeKind::Unit:
      break;
  }
  return "";
}

// Variant number `i` of an enumeration: read by its bare name (a variant
// with data has none) or by its data after the one-entry object's colon.
template <class T>
struct Tagged;

template <class E>
requires std::is_enum_v<E>
struct Tagged<E> {
  static Expected<E> bare(std::size_t i) { return static_cast<E>(i); }
  static Expected<E> data(std::size_t i, Reader& r) {
    if (auto s = read_unit(r); !s) return json::fail(std::move(s.error()));
    return static_cast<E>(i);
  }
};

template <class... As>
struct Tagged<std::variant<As...>> {
  using V = std::variant<As...>;
  static Expected<V> bare(std::size_t i) {
    return with_alternative<V>(i, []<class A>(std::in_place_type_t<A>) -> Expected<V> {
      if constexpr (alternative_kind<A>() == AlternativeKind::Unit)
        return V(A{});
      else
        return json::fail(json::invalid_type(json::Unexpected::other("unit variant"), data_kind_words<A>()));
    });
  }
  static Expected<V> data(std::size_t i, Reader& r) {
    return with_alternative<V>(i, [&r]<class A>(std::in_place_type_t<A>) -> Expected<V> {
      constexpr AlternativeKind kind = alternative_kind<A>();
      if constexpr (kind == AlternativeKind::Unit) {
        if (auto s = read_unit(r); !s) return json::fail(std::move(s.error()));
        return V(A{});
      } else if constexpr (kind == AlternativeKind::Newtype) {
        A a;
        if (auto s = read_into(r, A::payload(a)); !s) return json::fail(std::move(s.error()));
        return V(std::move(a));
      } else {
        // A tuple's values stand in an array only; named fields in an
        // object or a one-element array.
        if constexpr (kind == AlternativeKind::Tuple) {
          const auto c = r.peek_ws();
          if (c && *c != '[') return json::fail(r.invalid_type_here(RecordShapeOf<A>::shape.plain()));
        }
        auto got = read_record_from_text<TextCodec, A>(r);
        if (!got) return json::fail(std::move(got.error()));
        return V(std::move(*got));
      }
    });
  }
};

// An enumeration: the variant's name as a string, or a one-entry object
// from the name to the variant's data.
template <class T>
Expected<T> read_tagged(Reader& r) {
  const auto c = r.peek_ws();
  if (!c) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  std::string scratch;
  if (*c == '"') {
    r.bump();
    auto name = r.parse_str_body(scratch);
    if (!name) return json::fail(std::move(name.error()));
    auto number = variant_number<T>(*name);
    if (!number) return json::fail(r.locate(std::move(number.error())));
    return Tagged<T>::bare(*number);
  }
  if (*c != '{') return json::fail(r.error_at_next(ErrorKind::ExpectedValue));
  if (auto s = r.enter(); !s) return json::fail(std::move(s.error()));
  r.bump();
  auto result = [&]() -> Expected<T> {
    const auto k = r.peek_ws();
    if (!k) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingObject));
    if (*k == '}') return json::fail(r.error_at_next(ErrorKind::ExpectedValue));
    if (*k != '"') return json::fail(r.error_at_next(ErrorKind::KeyMustBeAString));
    auto name = r.read_key(scratch);
    if (!name) return json::fail(std::move(name.error()));
    auto number = variant_number<T>(*name);
    if (!number) return json::fail(r.locate(std::move(number.error())));
    if (auto s = r.read_colon(); !s) return json::fail(std::move(s.error()));
    return Tagged<T>::data(*number, r);
  }();
  r.leave();
  if (!result) return result;
  const auto e = r.peek_ws();
  if (!e) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingObject));
  if (*e != '}') return json::fail(r.error_here(ErrorKind::ExpectedValue));
  r.bump();
  return result;
}

// An object walked entry by entry: `entry(key, reader)` reads the value
// after the colon. Anything but an object fails expecting "a map".
template <class F>
Status read_map_entries(Reader& r, F&& entry) {
  const auto c = r.peek_ws();
  if (!c) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '{') return json::fail(r.invalid_type_here("a map"));
  return r.read_object([&](Reader& rd) -> Status {
    std::string scratch;
    bool first = true;
    for (;;) {
      auto more = rd.next_key(first);
      if (!more) return json::fail(std::move(more.error()));
      if (!*more) return {};
      auto key = rd.read_key(scratch);
      if (!key) return json::fail(std::move(key.error()));
      if (auto s = entry(*key, rd); !s) return s;
    }
  });
}

// An unsigned integer in `U`'s range, named `word` in errors.
template <class U>
Expected<U> read_unsigned_as(Reader& r, std::string_view word) {
  auto v = r.read_unsigned(std::numeric_limits<U>::max(), word);
  if (!v) return json::fail(std::move(v.error()));
  return static_cast<U>(*v);
}

// --- the codec, type by type ----------------------------------------------------

template <>
struct TextCodec<std::string> {
  static Expected<std::string> read(Reader& r) { return r.read_string(); }
};

template <>
struct TextCodec<bool> {
  static Expected<bool> read(Reader& r) { return r.read_bool(); }
};

template <>
struct TextCodec<float> {
  static Expected<float> read(Reader& r) {
    auto v = r.read_f32();
    if (v) *v = settings_f32_in_range(*v);
    return v;
  }
};

template <>
struct TextCodec<double> {
  static Expected<double> read(Reader& r) { return r.read_f64(); }
};

template <class T>
requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>) struct TextCodec<T> {
  static Expected<T> read(Reader& r) { return read_unsigned_as<T>(r, unsigned_word<T>()); }
  // The settings keys name their own width word ("u64" or "usize").
  static Expected<std::uint64_t> read_bounded(Reader& r, std::uint64_t max, std::string_view word) {
    return r.read_unsigned(max, word);
  }
};

template <>
struct TextCodec<std::int64_t> {
  static Expected<std::int64_t> read(Reader& r) { return r.read_i64(); }
};

template <class E>
requires std::is_enum_v<E>
struct TextCodec<E> {
  static Expected<E> read(Reader& r) { return read_tagged<E>(r); }
};

template <class... As>
struct TextCodec<std::variant<As...>> {
  static Expected<std::variant<As...>> read(Reader& r) { return read_tagged<std::variant<As...>>(r); }
};

// Null gives none; anything else is read as the value.
template <class T>
struct TextCodec<std::optional<T>> {
  static Expected<std::optional<T>> read(Reader& r) {
    auto n = r.read_null();
    if (!n) return json::fail(std::move(n.error()));
    if (*n) return std::optional<T>();
    auto got = TextCodec<T>::read(r);
    if (!got) return json::fail(std::move(got.error()));
    return std::optional<T>(std::move(*got));
  }
};

template <class T>
struct TextCodec<std::vector<T>> {
  static Expected<std::vector<T>> read(Reader& r) {
    std::vector<T> out;
    auto s = json::read_list(r, [&](Reader& rd) -> Status {
      auto e = TextCodec<T>::read(rd);
      if (!e) return json::fail(std::move(e.error()));
      out.push_back(std::move(*e));
      return {};
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  }
};

template <class T, std::size_t N>
struct TextCodec<std::array<T, N>> {
  static Expected<std::array<T, N>> read(Reader& r) {
    static const std::string expected = "an array of length " + std::to_string(N);
    std::array<T, N> out{};
    auto s = read_tuple<N>(r, expected, [&](std::size_t k, Reader& rd) { return read_into(rd, out[k]); });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  }
};

template <class A, class B>
struct TextCodec<std::pair<A, B>> {
  static Expected<std::pair<A, B>> read(Reader& r) {
    std::pair<A, B> out{};
    auto s = read_tuple<2>(r, "a tuple of size 2", [&](std::size_t k, Reader& rd) {
      return k == 0 ? read_into(rd, out.first) : read_into(rd, out.second);
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  }
};

// The text maps and the opacity map (keys are overlay names); a key given
// twice keeps its last value.
template <class M>
requires(std::is_same_v<M, StringMap> || std::is_same_v<M, FieldOpacity>) struct TextCodec<M> {
  static Expected<M> read(Reader& r) {
    M out;
    auto s = read_map_entries(r, [&](std::string_view key, Reader& rd) -> Status {
      typename M::key_type k{};
      if constexpr (std::is_same_v<M, FieldOpacity>) {
        auto kind = variant_number<GridOverlayKind>(key);
        if (!kind) return json::fail(rd.locate(std::move(kind.error())));
        k = static_cast<GridOverlayKind>(*kind);
      } else {
        k = std::string(key);
      }
      if (auto c = rd.read_colon(); !c) return c;
      typename M::mapped_type v{};
      if (auto got = read_into(rd, v); !got) return got;
      out.insert_or_assign(std::move(k), std::move(v));
      return {};
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  }
};

template <SettingsRecord R>
struct TextCodec<R> {
  static Expected<R> read(Reader& r) { return read_record_from_text<TextCodec, R>(r); }
};

}  // namespace gustline::text_read
