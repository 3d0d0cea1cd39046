#pragma once
// The one record engine behind both settings reader flavours: the readers
// from an in-memory JSON value (read_value.hpp) and the readers straight from
// JSON text. Each record and enumeration is described once and both walk it.
//
// What is described once
// - Records: keys in declaration order, which is also the positional order
//   (`for_each_field`, records.hpp); which fields have no default, and the one
//   optional field whose element is still needed (record_shapes.hpp); the
//   defaults themselves, which are the members' initialisers: a record is
//   default-constructed and every field read overwrites its member.
// - Plain enumerations: the variant names (enums.hpp) and the further names
//   accepted on reading (`ReadNames` below), in the order unknown-variant
//   errors list them. Enumerations with data (std::variant): the alternatives'
//   `kName`s, and what data each carries (`alternative_kind`).
// - Key and name matchers (`marker_field_index`, `variant_number<E>`, ...).
//
// How a flavour plugs in
// A flavour is a class template `Codec<T>` with one static member
//     static base::json::Expected<T> read(Source source);
// - value flavour: `ValueCodec<T>::read(base::json::Value&&)` (read_value.cpp);
// - text flavour:  `TextCodec<T>::read(base::json::Reader&)`.
// It specialises the leaves (texts, flags, numbers, enumerations, variants,
// lists, maps) for its source; its unsigned codecs also have
//     static base::json::Expected<std::uint64_t> read_bounded(Source, std::uint64_t max, std::string_view
//     word);
// for the settings keys, which name their own width ("u64" or "usize"). and for a record
// (`SettingsRecord<T>`) forwards to `read_record_from_value<ValueCodec, T>` or
// `read_record_from_text<TextCodec, T>`. Those walk the record's description
// in the object and the positional form and call `Codec<M>::read` for each
// member type M, so a record's keys, defaults and order live in one place.
// The text walk sits on `base::json::read_record`, which already takes the
// record shapes. Variant data goes through `alternative_kind` and
// `with_alternative`, names through `variant_number`.
//
// Where the flavours differ, each difference kept in its flavour:
// - Object entries: a value yields them in ascending byte order of the keys,
//   each key once, so it never meets "duplicate field"; text reads them in
//   written order and refuses a repeated known key.
// - A positional array longer than its record: from a value "invalid length
//   N, expected fewer elements in array" (N the array's length); from text
//   the trailing-characters error (trailing comma before the bracket).
// - Data of a struct variant (`RuleTrigger::Warning`, `RulePlace::Marker`,
//   `RulePlace::Zone`): from a value an object only; from text an object or
//   a one-element array.
// - Enumerations: a value of the wrong kind is "invalid type: ..., expected
//   string or map" and an object of 0 or 2+ entries "invalid value: map,
//   expected map with a single key"; from text these are syntax errors
//   ("expected value") at the offending byte.
// - Only errors from text carry a line and column.

#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/record_shapes.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/type_traits.hpp"
#include "base/json_reader.hpp"
#include "base/json_value.hpp"

namespace gustline {

// --- type classification ---------------------------------------------------------

// A record with a reading shape: read as an object or a positional array.
template <class T>
concept SettingsRecord = requires {
  RecordShapeOf<T>::shape;
};

// A 32-bit number written beyond the float range is held to its largest
// value: read as infinity, it would be written back as null, which no later
// start reads.
inline float settings_f32_in_range(float v) {
  if (!std::isinf(v)) return v;
  return std::copysign(std::numeric_limits<float>::max(), v);
}

// --- records ---------------------------------------------------------------------

// The word of an unsigned member type in errors. A 64-bit member of a nested
// record is always a size; the settings keys say "u64" or "usize" themselves.
template <class T>
constexpr std::string_view unsigned_word() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else
    return "usize";
}

// Calls f(member) with field number i of `rec` and returns its status
// (success for a number past the last field).
template <class R, class F>
base::json::Status with_field(R& rec, std::size_t i, F&& f) {
  base::json::Status out;
  std::size_t j = 0;
  for_each_field(rec, [&](std::string_view, auto& member) {
    if (j++ == i) out = f(member);
  });
  return out;
}

// The text of "invalid length N, expected fewer elements in array".
inline constexpr std::string_view kFewerElements = "fewer elements in array";

// Reads field i of `rec` from `source` with the flavour's codec.
template <template <class> class Codec, class R, class Source>
base::json::Status read_member(R& rec, std::size_t i, Source&& source) {
  return with_field(rec, i, [&](auto& member) -> base::json::Status {
    using M = std::remove_cvref_t<decltype(member)>;
    auto got = Codec<M>::read(std::forward<Source>(source));
    if (!got) return base::json::fail(std::move(got.error()));
    member = std::move(*got);
    return {};
  });
}

