#pragma once
// The settings readers from an in-memory JSON value: the whole record
// (`settings_from_json_value`, key by key or positional) and the reader of
// every field type and nested record. Each reader consumes the value it is
// given (texts are moved out) and gives the value read or one reading error,
// never a partly read value. Errors carry no position.
//
// Records and enumerations are read through the engine shared with the
// readers from text (record_engine.hpp), which also has the key and name
// matchers (`marker_field_index`, `ui_theme_variant_index`, ...).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/record_engine.hpp"
#include "app/settings/settings.hpp"
#include "base/json_value.hpp"

namespace gustline {

using base::json::Expected;
using JsonValue = base::json::Value;

// --- the whole record -------------------------------------------------------------

// An object: key by key (ascending byte order, unknown keys skipped, absent
// keys at their defaults). An array: the positional form, every element
// taken. Anything else: "invalid type: ..., expected struct Settings".
Expected<Settings> settings_from_json_value(JsonValue v);

// The key-by-key reader over an object's entries.
Expected<Settings> read_settings_map_from_value(JsonValue::Object entries);

// The elements of a positional array, taken one at a time.
class ValueElements {
 public:
  explicit ValueElements(JsonValue::Array& items) : items_(items) {}
  // The next element not yet taken, or nullptr when none is left.
  JsonValue* next() { return taken_ < items_.size() ? &items_[taken_++] : nullptr; }
  std::size_t taken() const { return taken_; }
  std::size_t size() const { return items_.size(); }

 private:
  JsonValue::Array& items_;
  std::size_t taken_ = 0;
};

// The positional form: field i from element i, the default record's value
// for every field past the last element. Never looks past the 110th element;
// the caller judges what is left.
Expected<Settings> read_settings_seq_from_value(ValueElements& elements);

// The missing value of `mqtt_prefix`.
std::string default_mqtt_prefix();

// --- scalars and settings enumerations ------------------------------------------

Expected<std::uint8_t> read_u8_from_value(JsonValue v);
Expected<std::uint16_t> read_u16_from_value(JsonValue v);
Expected<std::uint32_t> read_u32_from_value(JsonValue v);
Expected<std::uint64_t> read_u64_from_value(JsonValue v);
Expected<std::uint64_t> read_size_from_value(JsonValue v);
Expected<UiTheme> read_ui_theme_from_value(JsonValue v);
Expected<Density> read_density_from_value(JsonValue v);
Expected<VelocityUnit> read_velocity_unit_from_value(JsonValue v);
Expected<TempUnit> read_temp_unit_from_value(JsonValue v);
Expected<TimeDisplay> read_time_display_from_value(JsonValue v);
Expected<std::optional<Rgb>> read_accent_from_value(JsonValue v);
Expected<StringList> read_string_list_from_value(JsonValue v);
Expected<StringMap> read_string_map_from_value(JsonValue v);

// --- placefiles, field opacity, views ------------------------------------------

Expected<std::vector<PlacefileConfig>> read_placefile_configs_from_value(JsonValue v);
Expected<FieldOpacity> read_field_opacity_from_value(JsonValue v);
Expected<std::optional<StartView>> read_start_view_from_value(JsonValue v);

// --- alert zones and rules --------------------------------------------------------

Expected<std::vector<AlertPolygon>> read_alert_polygons_from_value(JsonValue v);
Expected<std::vector<LonLat>> read_alert_ring_from_value(JsonValue v);
Expected<std::vector<AlertRule>> read_alert_rules_from_value(JsonValue v);
Expected<RuleTrigger> read_rule_trigger_from_value(JsonValue v);
Expected<RulePlace> read_rule_place_from_value(JsonValue v);
Expected<std::vector<RuleCondition>> read_rule_conditions_from_value(JsonValue v);
Expected<RuleCombine> read_rule_combine_from_value(JsonValue v);
Expected<AlertSound> read_alert_sound_from_value(JsonValue v);

// --- markers and bookmarks ----------------------------------------------------------

Expected<std::vector<Marker>> read_markers_from_value(JsonValue v);
Expected<std::vector<Bookmark>> read_bookmarks_from_value(JsonValue v);
Expected<std::optional<std::int64_t>> read_optional_i64_from_value(JsonValue v);

// --- plug-ins, radio streams, detectors, held pushes -------------------------------

Expected<std::vector<PluginConfig>> read_plugin_configs_from_value(JsonValue v);
Expected<std::vector<NwrStream>> read_nwr_streams_from_value(JsonValue v);
Expected<DetectorTuning> read_detector_tuning_from_value(JsonValue v);
Expected<std::vector<TextPair>> read_quiet_pending_from_value(JsonValue v);

// --- workspaces -------------------------------------------------------------------

using Thresholds = std::vector<std::pair<dezova::Moment, float>>;

Expected<std::vector<Workspace>> read_workspaces_from_value(JsonValue v);
Expected<std::vector<PaneSnap>> read_pane_snaps_from_value(JsonValue v);
Expected<std::optional<Chrome>> read_chrome_from_value(JsonValue v);
Expected<Thresholds> read_thresholds_from_value(JsonValue v);

// --- key bindings -----------------------------------------------------------------

Expected<std::vector<Binding>> read_keybinds_from_value(JsonValue v);
Expected<BindingAction> read_binding_action_from_value(JsonValue v);
Expected<dezova::Moment> read_moment_from_value(JsonValue v);

// --- positional element readers ---------------------------------------------------
// Each gives none when no element is left, else the next element read by
// its type's reader, or that reader's error.

Expected<std::optional<std::uint16_t>> next_u16_elem_from_value(ValueElements& e);
Expected<std::optional<double>> next_f64_elem_from_value(ValueElements& e);
Expected<std::optional<StringList>> next_string_list_elem_from_value(ValueElements& e);
Expected<std::optional<Thresholds>> next_thresholds_elem_from_value(ValueElements& e);

}  // namespace gustline
