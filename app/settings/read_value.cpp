/*
 * Reads settings types out of an in-memory JSON value. Nearly all the single-value readers pass
 * their argument to `read_as`, where the result type alone picks the codec, while the element
 * readers go through `next_as` and share a `ValueElements` cursor that each call advances. The
 * whole record starts from the defaults and is overwritten field by field through `read_field`,
 * from object entries matched by key or array elements matched by position. The first error ends a
 * read and is returned in place of the record built so far.
 */
#include "app/settings/read_value.hpp"

#include <bitset>

#include "app/settings/value_codec.hpp"

namespace gustline {
namespace {

using value_read::ValueCodec;

// The rvalue parameter lets the codec move contents out instead of copying them. The public
// readers take their value by copy or move, so what is consumed here is their own parameter; a
// caller that still needs the original must pass a copy.
template <class T>
Expected<T> read_as(JsonValue&& v) {
  return ValueCodec<T>::read(std::move(v));
}

// The result has two layers: an error means the element was there but did not read as T, while a
// success holding an empty optional means the array is exhausted. Callers must test both before
// using the value.
template <class T>
Expected<std::optional<T>> next_as(ValueElements& e) {
  // The cursor moves on before the element is read, so an element that fails still counts as taken
  // and a second call goes to the one after it.
  JsonValue* item = e.next();
  if (!item) return std::optional<T>();
  // This moves out of the caller's array itself, since the cursor only refers to it; the slot
  // should not be read again.
  auto got = read_as<T>(std::move(*item));
  // The error is rewrapped because `Expected<T>` and `Expected<std::optional<T>>` are different
  // types.
  if (!got) return base::json::fail(std::move(got.error()));
  return std::optional<T>(std::move(*got));
}

}  // namespace

Expected<std::uint8_t> read_u8_from_value(JsonValue v) {
  return read_as<std::uint8_t>(std::move(v));
}
Expected<std::uint16_t> read_u16_from_value(JsonValue v) {
  return read_as<std::uint16_t>(std::move(v));
}
Expected<std::uint32_t> read_u32_from_value(JsonValue v) {
  return read_as<std::uint32_t>(std::move(v));
}
// This shares its C++ type with `read_size_from_value`, so the type cannot tell the two apart, and
// `unsigned_word` gives "usize" for 64 bits. Calling `unsigned_from` directly lets this reader
// supply the word "u64" itself.
Expected<std::uint64_t> read_u64_from_value(JsonValue v) {
  return value_read::unsigned_from(v, std::numeric_limits<std::uint64_t>::max(), "u64");
}
Expected<std::uint64_t> read_size_from_value(JsonValue v) {
  return read_as<std::uint64_t>(std::move(v));
}
Expected<UiTheme> read_ui_theme_from_value(JsonValue v) {
  return read_as<UiTheme>(std::move(v));
}
Expected<Density> read_density_from_value(JsonValue v) {
  return read_as<Density>(std::move(v));
}
Expected<VelocityUnit> read_velocity_unit_from_value(JsonValue v) {
  return read_as<VelocityUnit>(std::move(v));
}
Expected<TempUnit> read_temp_unit_from_value(JsonValue v) {
  return read_as<TempUnit>(std::move(v));
}
Expected<TimeDisplay> read_time_display_from_value(JsonValue v) {
  return read_as<TimeDisplay>(std::move(v));
}
Expected<std::optional<Rgb>> read_accent_from_value(JsonValue v) {
  return read_as<std::optional<Rgb>>(std::move(v));
}
Expected<StringList> read_string_list_from_value(JsonValue v) {
  return read_as<StringList>(std::move(v));
}
Expected<StringMap> read_string_map_from_value(JsonValue v) {
  return read_as<StringMap>(std::move(v));
}

Expected<std::vector<PlacefileConfig>> read_placefile_configs_from_value(JsonValue v) {
  return read_as<std::vector<PlacefileConfig>>(std::move(v));
}
Expected<FieldOpacity> read_field_opacity_from_value(JsonValue v) {
  return read_as<FieldOpacity>(std::move(v));
}
Expected<std::optional<StartView>> read_start_view_from_value(JsonValue v) {
  return read_as<std::optional<StartView>>(std::move(v));
}

Expected<std::vector<AlertPolygon>> read_alert_polygons_from_value(JsonValue v) {
  return read_as<std::vector<AlertPolygon>>(std::move(v));
}
Expected<std::vector<LonLat>> read_alert_ring_from_value(JsonValue v) {
  return read_as<std::vector<LonLat>>(std::move(v));
}
Expected<std::vector<AlertRule>> read_alert_rules_from_value(JsonValue v) {
  return read_as<std::vector<AlertRule>>(std::move(v));
}
Expected<RuleTrigger> read_rule_trigger_from_value(JsonValue v) {
  return read_as<RuleTrigger>(std::move(v));
}
Expected<RulePlace> read_rule_place_from_value(JsonValue v) {
  return read_as<RulePlace>(std::move(v));
}
Expected<std::vector<RuleCondition>> read_rule_conditions_from_value(JsonValue v) {
  return read_as<std::vector<RuleCondition>>(std::move(v));
}
Expected<RuleCombine> read_rule_combine_from_value(JsonValue v) {
  return read_as<RuleCombine>(std::move(v));
}
Expected<AlertSound> read_alert_sound_from_value(JsonValue v) {
  return read_as<AlertSound>(std::move(v));
}

Expected<std::vector<Marker>> read_markers_from_value(JsonValue v) {
  return read_as<std::vector<Marker>>(std::move(v));
}
Expected<std::vector<Bookmark>> read_bookmarks_from_value(JsonValue v) {
  return read_as<std::vector<Bookmark>>(std::move(v));
}
Expected<std::optional<std::int64_t>> read_optional_i64_from_value(JsonValue v) {
  return read_as<std::optional<std::int64_t>>(std::move(v));
}

Expected<std::vector<PluginConfig>> read_plugin_configs_from_value(JsonValue v) {
  return read_as<std::vector<PluginConfig>>(std::move(v));
}
Expected<std::vector<NwrStream>> read_nwr_streams_from_value(JsonValue v) {
  return read_as<std::vector<NwrStream>>(std::move(v));
}
Expected<DetectorTuning> read_detector_tuning_from_value(JsonValue v) {
  return read_as<DetectorTuning>(std::move(v));
}
Expected<std::vector<TextPair>> read_quiet_pending_from_value(JsonValue v) {
  return read_as<std::vector<TextPair>>(std::move(v));
}

Expected<std::vector<Workspace>> read_workspaces_from_value(JsonValue v) {
  return read_as<std::vector<Workspace>>(std::move(v));
}
Expected<std::vector<PaneSnap>> read_pane_snaps_from_value(JsonValue v) {
  return read_as<std::vector<PaneSnap>>(std::move(v));
}
Expected<std::optional<Chrome>> read_chrome_from_value(JsonValue v) {
  return read_as<std::optional<Chrome>>(std::move(v));
}
Expected<Thresholds> read_thresholds_from_value(JsonValue v) {
  return read_as<Thresholds>(std::move(v));
}

Expected<std::vector<Binding>> read_keybinds_from_value(JsonValue v) {
  return read_as<std::vector<Binding>>(std::move(v));
}
Expected<BindingAction> read_binding_action_from_value(JsonValue v) {
  return read_as<BindingAction>(std::move(v));
}
Expected<dezova::Moment> read_moment_from_value(JsonValue v) {
  return read_as<dezova::Moment>(std::move(v));
}

// On the array [7, 8] two calls give 7 and 8, and a third gives an empty optional, which is still
// a success.
Expected<std::optional<std::uint16_t>> next_u16_elem_from_value(ValueElements& e) {
  return next_as<std::uint16_t>(e);
}
Expected<std::optional<double>> next_f64_elem_from_value(ValueElements& e) {
  return next_as<double>(e);
}
Expected<std::optional<StringList>> next_string_list_elem_from_value(ValueElements& e) {
  return next_as<StringList>(e);
}
Expected<std::optional<Thresholds>> next_thresholds_elem_from_value(ValueElements& e) {
  return next_as<Thresholds>(e);
}

}  // namespace gustline

