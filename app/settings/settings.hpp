/*
 * Expands one table of keys three ways: into the members of Settings with their initialisers, into
 * the constexpr rows of kSettingsFields, and into the calls made by for_each_settings_field. All
 * three keep the table's order, so row i, key number i and the i-th visited member are the same
 * key. Code that starts from a key text gets the number from settings_field_index and looks up the
 * row with it; code that handles the whole record walks the visitor. Inserting or moving a line in
 * the table renumbers the keys after it and shifts the positional form as well.
 */
#pragma once
// The settings record: everything the user can configure and the program
// remembers between runs, 110 keys in declaration order.
//
// GUSTLINE_SETTINGS_FIELDS is the one table of the keys: key (= member name),
// C++ type, default, reading family, the type word of numeric keys in
// reader messages, and whether the key stays on this machine (left out of
// the synced copy). The record's members and defaults, the key numbers, the
// writer's order and the positional order all come from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"

namespace gustline {

// Red, green, blue.
using Rgb = std::array<std::uint8_t, 3>;
using StringList = std::vector<std::string>;
// Ordered by the bytes of the keys.
using StringMap = std::map<std::string, std::string>;
using FieldOpacity = std::unordered_map<GridOverlayKind, float>;
using TextPair = std::pair<std::string, std::string>;

// How a key's value is read (the value readers are chosen by family).
enum class SettingsFamily : std::uint8_t {
  Bool,
  // Plain std::string members. They default to the empty string except default_site and
  // mqtt_prefix, which start with a text.
  Text,
  // Members from std::uint8_t to std::uint64_t share this family, so the row's word tells the
  // widths apart: custom_tile_max_z carries "u8", poll_interval_secs "u64".
  Unsigned,
  // Covers both float ("f32") and double; spotter_range_km is the one "f64" key.
  Float,
  Enumeration,
  // An AlertSound variant, which may carry a path in its Custom case. The key alert_sound is not
  // of this family: it is a bool.
  Sound,
  // An optional Rgb; nullopt, the default, stays distinct from black, which is {0, 0, 0}.
  Accent,
  StringMap,
  // Keyed by GridOverlayKind rather than by text, so a reader has to turn each key into the
  // enumeration first. The map is unordered: its iteration order is unspecified and must not be
  // relied on.
  FieldOpacity,
  // Vectors, so the order and any duplicates of the entries are kept.
  StringList,
  // Optional views: start_view and last_view are both nullopt until something sets them.
  StartView,
  // Lists of structs whose element type differs from key to key. The family does not say which
  // struct it is; that comes only from the member's own type.
  Records,
  // A single DetectorTuning record, not a list. In salvage, each of its fields falls back to its
  // default alone.
  Detectors,
  // A list of text pairs. In salvage a pair reads whole or is dropped alone, without losing the
  // rest of the list.
  QuietPending,
};

// X(key, type, default, family, type word, device-local)
#define GUSTLINE_SETTINGS_FIELDS(X)                                            \
  X(default_site, std::string, "KTLX", Text, "", false)                        \
  X(poll_interval_secs, std::uint64_t, 30, Unsigned, "u64", false)             \
  X(theme, UiTheme, UiTheme::Dark, Enumeration, "", false)                     \
  X(density, Density, Density::Comfortable, Enumeration, "", false)            \
  X(accent, std::optional<Rgb>, std::nullopt, Accent, "", false)               \
  X(reduce_motion, bool, false, Bool, "", false)                               \
  X(presets, StringList, {}, StringList, "", false)                            \
  X(palettes, StringMap, {}, StringMap, "", false)                             \
  X(web_files, StringMap, {}, StringMap, "", false)                            \
  X(velocity_unit, VelocityUnit, VelocityUnit::Knots, Enumeration, "", false)  \
  X(temp_unit, TempUnit, TempUnit::Fahrenheit, Enumeration, "", false)         \
  X(time_display, TimeDisplay, TimeDisplay::SiteLocal, Enumeration, "", false) \
  X(ui_scale, float, 1.0f, Float, "f32", true)                                 \
  X(placefiles, std::vector<PlacefileConfig>, {}, Records, "", false)          \
  X(markers, std::vector<Marker>, {}, Records, "", false)                      \
  X(precip_tint, bool, false, Bool, "", false)                                 \
  X(dealias_velocity, bool, false, Bool, "", false)                            \
  X(mapbox_key, std::string, {}, Text, "", false)                              \
  X(maptiler_key, std::string, {}, Text, "", false)                            \
  X(custom_tile_url, std::string, {}, Text, "", false)                         \
  X(custom_tile_max_z, std::uint8_t, 19, Unsigned, "u8", false)                \
  X(custom_tile_attribution, std::string, {}, Text, "", false)                 \
  X(tempest_token, std::string, {}, Text, "", false)                           \
  X(wu_key, std::string, {}, Text, "", false)                                  \
  X(synoptic_token, std::string, {}, Text, "", false)                          \
  X(airnow_key, std::string, {}, Text, "", false)                              \
  X(field_opacity, FieldOpacity, {}, FieldOpacity, "", false)                  \
  X(windy_key, std::string, {}, Text, "", false)                               \
  X(field_mill_url, std::string, {}, Text, "", false)                          \
  X(start_view, std::optional<StartView>, std::nullopt, StartView, "", false)  \
  X(last_view, std::optional<StartView>, std::nullopt, StartView, "", false)   \
  X(sync_client_id, std::string, {}, Text, "", false)                          \
  X(sync_client_secret, std::string, {}, Text, "", false)                      \
  X(sync_enabled, bool, false, Bool, "", false)                                \
  X(share_position, bool, false, Bool, "", false)                              \
  X(share_name, std::string, {}, Text, "", true)                               \
  X(share_relay, std::string, {}, Text, "", true)                              \
  X(share_video_url, std::string, {}, Text, "", false)                         \
  X(lightning_minutes, std::uint16_t, 5, Unsigned, "u16", false)               \
  X(glm_goes_west, bool, false, Bool, "", false)                               \
  X(spotter_range_km, double, 230.0, Float, "f64", false)                      \
  X(alert_sound, bool, true, Bool, "", false)                                  \
  X(smooth_radar, bool, true, Bool, "", false)                                 \
  X(ntfy_topic, std::string, {}, Text, "", false)                              \
  X(discord_webhook, std::string, {}, Text, "", false)                         \
  X(slack_webhook, std::string, {}, Text, "", false)                           \
  X(matrix_homeserver, std::string, {}, Text, "", false)                       \
  X(matrix_room, std::string, {}, Text, "", false)                             \
  X(matrix_token, std::string, {}, Text, "", false)                            \
  X(mqtt_host, std::string, {}, Text, "", false)                               \
  X(mqtt_port, std::uint16_t, 1883, Unsigned, "u16", false)                    \
  X(mqtt_tls, bool, false, Bool, "", false)                                    \
  X(mqtt_user, std::string, {}, Text, "", false)                               \
  X(mqtt_pass, std::string, {}, Text, "", false)                               \
  X(mqtt_prefix, std::string, "gustline", Text, "", false)                     \
  X(pack_hires_dem, bool, false, Bool, "", false)                              \
  X(pack_include_vector, bool, true, Bool, "", false)                          \
  X(pack_include_satellite, bool, false, Bool, "", false)                      \
  X(alert_polygons, std::vector<AlertPolygon>, {}, Records, "", false)         \
  X(alert_rules, std::vector<AlertRule>, {}, Records, "", false)               \
  X(plugins, std::vector<PluginConfig>, {}, Records, "", false)                \
  X(background_alerts, bool, false, Bool, "", true)                            \
  X(close_to_tray, bool, false, Bool, "", false)                               \
  X(bookmarks, std::vector<Bookmark>, {}, Records, "", false)                  \
  X(anthropic_key, std::string, {}, Text, "", false)                           \
  X(lightning_alarm, bool, false, Bool, "", false)                             \
  X(speak_warnings, bool, false, Bool, "", false)                              \
  X(piper_path, std::string, {}, Text, "", false)                              \
  X(piper_voice, std::string, {}, Text, "", false)                             \
  X(speak_position, bool, false, Bool, "", false)                              \
  X(rain_alerts, bool, false, Bool, "", false)                                 \
  X(rain_sound, AlertSound, alert_sound::Chime{}, Sound, "", false)            \
  X(hints_seen, StringList, {}, StringList, "", false)                         \
  X(setup_done, bool, false, Bool, "", false)                                  \
  X(desktop_notify, bool, false, Bool, "", false)                              \
  X(battery_saver, bool, false, Bool, "", false)                               \
  X(chase_log, bool, false, Bool, "", false)                                   \
  X(ntfy_snapshot, bool, false, Bool, "", false)                               \
  X(alert_follow_gps, bool, false, Bool, "", false)                            \
  X(quiet_hours, bool, false, Bool, "", false)                                 \
  X(quiet_start_hour, std::uint32_t, 22, Unsigned, "u32", false)               \
  X(quiet_end_hour, std::uint32_t, 7, Unsigned, "u32", false)                  \
  X(alert_min_escalation, std::uint8_t, 0, Unsigned, "u8", false)              \
  X(alert_rollup_threshold, std::uint64_t, 5, Unsigned, "usize", false)        \
  X(alert_rollup_window_min, std::uint64_t, 10, Unsigned, "u64", false)        \
  X(scan_chime, bool, false, Bool, "", false)                                  \
  X(scan_sound, AlertSound, alert_sound::Ding{}, Sound, "", false)             \
  X(warn_sound, AlertSound, alert_sound::Chime{}, Sound, "", false)            \
  X(tds_sound, AlertSound, alert_sound::Chime{}, Sound, "", false)             \
  X(rotation_sound, AlertSound, alert_sound::Siren{}, Sound, "", false)        \
  X(lightning_sound, AlertSound, alert_sound::Chime{}, Sound, "", false)       \
  X(emergency_sound, AlertSound, alert_sound::Eas{}, Sound, "", false)         \
  X(alert_volume, float, 0.2f, Float, "f32", false)                            \
  X(live_loop_frames, std::uint64_t, 10, Unsigned, "usize", false)             \
  X(basemap, std::string, {}, Text, "", false)                                 \
  X(overlays_on, StringList, {}, StringList, "", false)                        \
  X(workspaces, std::vector<Workspace>, {}, Records, "", false)                \
  X(seeded_workspaces, bool, false, Bool, "", false)                           \
  X(nwr_streams, std::vector<NwrStream>, {}, Records, "", false)               \
  X(mute_alerts, bool, false, Bool, "", false)                                 \
  X(keybinds, std::vector<Binding>, {}, Records, "", false)                    \
  X(mping_key, std::string, {}, Text, "", false)                               \
  X(etop_dbz, float, 18.5f, Float, "f32", false)                               \
  X(share_card, bool, true, Bool, "", false)                                   \
  X(layer_order, StringList, {}, StringList, "", false)                        \
  X(detectors, DetectorTuning, {}, Detectors, "", false)                       \
  X(serve_token, std::string, {}, Text, "", true)                              \
  X(quiet_pending, std::vector<TextPair>, {}, QuietPending, "", true)          \
  X(volume_cache_mb, std::uint32_t, 0, Unsigned, "u32", false)                 \
  X(tile_disk_cache_mb, std::uint32_t, 0, Unsigned, "u32", false)

// A plain value that can be copied and compared. Members carry no range rule beyond their type:
// quiet_start_hour can hold any std::uint32_t, so an hour range is a matter for the code that
// writes or uses it.
struct Settings {
// The default is pasted after the equals sign, so {} gives an empty string or container. A type
// with a bare comma, such as a std::map or std::pair, would be split into two macro arguments;
// that is why the table uses the aliases StringMap, FieldOpacity and TextPair. Family, word and
// local are ignored here.
#define GUSTLINE_SETTINGS_MEMBER(key, type, def, family, word, local) type key = def;
  // The line for mqtt_port, for example, becomes "std::uint16_t mqtt_port = 1883;". The bool
  // member alert_sound does not hide the namespace of that name in defaults such as
  // alert_sound::Chime{}, because a name before :: is looked up only among namespaces, types and
  // templates.
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SETTINGS_MEMBER)
#undef GUSTLINE_SETTINGS_MEMBER