// One record from a JSON value: an object (keys in the value's order, which
// is ascending byte order; unknown keys skipped; required keys checked after
// the last entry) or a positional array (absent trailing elements take their
// defaults up to the first needed one; surplus elements refused after the
// last field); any other kind is "invalid type: ..., expected struct R".
template <template <class> class Codec, class R>
base::json::Expected<R> read_record_from_value(base::json::Value&& v) {
  namespace json = base::json;
  const json::RecordShape& shape = RecordShapeOf<R>::shape;
  const std::size_t n = shape.fields.size();
  R rec{};
  if (json::Value::Object* o = v.as_object()) {
    std::bitset<json::kMaxRecordFields> seen;
    for (auto& [key, item] : *o) {
      const std::size_t i = shape.index_of(key);
      if (i >= n) continue;
      // A value holds each key once; the guard keeps the record rule whole.
      if (seen[i]) return json::fail(json::duplicate_field(shape.fields[i].key));
      if (auto s = read_member<Codec>(rec, i, std::move(item)); !s) return json::fail(std::move(s.error()));
      seen[i] = true;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (shape.fields[i].required && !seen[i]) return json::fail(json::missing_field(shape.fields[i].key));
    return rec;
  }
  if (json::Value::Array* a = v.as_array()) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i < a->size()) {
        if (auto s = read_member<Codec>(rec, i, std::move((*a)[i])); !s)
          return json::fail(std::move(s.error()));
      } else if (shape.fields[i].needed_as_element()) {
        return json::fail(json::invalid_length(i, shape.positional()));
      }
    }
    if (a->size() > n) return json::fail(json::invalid_length(a->size(), kFewerElements));
    return rec;
  }
  return json::fail(json::invalid_type(v.unexpected(), shape.plain()));
}

// One record from JSON text, in the object form (written order, repeated
// known keys refused) or the positional form (surplus elements are the
// caller's trailing-characters error at the closing bracket).
template <template <class> class Codec, class R>
base::json::Expected<R> read_record_from_text(base::json::Reader& r) {
  R rec{};
  auto s = base::json::read_record(r, RecordShapeOf<R>::shape, [&](std::size_t i, base::json::Reader& rd) {
    return read_member<Codec>(rec, i, rd);
  });
  if (!s) return base::json::fail(std::move(s.error()));
  return rec;
}

// Reads settings key number `index` (0..109) from `source` into its member:
// unsigned keys through `read_bounded` with the key's own width word, every
// other key as its member's type. The key-by-key and the positional readers
// of both flavours dispatch through this.
template <template <class> class Codec, class Source>
base::json::Status read_settings_field(Settings& s, std::size_t index, Source&& source) {
  return visit_settings_field(s, index, [&](const SettingsField& field, auto& member) -> base::json::Status {
    using M = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_unsigned_v<M> && !std::is_same_v<M, bool>) {
      auto got =
          Codec<M>::read_bounded(std::forward<Source>(source), std::numeric_limits<M>::max(), field.word);
      if (!got) return base::json::fail(std::move(got.error()));
      member = static_cast<M>(*got);
      return {};
    } else {
      auto got = Codec<M>::read(std::forward<Source>(source));
      if (!got) return base::json::fail(std::move(got.error()));
      member = std::move(*got);
      return {};
    }
  });
}

// Key matchers of the records: the field number in declaration order, or
// one past the last field for any other key (exact bytes).
template <class R>
std::size_t record_field_index(std::string_view key) {
  return RecordShapeOf<R>::shape.index_of(key);
}
inline std::size_t marker_field_index(std::string_view k) {
  return record_field_index<Marker>(k);
}
inline std::size_t bookmark_field_index(std::string_view k) {
  return record_field_index<Bookmark>(k);
}
inline std::size_t plugin_config_field_index(std::string_view k) {
  return record_field_index<PluginConfig>(k);
}
inline std::size_t alert_rule_field_index(std::string_view k) {
  return record_field_index<AlertRule>(k);
}
inline std::size_t workspace_field_index(std::string_view k) {
  return record_field_index<Workspace>(k);
}
inline std::size_t pane_snap_field_index(std::string_view k) {
  return record_field_index<PaneSnap>(k);
}
inline std::size_t detector_tuning_field_index(std::string_view k) {
  return record_field_index<DetectorTuning>(k);
}
inline std::size_t key_modifiers_field_index(std::string_view k) {
  return record_field_index<Modifiers>(k);
}

// --- enumeration names ----------------------------------------------------------

// The names an enumeration accepts on reading, in the order its
// unknown-variant error lists them, and the variant number each gives.
template <class E>
struct ReadNames {
  static constexpr const auto& names = EnumNames<E>::names;
  static constexpr std::size_t variant(std::size_t i) { return i; }
};

template <class... As>
struct ReadNames<std::variant<As...>> {
  static constexpr std::array<std::string_view, sizeof...(As)> names = {As::kName...};
  static constexpr std::size_t variant(std::size_t i) { return i; }
};

// Older theme names still read; each variant's names together, in byte order.
template <>
struct ReadNames<UiTheme> {
  static constexpr std::array<std::string_view, 15> names = {
      "AcidStorm", "Dark",        "Magma",   "Redline", "Glacier", "Light",        "System", "Bubblegum",
      "Synthwave", "Ultraviolet", "Voltage", "Aurora",  "Riptide", "HighContrast", "Oled"};
  static constexpr std::array<std::uint8_t, 15> variants = {0, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3, 4, 4, 5, 6};
  static constexpr std::size_t variant(std::size_t i) { return variants[i]; }
};

