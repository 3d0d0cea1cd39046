#pragma once
// The kinds of value the settings hold, as the JSON writers and readers
// tell them apart: optionals, lists, fixed arrays, pairs, enumerations with
// data (std::variant), records with a field walk, and newtype variants.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/records.hpp"

namespace gustline {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
concept HasFields = requires(const T& t) {
  for_each_field(t, [](std::string_view, const auto&) {});
};
template <class T>
concept Newtype = requires(const T& t) {
  T::payload(t);
};
template <class T>
concept Enumeration = std::is_enum_v<T>;

}  // namespace gustline
