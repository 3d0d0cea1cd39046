#pragma once
// The settings readers from JSON text, by type. Included only by the
// readers' own sources: every settings value is read straight from the text
// by the reader its C++ type selects, so a key, a record field and a
// positional element of the same type read alike.
//
// Expected texts follow the type: "a string", "a boolean", "u8".."u32",
// "usize" (64-bit unsigned inside records), "i64", "f32", "f64",
// "a sequence", "a map", "struct X", "an array of length N",
// "a tuple of size 2".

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

#include "app/settings/record_shapes.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/value_kinds.hpp"
#include "app/settings/variant_names.hpp"
#include "base/json_reader.hpp"

namespace gustline::text_read {

namespace json = base::json;
using json::Error;
using json::ErrorKind;
using json::Expected;
using json::Reader;
using json::Status;

template <class T>
Expected<T> read(Reader& r);

// --- shapes of the variants' data ---------------------------------------------

template <class A>
struct VariantDataShape;

#define GUSTLINE_VARIANT_SHAPE(Type, key, text)                                         \
  template <>                                                                           \
  struct VariantDataShape<Type> {                                                       \
    static constexpr json::FieldSpec fields[] = {{key, true}};                          \
    static constexpr json::RecordShape shape{#Type, fields, "struct variant " text,     \
                                             "struct variant " text " with 1 element"}; \
  }
GUSTLINE_VARIANT_SHAPE(dezova::rule_trigger::Warning, "event_contains", "RuleTrigger::Warning");
GUSTLINE_VARIANT_SHAPE(rule_place::Marker, "id", "RulePlace::Marker");
GUSTLINE_VARIANT_SHAPE(rule_place::Zone, "name", "RulePlace::Zone");
#undef GUSTLINE_VARIANT_SHAPE

inline constexpr std::string_view kSetMomentPlain = "tuple variant PaletteAction::SetMoment";
inline constexpr std::string_view kSetMomentPositional =
    "tuple variant PaletteAction::SetMoment with 2 elements";

// --- building blocks -------------------------------------------------------------

// A positional group of exactly N elements (a colour, a point, a pair):
// fewer fail with "invalid length k" at the closing bracket, more with
// "trailing characters"; anything but an array with the invalid-type error.
template <std::size_t N, class F>
Status read_tuple(Reader& r, std::string_view plain, std::string_view positional, F&& read_elem) {
  const auto c = r.peek_ws();
  if (!c) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  if (*c != '[') return json::fail(r.invalid_type_here(plain));
  return r.read_array([&](Reader& rd) -> Status {
    bool first = true;
    for (std::size_t k = 0; k < N; ++k) {
      auto more = rd.next_element(first);
      if (!more) return json::fail(std::move(more.error()));
      if (!*more) return json::fail(json::invalid_length(k, positional));
      if (auto s = read_elem(k, rd); !s) return s;
    }
    return {};
  });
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

// `null`, and nothing else, as the data of a variant that carries none.
inline Status read_unit(Reader& r) {
  auto n = r.read_null();
  if (!n) return json::fail(std::move(n.error()));
  if (!*n) return json::fail(r.invalid_type_here("unit"));
  return {};
}

// What a variant's bare name stands for when the variant carries data:
// "" for variants without data.
template <class A>
constexpr std::string_view data_kind() {
  if constexpr (std::is_same_v<A, palette_action::SetMoment>)
    return "tuple variant";
  else if constexpr (Newtype<A>)
    return "newtype variant";
  else if constexpr (HasFields<A>)
    return "struct variant";
  else
    return "";
}

template <class T>
std::string_view data_kind_of(std::size_t i) {
  if constexpr (std::is_enum_v<T>) {
    return "";
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      std::string_view k;
      ((i == I ? (k = data_kind<std::variant_alternative_t<I, T>>(), 0) : 0), ...);
      return k;
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  }
}

template <class R>
Status read_field_at(R& rec, std::size_t index, Reader& r) {
  Status out;
  std::size_t k = 0;
  for_each_field(rec, [&](std::string_view, auto& member) {
    if (k++ != index) return;
    auto v = read<std::remove_cvref_t<decltype(member)>>(r);
    if (v)
      member = std::move(*v);
    else
      out = json::fail(std::move(v.error()));
  });
  return out;
}

template <class R>
Expected<R> read_record_with(Reader& r, const json::RecordShape& shape) {
  R rec{};
  auto s = json::read_record(r, shape, [&](std::size_t i, Reader& rd) { return read_field_at(rec, i, rd); });
  if (!s) return json::fail(std::move(s.error()));
  return rec;
}

// The data of alternative A in the one-entry object form.
template <class A>
Expected<A> read_alternative_data(Reader& r) {
  if constexpr (std::is_same_v<A, palette_action::SetMoment>) {
    A a;
    auto s =
        read_tuple<2>(r, kSetMomentPlain, kSetMomentPositional, [&](std::size_t k, Reader& rd) -> Status {
          if (k == 0) {
            auto m = read<RadarMoment>(rd);
            if (!m) return json::fail(std::move(m.error()));
            a.moment = *m;
          } else {
            auto b = rd.read_bool();
            if (!b) return json::fail(std::move(b.error()));
            a.srv = *b;
          }
          return {};
        });
    if (!s) return json::fail(std::move(s.error()));
    return a;
  } else if constexpr (Newtype<A>) {
    A a;
    using P = std::remove_cvref_t<decltype(A::payload(a))>;
    auto v = read<P>(r);
    if (!v) return json::fail(std::move(v.error()));
    A::payload(a) = std::move(*v);
    return a;
  } else if constexpr (HasFields<A>) {
    return read_record_with<A>(r, VariantDataShape<A>::shape);
  } else {
    if (auto s = read_unit(r); !s) return json::fail(std::move(s.error()));
    return A{};
  }
}

template <class T>
Expected<T> read_variant_data(Reader& r, std::size_t i) {
  if constexpr (std::is_enum_v<T>) {
    if (auto s = read_unit(r); !s) return json::fail(std::move(s.error()));
    return static_cast<T>(i);
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      Expected<T> out = json::fail(json::missing_value());
      ((i == I ? (
                     out = [&]() -> Expected<T> {
                       auto a = read_alternative_data<std::variant_alternative_t<I, T>>(r);
                       if (!a) return json::fail(std::move(a.error()));
                       return T(std::in_place_index<I>, std::move(*a));
                     }(),
                     0)
               : 0),
       ...);
      return out;
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  }
}

// An enumeration: the variant's name as a string, or a one-entry object
// from the name to the variant's data (`null` when it carries none). A
// variant with data has no name form.
template <class T>
Expected<T> read_tagged(Reader& r) {
  const auto c = r.peek_ws();
  if (!c) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingValue));
  std::string scratch;
  if (*c == '"') {
    r.bump();
    auto name = r.parse_str_body(scratch);
    if (!name) return json::fail(std::move(name.error()));
    const auto v = accepted_variant<T>(*name);
    if (!v) return json::fail(r.locate(unknown_variant_of<T>(*name)));
    if (const auto kind = data_kind_of<T>(*v); !kind.empty())
      return json::fail(json::invalid_type(json::Unexpected::other("unit variant"), kind));
    return variant_of_index<T>(*v);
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
    const auto v = accepted_variant<T>(*name);
    if (!v) return json::fail(r.locate(unknown_variant_of<T>(*name)));
    if (auto s = r.read_colon(); !s) return json::fail(std::move(s.error()));
    return read_variant_data<T>(r, *v);
  }();
  r.leave();
  if (!result) return result;
  const auto e = r.peek_ws();
  if (!e) return json::fail(r.error_at_next(ErrorKind::EofWhileParsingObject));
  if (*e != '}') return json::fail(r.error_here(ErrorKind::ExpectedValue));
  r.bump();
  return result;
}

