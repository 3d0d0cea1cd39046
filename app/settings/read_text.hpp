/*
 * Declares one reader template and a named function reference for each settings type it can read.
 * The template has no body here: the extern lines stop including units from instantiating it, and
 * read_text.cpp supplies the code, so callers need none of the codec templates in
 * read_text_impl.hpp. Supporting another type takes an extern line here, the matching
 * instantiation there and, to keep the lists in step, a reference at the end.
 */
#pragma once
// The settings values read straight from JSON text, one reader per value
// type. Each takes the text reader anywhere before the value (leading white
// space is skipped), reads one value and leaves the reader just after it,
// or answers the reader's error with its line and column. Nothing partial
// is ever returned.
//
// Enumerations read as the variant's name or as a one-entry object from the
// name to the variant's data (`null` for none); records as an object keyed
// by field name (unknown keys skipped, a repeated known key refused) or as a
// positional array in declaration order; lists, maps and optional values as
// their JSON counterparts.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/settings.hpp"
#include "base/json_reader.hpp"

namespace gustline {

// Only declared, so a call with a type that is not listed below compiles and then fails to link.
// The result type cannot be deduced from the reader, so T must be spelled out or one of the named
// references used. Nothing is checked after the value; reading several values in a row with one
// reader relies on that.
template <class T>
base::json::Expected<T> read_from_text(base::json::Reader& r);

// These lines promise that the code exists in another unit. They must match the instantiations in
// read_text.cpp type for type, since a promise without its partner shows up only at link time.
extern template base::json::Expected<UiTheme> read_from_text<UiTheme>(base::json::Reader&);
extern template base::json::Expected<Density> read_from_text<Density>(base::json::Reader&);
extern template base::json::Expected<VelocityUnit> read_from_text<VelocityUnit>(base::json::Reader&);
extern template base::json::Expected<TempUnit> read_from_text<TempUnit>(base::json::Reader&);
extern template base::json::Expected<TimeDisplay> read_from_text<TimeDisplay>(base::json::Reader&);
extern template base::json::Expected<AlertSound> read_from_text<AlertSound>(base::json::Reader&);
extern template base::json::Expected<dezova::Moment> read_from_text<dezova::Moment>(base::json::Reader&);
extern template base::json::Expected<GridOverlayKind> read_from_text<GridOverlayKind>(base::json::Reader&);
extern template base::json::Expected<LogicalKey> read_from_text<LogicalKey>(base::json::Reader&);
extern template base::json::Expected<RuleCombine> read_from_text<RuleCombine>(base::json::Reader&);
extern template base::json::Expected<std::optional<Rgb>> read_from_text<std::optional<Rgb>>(
    base::json::Reader&);
extern template base::json::Expected<StringList> read_from_text<StringList>(base::json::Reader&);
extern template base::json::Expected<StringMap> read_from_text<StringMap>(base::json::Reader&);
extern template base::json::Expected<FieldOpacity> read_from_text<FieldOpacity>(base::json::Reader&);
extern template base::json::Expected<std::vector<TextPair>> read_from_text<std::vector<TextPair>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<std::string>> read_from_text<std::optional<std::string>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<PlacefileConfig>>
read_from_text<std::vector<PlacefileConfig>>(base::json::Reader&);
extern template base::json::Expected<std::vector<Marker>> read_from_text<std::vector<Marker>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<StartView>> read_from_text<std::optional<StartView>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<Bookmark>> read_from_text<std::vector<Bookmark>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<std::int64_t>> read_from_text<std::optional<std::int64_t>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<AlertPolygon>> read_from_text<std::vector<AlertPolygon>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<LonLat>> read_from_text<std::vector<LonLat>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<PluginConfig>> read_from_text<std::vector<PluginConfig>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<NwrStream>> read_from_text<std::vector<NwrStream>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<AlertRule>> read_from_text<std::vector<AlertRule>>(
    base::json::Reader&);
extern template base::json::Expected<RuleTrigger> read_from_text<RuleTrigger>(base::json::Reader&);
extern template base::json::Expected<RulePlace> read_from_text<RulePlace>(base::json::Reader&);
extern template base::json::Expected<std::vector<RuleCondition>> read_from_text<std::vector<RuleCondition>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<double>> read_from_text<std::optional<double>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<AlertSound>> read_from_text<std::optional<AlertSound>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<Workspace>> read_from_text<std::vector<Workspace>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<PaneSnap>> read_from_text<std::vector<PaneSnap>>(
    base::json::Reader&);
extern template base::json::Expected<std::optional<Chrome>> read_from_text<std::optional<Chrome>>(
    base::json::Reader&);
extern template base::json::Expected<std::vector<std::pair<dezova::Moment, float>>>
read_from_text<std::vector<std::pair<dezova::Moment, float>>>(base::json::Reader&);
extern template base::json::Expected<std::vector<Binding>> read_from_text<std::vector<Binding>>(
    base::json::Reader&);
extern template base::json::Expected<KeyboardShortcut> read_from_text<KeyboardShortcut>(base::json::Reader&);
extern template base::json::Expected<Modifiers> read_from_text<Modifiers>(base::json::Reader&);
extern template base::json::Expected<BindingAction> read_from_text<BindingAction>(base::json::Reader&);
extern template base::json::Expected<DetectorTuning> read_from_text<DetectorTuning>(base::json::Reader&);

// Each name is a reference bound to one instantiation, not a wrapper, so calling it is calling
// read_from_text for that type. Being inline, it is one entity across all units that include this
// header.
inline constexpr auto& read_ui_theme_from_text = read_from_text<UiTheme>;
inline constexpr auto& read_density_from_text = read_from_text<Density>;
inline constexpr auto& read_velocity_unit_from_text = read_from_text<VelocityUnit>;
inline constexpr auto& read_temp_unit_from_text = read_from_text<TempUnit>;
inline constexpr auto& read_time_display_from_text = read_from_text<TimeDisplay>;
inline constexpr auto& read_alert_sound_from_text = read_from_text<AlertSound>;
inline constexpr auto& read_radar_moment_from_text = read_from_text<dezova::Moment>;
// The name is looked up as a variant number, which is cast to the enum, so number 1 becomes
// GridOverlayKind::Hrrr. The lookup therefore has to number the names in the enum's declaration
// order.
inline constexpr auto& read_grid_overlay_kind_from_text = read_from_text<GridOverlayKind>;
inline constexpr auto& read_logical_key_from_text = read_from_text<LogicalKey>;
inline constexpr auto& read_rule_combine_from_text = read_from_text<RuleCombine>;
// A null gives an empty optional and is a successful read, so callers must test the Expected first
// and the optional second.
inline constexpr auto& read_accent_from_text = read_from_text<std::optional<Rgb>>;
inline constexpr auto& read_string_list_from_text = read_from_text<StringList>;
// Unlike a record, a map accepts a repeated key and lets the later entry win: a given as x and
// then as y ends up as y.
inline constexpr auto& read_string_map_from_text = read_from_text<StringMap>;
// Keys go through the same name lookup as the overlay kinds, so an unknown overlay name fails the
// whole map and is not skipped.
inline constexpr auto& read_field_opacity_from_text = read_from_text<FieldOpacity>;
inline constexpr auto& read_quiet_pending_from_text = read_from_text<std::vector<TextPair>>;
inline constexpr auto& read_optional_string_from_text = read_from_text<std::optional<std::string>>;
// A list is all or nothing: if the third element fails, the two already read are dropped and the
// caller gets that element's error. An empty array gives an empty vector.
inline constexpr auto& read_placefile_configs_from_text = read_from_text<std::vector<PlacefileConfig>>;
inline constexpr auto& read_markers_from_text = read_from_text<std::vector<Marker>>;
inline constexpr auto& read_start_view_from_text = read_from_text<std::optional<StartView>>;
inline constexpr auto& read_bookmarks_from_text = read_from_text<std::vector<Bookmark>>;
// Null is the one way to say none here; any other input has to read as a signed 64-bit integer.
inline constexpr auto& read_optional_i64_from_text = read_from_text<std::optional<std::int64_t>>;
inline constexpr auto& read_alert_polygons_from_text = read_from_text<std::vector<AlertPolygon>>;
inline constexpr auto& read_zone_ring_from_text = read_from_text<std::vector<LonLat>>;
inline constexpr auto& read_plugin_configs_from_text = read_from_text<std::vector<PluginConfig>>;
inline constexpr auto& read_nwr_streams_from_text = read_from_text<std::vector<NwrStream>>;
inline constexpr auto& read_alert_rules_from_text = read_from_text<std::vector<AlertRule>>;
inline constexpr auto& read_rule_trigger_from_text = read_from_text<RuleTrigger>;
inline constexpr auto& read_rule_place_from_text = read_from_text<RulePlace>;
inline constexpr auto& read_rule_conditions_from_text = read_from_text<std::vector<RuleCondition>>;
// The number is passed on as read, without the settings_f32_in_range step that float values go
// through.
inline constexpr auto& read_optional_f64_from_text = read_from_text<std::optional<double>>;
// Null is taken before the AlertSound reader is tried, so it means no sound was given and never
// reaches that reader.
inline constexpr auto& read_optional_alert_sound_from_text = read_from_text<std::optional<AlertSound>>;
inline constexpr auto& read_workspaces_from_text = read_from_text<std::vector<Workspace>>;
inline constexpr auto& read_pane_snaps_from_text = read_from_text<std::vector<PaneSnap>>;
inline constexpr auto& read_optional_chrome_from_text = read_from_text<std::optional<Chrome>>;
// Each entry is an array of exactly two, the moment and then its float. One element fails with
// invalid length 1, and a third is refused as trailing characters. The entries stay in text order
// and a repeated moment is kept twice, since this is a vector and not a map.
inline constexpr auto& read_moment_thresholds_from_text =
    read_from_text<std::vector<std::pair<dezova::Moment, float>>>;
// As in the other lists, one binding that cannot be read fails the whole list, so a caller never
// receives a shortened set.
inline constexpr auto& read_keybinds_from_text = read_from_text<std::vector<Binding>>;
inline constexpr auto& read_key_chord_from_text = read_from_text<KeyboardShortcut>;
inline constexpr auto& read_key_modifiers_from_text = read_from_text<Modifiers>;
inline constexpr auto& read_binding_action_from_text = read_from_text<BindingAction>;
inline constexpr auto& read_detectors_from_text = read_from_text<DetectorTuning>;

}  // namespace gustline