  // Key by key; floats compare as numbers, so a NaN never equals itself.
  friend bool operator==(const Settings&, const Settings&) = default;
};

// Written by hand, so it must change together with the table. More rows than this do not compile,
// but fewer would leave rows with an empty key at the end, and settings_field_index would then
// give the empty text a number. The same value doubles as the "not found" result, one past the
// last key number.
inline constexpr std::size_t kSettingsFieldCount = 110;

// What code needs to know about a key without touching a record. The C++ type and the default are
// not repeated here; they exist only in Settings.
struct SettingsField {
  // Spelled from the member's name by the preprocessor, so renaming a member also renames its key,
  // and a text with the old name then gets 110 from settings_field_index.
  std::string_view key;
  SettingsFamily family;
  // "u8", "u16", "u32", "u64", "usize", "f32", "f64"; empty for other families.
  std::string_view word;
  // A property of the key, not of its current value. It is true for ui_scale, share_name,
  // share_relay, background_alerts, serve_token and quiet_pending.
  bool device_local;
};

// The line for ui_scale, the thirteenth, becomes {"ui_scale", SettingsFamily::Float, "f32", true}
// in row 12. The outer brace pair is for std::array, the inner one for the array it wraps. Being
// constexpr, the table is ready before any dynamic initialisation runs.
inline constexpr std::array<SettingsField, kSettingsFieldCount> kSettingsFields = {{
#define GUSTLINE_SETTINGS_ROW(key, type, def, family, word, local) \
  {#key, SettingsFamily::family, word, local},
    GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SETTINGS_ROW)
#undef GUSTLINE_SETTINGS_ROW
}};

// The key number 0..109 of a key text (exact bytes), 110 for any other text.
std::size_t settings_field_index(std::string_view key);

// A new record with every key at its default.
Settings default_settings();

// Calls f(field, member) for each key in declaration order, with the member
// of `s` (const or not, as `s` is).
template <class S, class F>
requires std::is_same_v<std::remove_const_t<S>, Settings>
void for_each_settings_field(S& s, F&& f) {
  // Steps through the rows in time with the members: the first call pairs row 0 with default_site,
  // the last pairs row 109 with tile_disk_cache_mb.
  std::size_t i = 0;
// Each call is a statement of its own, so the increments happen in table order. The member is
// passed as an lvalue, which lets f change it when s is not const. Its type varies from call to
// call, so f must accept every member type, usually as a generic lambda.
#define GUSTLINE_SETTINGS_VISIT(key, type, def, family, word, local) f(kSettingsFields[i++], s.key);
  // Results of f are discarded and there is no early exit; a caller that wants to stop has to keep
  // a flag of its own and ignore the remaining calls.
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SETTINGS_VISIT)
#undef GUSTLINE_SETTINGS_VISIT
}

}  // namespace gustline