// "Glossary" and "Wizard" are the older names of Help and Setup.
template <>
struct ReadNames<WindowKind> {
  static constexpr std::array<std::string_view, 22> names = {
      "Site",        "Settings",     "Markers",  "Placefiles", "Palettes", "Events", "ChaseReplay", "Digest",
      "Afd",         "Cappi",        "Volume3d", "StormTable", "Glossary", "Help",   "AlertRules",  "Verify",
      "Climatology", "LayerManager", "Setup",    "Wizard",     "Tour",     "About"};
  static constexpr std::array<std::uint8_t, 22> variants = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                            11, 12, 12, 13, 14, 15, 16, 17, 17, 18, 19};
  static constexpr std::size_t variant(std::size_t i) { return variants[i]; }
};

// The variant number of a name (exact bytes), or the unknown-variant error
// listing every accepted name.
template <class E>
base::json::Expected<std::size_t> variant_number(std::string_view name) {
  const auto& names = ReadNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return ReadNames<E>::variant(i);
  return base::json::fail(base::json::unknown_variant(name, names));
}

// Named matchers, one per enumeration the readers match by name.
inline base::json::Expected<std::size_t> ui_theme_variant_index(std::string_view n) {
  return variant_number<UiTheme>(n);
}
inline base::json::Expected<std::size_t> alert_sound_variant_index(std::string_view n) {
  return variant_number<AlertSound>(n);
}
inline base::json::Expected<std::size_t> rule_trigger_variant_index(std::string_view n) {
  return variant_number<RuleTrigger>(n);
}
inline base::json::Expected<std::size_t> moment_variant_index(std::string_view n) {
  return variant_number<dezova::Moment>(n);
}
inline base::json::Expected<std::size_t> grid_overlay_kind_index(std::string_view n) {
  return variant_number<GridOverlayKind>(n);
}
inline base::json::Expected<std::size_t> overlay_kind_index(std::string_view n) {
  return variant_number<OverlayKind>(n);
}
inline base::json::Expected<std::size_t> contour_field_index(std::string_view n) {
  return variant_number<ContourField>(n);
}
inline base::json::Expected<std::size_t> tool_kind_index(std::string_view n) {
  return variant_number<MapTool>(n);
}
inline base::json::Expected<std::size_t> window_kind_index(std::string_view n) {
  return variant_number<WindowKind>(n);
}
inline base::json::Expected<std::size_t> logical_key_variant_index(std::string_view n) {
  return variant_number<LogicalKey>(n);
}
inline base::json::Expected<std::size_t> binding_action_variant_index(std::string_view n) {
  return variant_number<BindingAction>(n);
}
inline base::json::Expected<std::size_t> palette_action_variant_index(std::string_view n) {
  return variant_number<PaletteAction>(n);
}

// --- variants with data ------------------------------------------------------------

// What an alternative of an enumeration with data carries.
enum class AlternativeKind {
  Unit,     // nothing: the bare name, or the name mapped to null
  Newtype,  // one value (`payload(a)`)
  Struct,   // named fields (a record shape of its own)
  Tuple,    // several unnamed values (`SetMoment`: a positional array)
};

template <class A>
constexpr AlternativeKind alternative_kind() {
  if constexpr (std::is_same_v<A, palette_action::SetMoment>)
    return AlternativeKind::Tuple;
  else if constexpr (requires(A & a) { A::payload(a); })
    return AlternativeKind::Newtype;
  else if constexpr (SettingsRecord<A>)
    return AlternativeKind::Struct;
  else
    return AlternativeKind::Unit;
}

// The type of a newtype alternative's one value.
template <class A>
using PayloadOf = std::remove_cvref_t<decltype(A::payload(std::declval<A&>()))>;

// The name of an enumeration with data, for the texts of its variants' data
// ("struct variant RuleTrigger::Warning").
template <class V>
struct VariantEnumName;
template <>
struct VariantEnumName<RuleTrigger> {
  static constexpr std::string_view value = "RuleTrigger";
};
template <>
struct VariantEnumName<RulePlace> {
  static constexpr std::string_view value = "RulePlace";
};
template <>
struct VariantEnumName<AlertSound> {
  static constexpr std::string_view value = "AlertSound";
};
template <>
struct VariantEnumName<PaletteAction> {
  static constexpr std::string_view value = "PaletteAction";
};
template <>
struct VariantEnumName<BindingAction> {
  static constexpr std::string_view value = "BindingAction";
};

// Calls f(std::in_place_type<A>) with alternative number i of V and returns
// its result, so a flavour can build that alternative's value.
template <class V, class F>
auto with_alternative(std::size_t i, F&& f) {
  return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
    using Out = decltype(f(std::in_place_type<std::variant_alternative_t<0, V>>));
    Out out{};
    ((i == Is ? (out = f(std::in_place_type<std::variant_alternative_t<Is, V>>), 0) : 0), ...);
    return out;
  }
  (std::make_index_sequence<std::variant_size_v<V>>{});
}

}  // namespace gustline
