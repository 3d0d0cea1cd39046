#pragma once
// The names a reader accepts for each enumeration of the settings, in the
// order its unknown-variant error lists them, with the variant each names.
//
// Most enumerations accept exactly their variant names. `UiTheme` and
// `WindowKind` also accept older names (read only, never written); their
// list holds, variant by variant, the variant's names in ascending byte order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "base/json_error.hpp"

namespace gustline {

template <class T>
struct AcceptedNames;

namespace detail {
template <std::size_t N>
constexpr std::array<std::uint8_t, N> identity_variants() {
  std::array<std::uint8_t, N> v{};
  for (std::size_t i = 0; i < N; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}
}  // namespace detail

// Plain enumerations: their own names.
template <class E>
requires requires {
  EnumNames<E>::names;
}
struct AcceptedNames<E> {
  static constexpr const auto& names = EnumNames<E>::names;
  static constexpr auto variants = detail::identity_variants<EnumNames<E>::names.size()>();
};

template <>
struct AcceptedNames<UiTheme> {
  static constexpr std::array<std::string_view, 15> names = {
      "AcidStorm", "Dark",        "Magma",   "Redline", "Glacier", "Light",        "System", "Bubblegum",
      "Synthwave", "Ultraviolet", "Voltage", "Aurora",  "Riptide", "HighContrast", "Oled",
  };
  static constexpr std::array<std::uint8_t, 15> variants = {0, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3, 4, 4, 5, 6};
};

template <>
struct AcceptedNames<WindowKind> {
  static constexpr std::array<std::string_view, 22> names = {
      "Site",        "Settings",     "Markers",  "Placefiles", "Palettes", "Events", "ChaseReplay", "Digest",
      "Afd",         "Cappi",        "Volume3d", "StormTable", "Glossary", "Help",   "AlertRules",  "Verify",
      "Climatology", "LayerManager", "Setup",    "Wizard",     "Tour",     "About",
  };
  static constexpr std::array<std::uint8_t, 22> variants = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                            11, 12, 12, 13, 14, 15, 16, 17, 17, 18, 19};
};

// Enumerations with data (std::variant of structs with a kName): the names
// of their alternatives.
template <class... Ts>
struct AcceptedNames<std::variant<Ts...>> {
  static constexpr std::array<std::string_view, sizeof...(Ts)> names = {Ts::kName...};
  static constexpr auto variants = detail::identity_variants<sizeof...(Ts)>();
};

// The variant number of an accepted name (exact bytes, case-sensitive), or
// nothing.
template <class T>
constexpr std::optional<std::size_t> accepted_variant(std::string_view name) {
  const auto& names = AcceptedNames<T>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return AcceptedNames<T>::variants[i];
  return std::nullopt;
}

// The unknown-variant error of `T` for `name` (no position).
template <class T>
base::json::Error unknown_variant_of(std::string_view name) {
  return base::json::unknown_variant(name, std::span<const std::string_view>(AcceptedNames<T>::names));
}

// The value of a variant number: the enumerator, or the default-constructed
// alternative of a std::variant.
template <class T>
T variant_of_index(std::size_t i) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(i);
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      T out;
      ((i == I ? (out.template emplace<I>(), 0) : 0), ...);
      return out;
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  }
}

}  // namespace gustline