// The whole settings record reads through the same codecs as the single
// values above, in this one unit, so each codec is instantiated once.
namespace gustline {
namespace {

namespace json = base::json;
using value_read::ValueCodec;

// Fixes the codec to the value flavour for both whole-record readers. Unsigned fields are read
// with a bound and the word of their own key, and a member is assigned only after its value has
// read successfully.
json::Status read_field(Settings& s, std::size_t index, JsonValue&& v) {
  return read_settings_field<ValueCodec>(s, index, std::move(v));
}

}  // namespace

std::string default_mqtt_prefix() {
  return "gustline";
}

Expected<Settings> read_settings_map_from_value(JsonValue::Object entries) {
  // Fields not read keep the default record's value.
  Settings s = default_settings();
  // Indexed by field number, so the range check on `i` has to come before any access.
  std::bitset<kSettingsFieldCount> seen;
  for (auto& [key, v] : entries) {
    const std::size_t i = settings_field_index(key);
    // An unknown key is dropped before its value is looked at, so a value of any kind under it
    // causes no error.
    if (i >= kSettingsFieldCount) continue;
    // An object value holds each key once; the guard keeps the rule whole.
    if (seen[i]) return json::fail(json::duplicate_field(kSettingsFields[i].key));
    if (auto st = read_field(s, i, std::move(v)); !st) return json::fail(std::move(st.error()));
    seen[i] = true;
  }
  return s;
}

// Position alone decides the field, so reordering the settings fields would change what an
// existing array means.
Expected<Settings> read_settings_seq_from_value(ValueElements& elements) {
  Settings s = default_settings();
  // The bound is tested before `next()` is called, so surplus elements stay untaken and `taken()`
  // shows the caller how many were used.
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
    JsonValue* item = elements.next();
    // A short array is no error here, unlike in `read_record_from_value`, which refuses a missing
    // needed element. With three elements, fields 0 to 2 are read and the rest keep their
    // defaults.
    if (!item) break;
    if (auto st = read_field(s, i, std::move(*item)); !st) return json::fail(std::move(st.error()));
  }
  return s;
}

// Chooses the form by the kind of value. An empty object or an empty array both succeed and give
// the default record.
Expected<Settings> settings_from_json_value(JsonValue v) {
  if (JsonValue::Object* o = v.as_object()) return read_settings_map_from_value(std::move(*o));
  if (JsonValue::Array* a = v.as_array()) {
    // The cursor keeps a reference to the array inside `v`, which lives until this function
    // returns.
    ValueElements elements(*a);
    auto s = read_settings_seq_from_value(elements);
    // A bad element is reported ahead of a wrong length, so an array with both problems gives the
    // element's error.
    if (!s) return s;
    // With 110 fields, an array of 112 elements leaves `taken()` at 110, and the error names the
    // full length, 112.
    if (elements.taken() < elements.size())
      return json::fail(json::invalid_length(elements.size(), kFewerElements));
    return s;
  }
  // Reached only when `v` is neither object nor array, so nothing has been moved out and it can
  // still describe itself in the error.
  return json::fail(json::invalid_type(v.unexpected(), "struct Settings"));
}

}  // namespace gustline