template <class U>
Expected<U> read_unsigned_as(Reader& r, std::string_view word) {
  auto v = r.read_unsigned(std::numeric_limits<U>::max(), word);
  if (!v) return json::fail(std::move(v.error()));
  return static_cast<U>(*v);
}

// --- by type -----------------------------------------------------------------------

template <class T>
Expected<T> read(Reader& r) {
  if constexpr (std::is_same_v<T, std::string>) {
    return r.read_string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return r.read_bool();
  } else if constexpr (std::is_same_v<T, float>) {
    return r.read_f32();
  } else if constexpr (std::is_same_v<T, double>) {
    return r.read_f64();
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return read_unsigned_as<T>(r, "u8");
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return read_unsigned_as<T>(r, "u16");
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return read_unsigned_as<T>(r, "u32");
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    // Every 64-bit unsigned field inside a record is an index or a count.
    return read_unsigned_as<T>(r, "usize");
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return r.read_i64();
  } else if constexpr (std::is_enum_v<T> || IsVariant<T>::value) {
    return read_tagged<T>(r);
  } else if constexpr (IsOptional<T>::value) {
    auto n = r.read_null();
    if (!n) return json::fail(std::move(n.error()));
    if (*n) return T{};
    auto v = read<typename T::value_type>(r);
    if (!v) return json::fail(std::move(v.error()));
    return T(std::move(*v));
  } else if constexpr (IsVector<T>::value) {
    T out;
    auto s = json::read_list(r, [&](Reader& rd) -> Status {
      auto e = read<typename T::value_type>(rd);
      if (!e) return json::fail(std::move(e.error()));
      out.push_back(std::move(*e));
      return {};
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  } else if constexpr (IsArray<T>::value || IsPair<T>::value) {
    T out{};
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string expected =
        IsPair<T>::value ? std::string("a tuple of size 2") : "an array of length " + std::to_string(n);
    auto s = read_tuple<n>(r, expected, expected, [&](std::size_t k, Reader& rd) -> Status {
      if constexpr (IsPair<T>::value) {
        if (k == 0) {
          auto a = read<typename T::first_type>(rd);
          if (!a) return json::fail(std::move(a.error()));
          out.first = std::move(*a);
        } else {
          auto b = read<typename T::second_type>(rd);
          if (!b) return json::fail(std::move(b.error()));
          out.second = std::move(*b);
        }
      } else {
        auto e = read<typename T::value_type>(rd);
        if (!e) return json::fail(std::move(e.error()));
        out[k] = *e;
      }
      return {};
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  } else if constexpr (std::is_same_v<T, StringMap> || std::is_same_v<T, FieldOpacity>) {
    // A key given twice keeps its last value.
    T out;
    auto s = read_map_entries(r, [&](std::string_view key, Reader& rd) -> Status {
      typename T::key_type k{};
      if constexpr (std::is_same_v<T, FieldOpacity>) {
        const auto kind = accepted_variant<GridOverlayKind>(key);
        if (!kind) return json::fail(rd.locate(unknown_variant_of<GridOverlayKind>(key)));
        k = static_cast<GridOverlayKind>(*kind);
      } else {
        k = std::string(key);
      }
      if (auto c = rd.read_colon(); !c) return c;
      auto v = read<typename T::mapped_type>(rd);
      if (!v) return json::fail(std::move(v.error()));
      out.insert_or_assign(std::move(k), std::move(*v));
      return {};
    });
    if (!s) return json::fail(std::move(s.error()));
    return out;
  } else {
    static_assert(HasFields<T>, "no JSON text form for this type");
    return read_record_with<T>(r, record_shape<T>);
  }
}

}  // namespace gustline::text_read
