/*
 * Pins down the two JSON forms of a Settings record: the indented file text, whose keys follow the
 * field table, and the in-memory value, whose members come out sorted by key. Expected texts and
 * counts are written out literally, so adding, moving or renaming a setting means updating the
 * table checks, the default file text and the counts together. The table has 110 keys, but default
 * settings write 109, because web_files appears only when it has content. Later tests cover the
 * keys that stay on one machine during sync, numbers that are not finite, and the agreement
 * between the reading shapes and the writers' field walks.
 */
#include "app/settings/settings_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/settings/record_shapes.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/settings_fixture.hpp"

namespace {

using namespace gustline;
using base::json::Number;
using base::json::Value;

// NaN compares unequal even to itself, so the tests below look at what remains after filtering
// instead of comparing a record that still holds one.
constexpr double kSettingsJsonNaN = std::numeric_limits<double>::quiet_NaN();

// The default settings file, transcribed key by key.
constexpr std::string_view kDefaultFile = R"({
  "default_site": "KTLX",
  "poll_interval_secs": 30,
  "theme": "Dark",
  "density": "Comfortable",
  "accent": null,
  "reduce_motion": false,
  "presets": [],
  "palettes": {},
  "velocity_unit": "Knots",
  "temp_unit": "Fahrenheit",
  "time_display": "SiteLocal",
  "ui_scale": 1.0,
  "placefiles": [],
  "markers": [],
  "precip_tint": false,
  "dealias_velocity": false,
  "mapbox_key": "",
  "maptiler_key": "",
  "custom_tile_url": "",
  "custom_tile_max_z": 19,
  "custom_tile_attribution": "",
  "tempest_token": "",
  "wu_key": "",
  "synoptic_token": "",
  "airnow_key": "",
  "field_opacity": {},
  "windy_key": "",
  "field_mill_url": "",
  "start_view": null,
  "last_view": null,
  "sync_client_id": "",
  "sync_client_secret": "",
  "sync_enabled": false,
  "share_position": false,
  "share_name": "",
  "share_relay": "",
  "share_video_url": "",
  "lightning_minutes": 5,
  "glm_goes_west": false,
  "spotter_range_km": 230.0,
  "alert_sound": true,
  "smooth_radar": true,
  "ntfy_topic": "",
  "discord_webhook": "",
  "slack_webhook": "",
  "matrix_homeserver": "",
  "matrix_room": "",
  "matrix_token": "",
  "mqtt_host": "",
  "mqtt_port": 1883,
  "mqtt_tls": false,
  "mqtt_user": "",
  "mqtt_pass": "",
  "mqtt_prefix": "gustline",
  "pack_hires_dem": false,
  "pack_include_vector": true,
  "pack_include_satellite": false,
  "alert_polygons": [],
  "alert_rules": [],
  "plugins": [],
  "background_alerts": false,
  "close_to_tray": false,
  "bookmarks": [],
  "anthropic_key": "",
  "lightning_alarm": false,
  "speak_warnings": false,
  "piper_path": "",
  "piper_voice": "",
  "speak_position": false,
  "rain_alerts": false,
  "rain_sound": "Chime",
  "hints_seen": [],
  "setup_done": false,
  "desktop_notify": false,
  "battery_saver": false,
  "chase_log": false,
  "ntfy_snapshot": false,
  "alert_follow_gps": false,
  "quiet_hours": false,
  "quiet_start_hour": 22,
  "quiet_end_hour": 7,
  "alert_min_escalation": 0,
  "alert_rollup_threshold": 5,
  "alert_rollup_window_min": 10,
  "scan_chime": false,
  "scan_sound": "Ding",
  "warn_sound": "Chime",
  "tds_sound": "Chime",
  "rotation_sound": "Siren",
  "lightning_sound": "Chime",
  "emergency_sound": "Eas",
  "alert_volume": 0.2,
  "live_loop_frames": 10,
  "basemap": "",
  "overlays_on": [],
  "workspaces": [],
  "seeded_workspaces": false,
  "nwr_streams": [],
  "mute_alerts": false,
  "keybinds": [],
  "mping_key": "",
  "etop_dbz": 18.5,
  "share_card": true,
  "layer_order": [],
  "detectors": {
    "tbss_core_dbz": 60.0,
    "zdr_min_db": 1.0,
    "zdr_min_depth_km": 1.0,
    "glm_fed_cell_deg": 0.05,
    "glm_fed_window_min": 15
  },
  "serve_token": "",
  "quiet_pending": [],
  "volume_cache_mb": 0,
  "tile_disk_cache_mb": 0
})";

// Builds a new record on each call, which lets a test write two separately built copies and
// compare their text. Its web_files is not empty, so both forms of it carry all 110 keys.
Settings populated() {
  return fixtures::populated_settings();
}

// Positions run from 0 to 109, and 110, the table size, is the answer for a key that is not found.
// Callers must therefore compare the index with the size before using it to subscript the table.
TEST(SettingsTable, KeysInDeclarationOrder) {
  EXPECT_EQ(kSettingsFields.front().key, "default_site");
  EXPECT_EQ(kSettingsFields.back().key, "tile_disk_cache_mb");
  EXPECT_EQ(settings_field_index("default_site"), 0u);
  // This position counts web_files even though default settings leave it out of the file. The
  // table index is thus not the line position in a default file: velocity_unit follows palettes
  // there but has index 9, not 8.
  EXPECT_EQ(settings_field_index("web_files"), 8u);
  EXPECT_EQ(settings_field_index("detectors"), 105u);
  EXPECT_EQ(settings_field_index("tile_disk_cache_mb"), 109u);
  // Near misses on case, leading space, hyphen and an extra trailing letter must all fail, so the
  // lookup is an exact match with no trimming or folding.
  for (std::string_view other : {"", "Default_site", " default_site", "default-site", "default_sitex"})
    EXPECT_EQ(settings_field_index(other), 110u) << other;
  // Looking up each entry's own key must lead back to that entry. A duplicated key would break
  // this, since one of its two positions could not be returned.
  for (std::size_t i = 0; i < kSettingsFields.size(); ++i)
    EXPECT_EQ(settings_field_index(kSettingsFields[i].key), i);
  // Each flag adds 0 or 1. Equal counts, together with the flag check on each listed key, show
  // that the table and DEVICE_LOCAL_KEYS name the same set; either check alone would miss a key
  // flagged in the table but absent from the list, or the reverse.
  std::size_t local = 0;
  for (const auto& f : kSettingsFields) local += f.device_local;
  EXPECT_EQ(local, DEVICE_LOCAL_KEYS.size());
  for (std::string_view k : DEVICE_LOCAL_KEYS)
    EXPECT_TRUE(kSettingsFields[settings_field_index(k)].device_local) << k;
  // The six keys that stay on each machine, in table order.
  EXPECT_EQ(std::vector<std::string_view>(DEVICE_LOCAL_KEYS.begin(), DEVICE_LOCAL_KEYS.end()),
            (std::vector<std::string_view>{"ui_scale", "share_name", "share_relay", "background_alerts",
                                           "serve_token", "quiet_pending"}));
  // Index 83 is alert_rollup_threshold and index 12 is ui_scale, counting web_files as 8.
  // Inserting a setting before either one shifts these numbers.
  EXPECT_EQ(kSettingsFields[83].word, "usize");
  EXPECT_EQ(kSettingsFields[12].word, "f32");
}

TEST(SettingsTable, VisitReachesTheMemberOfAKeyNumber) {
  Settings s;
  // The visitor is generic because members differ in type. The constexpr test keeps the text
  // assignment from being compiled for members that are not strings, and both paths return bool so
  // that the visit has one result type whichever member is reached.
  const auto set_text = [](const SettingsField&, auto& member) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
      member = "changed";
      return true;
    }
    return false;
  };
  EXPECT_TRUE(visit_settings_field(s, settings_field_index("mqtt_pass"), set_text));
  EXPECT_EQ(s.mqtt_pass, "changed");
  // A false result has two sources here: mqtt_port is reached but is not a string, while 110 is
  // past the last key, so no member is there to change.
  EXPECT_FALSE(visit_settings_field(s, settings_field_index("mqtt_port"), set_text));
  EXPECT_FALSE(visit_settings_field(s, 110, set_text));
  // A const record can be visited too, with the member arriving as a const reference. The
  // visitor's result is passed back, here the key of the last entry.
  const Settings d;
  EXPECT_EQ(visit_settings_field(d, 109, [](const SettingsField& f, const auto&) { return f.key; }),
            "tile_disk_cache_mb");
}

// Comparing the whole text catches changes in key order, indentation, float spelling and the final
// newline, which a comparison of parsed values would not see.
TEST(SettingsFile, DefaultsByteForByte) {
  const std::string text = settings_file_text(default_settings());
  EXPECT_EQ(text, kDefaultFile);
  EXPECT_NE(text.back(), '\n');
  // 109 is the 110 table keys less the empty web_files. Other empty maps and lists, such as
  // palettes and presets, are still written.
  EXPECT_EQ(base::json::parse_document(text)->as_object()->size(), 109u);
}

TEST(SettingsFile, PopulatedRecordForms) {
  const std::string text = settings_file_text(populated());
  const auto has = [&](std::string_view piece) {
    EXPECT_NE(text.find(piece), std::string::npos) << "missing:\n" << piece << "\nin:\n" << text;
  };
  // Spans three keys to fix the place of web_files between palettes and velocity_unit. The content
  // also checks escaping: quotes, a backslash and a newline must each be written as an escape
  // sequence.
  has("  \"palettes\": {\n    \"REF\": \"r.pal\",\n    \"VEL\": \"v.pal\"\n  },\n  \"web_files\": {\n"
      "    \"index\": \"<html>\\\"q\\\"\\\\</html>\\n\"\n  },\n  \"velocity_unit\": \"MetersPerSecond\",");
  has("\"accent\": [\n    255,\n    128,\n    0\n  ],");
  has("\"spotter_range_km\": 1.5e21,");
  // Negative zero keeps both its sign and its fraction, so it reads back as a float and not as the
  // integer 0.
  has("\"etop_dbz\": -0.0,");
  has("\"ring\": [\n        [\n          -97.5,\n          35.25\n        ],");
  has("\"alert_radius_mi\": 0.0,");
  has("\"time_secs\": -3600,\n      \"span_min\": 30");
  has("\"time_secs\": null,");
  // A choice that carries data is written as an object with one key, the name of the choice,
  // holding the data. A choice without data is a bare string, as with the Rotation trigger further
  // down.
  has("\"trigger\": {\n        \"Warning\": {\n          \"event_contains\": \"Tornado Warning\"\n        "
      "}\n      },");
  has("\"place\": {\n        \"Zone\": {\n          \"name\": \"Zone A\"\n        }\n      },");
  has("\"sound\": {\n        \"Custom\": \"/home/me/siren.wav\"\n      },");
  has("\"trigger\": \"Rotation\",\n          \"threshold\": null");
  has("\"combine\": \"Or\"");
  has("\"place\": {\n        \"Marker\": {\n          \"id\": \"0a1b2c3d\"\n        }\n      },");
  has("\"sound\": null,");
  has("\"shortcut\": {\n        \"modifiers\": {\n          \"alt\": false,\n          \"ctrl\": false,\n"
      "          \"shift\": false,\n          \"mac_cmd\": false,\n          \"command\": true\n        },\n"
      "        \"logical_key\": \"K\"\n      },\n      \"action\": \"CommandSearch\"");
  // The payload's form depends on how many values it has: SetMoment has two and becomes an array,
  // while SetPanes below has one and is written as a bare 4. Choices nest, so Palette wraps the
  // inner one.
  has("\"action\": {\n        \"Palette\": {\n          \"SetMoment\": [\n            \"Velocity\",\n"
      "            false\n          ]\n        }\n      }");
  has("\"Palette\": {\n          \"SetPanes\": 4\n        }");
  has("\"Palette\": {\n          \"OpenWindow\": \"Help\"\n        }");
  has("\"logical_key\": \"IntlBackslash\"");
  has("\"site\": null,\n          \"moment\": \"Velocity\",\n          \"tilt\": 2,");
  has("\"thresholds\": [\n            [\n              \"Velocity\",\n              5.0\n            ]\n     "
      "     ]");
  has("\"chrome\": {\n        \"panel_open\": true,\n        \"alerts_tab\": false,\n        "
      "\"basemap_open\": true,\n"
      "        \"drawer\": \"layers\"\n      }");
  has("\"chrome\": null");
  has("\"glm_fed_window_min\": -30");
  has("\"quiet_pending\": [\n    [\n      \"title\",\n      \"body\"\n    ]\n  ],");
  has("\"args\": [\n        \"--fast\",\n        \"\"\n      ],\n      \"refresh_secs\": 0,");
  // This is the largest unsigned 64-bit value, 2^64 - 1. Passing it through a double would round
  // it up to 18446744073709551616, so integers must be written without a float step.
  has("\"poll_interval_secs\": 18446744073709551615,");
  EXPECT_EQ(base::json::parse_document(text)->as_object()->size(), 110u);
}

// The file text uses the shortest digits that identify the number at the width of its own field. A
// 32-bit 0.2 gives 0.2, whereas widening it to double first would give 0.20000000298023224.
TEST(SettingsFile, FloatTextsAtTheFieldsWidth) {
  Settings s;
  const std::pair<float, std::string_view> f32s[] = {
      {0.2f, "0.2"}, {1.0f, "1.0"}, {1e-7f, "1e-7"}, {1.5e21f, "1.5e21"}, {0.3f, "0.3"}};
  for (auto [v, want] : f32s) {
    s.alert_volume = v;
    EXPECT_NE(settings_file_text(s).find("\"alert_volume\": " + std::string(want) + ","), std::string::npos)
        << want;
  }
  // This field is a double, so the same spelling rule is checked at 64 bits.
  s.spotter_range_km = 1e-7;
  EXPECT_NE(settings_file_text(s).find("\"spotter_range_km\": 1e-7,"), std::string::npos);
  // A top-level number that is not finite keeps its key and is written as null, unlike elements of
  // lists, which are dropped whole.
  s.ui_scale = std::numeric_limits<float>::infinity();
  s.etop_dbz = std::numeric_limits<float>::quiet_NaN();
  const std::string text = settings_file_text(s);
  EXPECT_NE(text.find("\"ui_scale\": null,"), std::string::npos);
  EXPECT_NE(text.find("\"etop_dbz\": null,"), std::string::npos);
}

TEST(SettingsValue, PopulatedRecordHasTheFileFormsKeysAndShapes) {
  const Settings s = populated();
  // Parsing the file text discards its key order, since object members are held sorted, so this
  // compares keys and values but not layout.
  const Value v = settings_to_json_value(s).value();
  const auto file = base::json::parse_document(settings_file_text(s));
  ASSERT_TRUE(file) << file.error().text();
  // Every float of `populated` is exact at 32 bits, so the two forms agree.
  EXPECT_EQ(*file, v);
  EXPECT_EQ(v.as_object()->size(), 110u);
  // Deterministic text: the same settings give the same compact text.
  EXPECT_EQ(v.dump(), settings_to_json_value(populated()).value().dump());
}

TEST(SettingsValue, DefaultValueMembersAndNumberForms) {
  const Value v = settings_to_json_value(default_settings()).value();
  const auto& o = *v.as_object();
  ASSERT_EQ(o.size(), 109u);
  std::vector<std::string> keys;
  // Iteration follows key order, not table order: accent comes first here although default_site is
  // entry 0.
  for (const auto& [k, _] : o) keys.push_back(k);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
            (std::vector<std::string>{"accent", "airnow_key", "alert_follow_gps", "alert_min_escalation",
                                      "alert_polygons"}));
  EXPECT_EQ(std::vector<std::string>(keys.end() - 4, keys.end()),
            (std::vector<std::string>{"warn_sound", "windy_key", "workspaces", "wu_key"}));
  EXPECT_TRUE(o.at("accent").is_null());
  EXPECT_EQ(o.at("airnow_key"), Value(""));
  EXPECT_EQ(o.at("alert_follow_gps"), Value(false));
  EXPECT_EQ(o.at("alert_min_escalation"), Value::u64(0));
  EXPECT_EQ(o.at("alert_polygons"), Value(Value::Array{}));
  // The value form widens a 32-bit float to double, so its text shows the digits the file form
  // avoids. Comparing the two forms of the default settings directly would fail on this key.
  EXPECT_EQ(o.at("alert_volume").dump(), "0.20000000298023224");
  EXPECT_EQ(o.at("etop_dbz"), Value::f64(18.5));
  // A whole number in a float field must stay a float, otherwise it would print as 1 instead of
  // 1.0.
  EXPECT_EQ(o.at("ui_scale").as_number()->kind, Number::Kind::F64);
  EXPECT_EQ(o.at("ui_scale").dump(), "1.0");
  EXPECT_EQ(o.at("detectors").dump(),
            R"({"glm_fed_cell_deg":0.05,"glm_fed_window_min":15,"tbss_core_dbz":60.0,"zdr_min_db":1.0,)"
            R"("zdr_min_depth_km":1.0})");
  // The field is signed, yet a non-negative number is stored with the unsigned kind. The next test
  // sets it to -5 and expects the signed form.
  EXPECT_EQ(o.at("detectors").find("glm_fed_window_min")->as_number()->kind, Number::Kind::U64);
}

TEST(SettingsValue, NestedFormsAndSortedMembers) {
  Settings s;
  s.accent = Rgb{255, 128, 0};
  s.field_opacity = {{GridOverlayKind::Mrms, 0.3f}, {GridOverlayKind::Hrrr, 1.0f}};
  s.web_files = {{"a", "b"}};
  s.ui_scale = std::numeric_limits<float>::quiet_NaN();
  s.detectors.glm_fed_window_min = -5;
  // These braces fill members by position, so a member added or moved in the workspace or pane
  // types shifts what each entry means. The two nullopt entries are the pane's site and the
  // workspace's chrome, both expected as null below and not left out.
  s.workspaces = {{"W",
                   {{std::nullopt, dezova::Moment::Reflectivity, 0, false, "osm", 1, 2, 3, {}, {}}},
                   0,
                   false,
                   {},
                   false,
                   {},
                   std::nullopt}};
  const Value v = settings_to_json_value(s).value();
  EXPECT_EQ(v.as_object()->size(), 110u);
  EXPECT_EQ(v.find("web_files")->dump(), R"({"a":"b"})");
  EXPECT_EQ(v.find("accent")->dump(), "[255,128,0]");
  EXPECT_EQ(v.find("field_opacity")->as_object()->begin()->first, "Hrrr");
  EXPECT_EQ(v.find("field_opacity")->find("Mrms")->dump(), "0.30000001192092896");
  EXPECT_TRUE(v.find("ui_scale")->is_null());
  EXPECT_EQ(*v.find("detectors")->find("glm_fed_window_min"), Value::i64(-5));
  const Value& ws = v.find("workspaces")->as_array()->front();
  EXPECT_TRUE(ws.find("chrome")->is_null());
  EXPECT_TRUE(ws.find("panes")->as_array()->front().find("site")->is_null());
  EXPECT_EQ(ws.find("panes")->as_array()->front().as_object()->begin()->first, "basemap");
}

TEST(SettingsValue, StripDeviceLocalKeys) {
  const Value v = settings_to_json_value(populated()).value();
  const Value stripped = strip_device_local_keys(v);
  // 110 keys less the six device-local ones leaves 104.
  EXPECT_EQ(stripped.as_object()->size(), 104u);
  for (std::string_view k : DEVICE_LOCAL_KEYS) {
    EXPECT_EQ(stripped.find(k), nullptr) << k;
    EXPECT_NE(v.find(k), nullptr) << k;  // the argument is left alone
  }
  // An object need not hold all six keys; those present are removed and the rest is kept.
  Value::Object partial{{"ui_scale", Value::f64(1.0)}, {"theme", Value("Dark")}};
  EXPECT_EQ(strip_device_local_keys(Value(partial)).dump(), R"({"theme":"Dark"})");
  // Only object members are removed. An array holding the text ui_scale, or a plain string, comes
  // back unchanged.
  const Value arr(Value::Array{Value("ui_scale")});
  EXPECT_EQ(strip_device_local_keys(arr), arr);
  EXPECT_EQ(strip_device_local_keys(Value("x")), Value("x"));
}

TEST(SettingsValue, PulledCopyKeepsThisMachinesDeviceLocalKeys) {
  Settings mine;
  mine.serve_token = "mine";
  mine.ui_scale = 1.5f;
  Settings theirs;
  theirs.serve_token = "theirs";
  theirs.share_name = "other machine";
  theirs.default_site = "KLOT";
  const Value current = settings_to_json_value(mine).value();
  // The first argument is this machine's value and the second is the pulled copy. Device-local
  // keys come from the first and the others from the second, so swapping the arguments would
  // overwrite this machine's own settings.
  const Value merged = carry_device_local_keys(current, settings_to_json_value(theirs).value()).value();
  EXPECT_EQ(*merged.find("serve_token"), Value("mine"));
  // An empty string counts as a value: this machine's blank share_name replaces "other machine"
  // and is not taken as unset.
  EXPECT_EQ(*merged.find("share_name"), Value(""));
  EXPECT_EQ(merged.find("ui_scale")->dump(), "1.5");
  EXPECT_EQ(*merged.find("default_site"), Value("KLOT"));
  // A key the current value lacks is taken out of the pulled copy.
  Value::Object partial_current{{"theme", Value("Dark")}};
  const Value pruned = carry_device_local_keys(Value(partial_current), merged).value();
  for (std::string_view k : DEVICE_LOCAL_KEYS) EXPECT_EQ(pruned.find(k), nullptr) << k;

  // Either argument that is not an object makes the call fail with an error, so the result must be
  // checked before it is used.
  const auto refused = carry_device_local_keys(current, Value(Value::Array{}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "synced settings are not an object");
  EXPECT_FALSE(carry_device_local_keys(Value("x"), Value(Value::Object{})));
}

// A number that is not finite has no JSON form that reads back. Writing it
// as null would make the reader refuse the whole key (every marker, every
// workspace); only the element that holds it is left out.
TEST(SettingsNonFinite, OnlyTheElementHoldingItIsLost) {
  Settings s;
  s.markers = {{"a", "A", 1, 2, std::nullopt, 20, "", false},
               {"b", "B", kSettingsJsonNaN, 2, std::nullopt, 20, "", false},
               {"c", "C", 3, 4, std::nullopt, 20, "", false}};
  s.bookmarks = {{"x", "KTLX", 0.5, kSettingsJsonNaN, 6, std::nullopt, 0},
                 {"y", "KTLX", 0.5, 0.5, 6, std::nullopt, 0}};
  s.placefiles = {{"u1", true, std::numeric_limits<float>::infinity()}, {"u2", true, 0.5f}};
  // The loss is kept as small as possible: only the bad vertex leaves the ring, and the polygon
  // stays with two points.
  s.alert_polygons = {{"Z", {{1, 2}, {kSettingsJsonNaN, 3}, {4, 5}}}};
  s.field_opacity = {{GridOverlayKind::Mrms, std::numeric_limits<float>::quiet_NaN()},
                     {GridOverlayKind::Hrrr, 0.5f}};
  // A view is one element, so a bad coordinate clears the whole optional and it is written as
  // null.
  s.start_view = StartView{"KTLX", kSettingsJsonNaN, 0.5, 6};
  PaneSnap good{std::nullopt,
                dezova::Moment::Velocity,
                0,
                false,
                "osm",
                1,
                2,
                3,
                {},
                {{dezova::Moment::Velocity, std::numeric_limits<float>::quiet_NaN()}}};
  // Both panes carry a NaN threshold, but that costs a pane only the threshold entry. The bad zoom
  // set next is what removes the first pane, while its workspace survives. Negating NaN still
  // gives NaN.
  PaneSnap bad = good;
  bad.zoom = -kSettingsJsonNaN;
  s.workspaces = {{"W", {bad, good}, 0, false, {}, false, {}, std::nullopt}};
  // The threshold is optional, so it is emptied and the rule itself is kept.
  AlertRule rule;
  rule.id = "r";
  rule.threshold = kSettingsJsonNaN;
  s.alert_rules = {rule};
  // This number is neither optional nor part of a list, so nothing can be left out; it goes back
  // to its default of 1.0.
  s.detectors.zdr_min_depth_km = kSettingsJsonNaN;

  // The result is a separate record and s keeps its bad numbers, which the comparisons at the end
  // need.
  const Settings fixed = with_finite_numbers(s);
  ASSERT_EQ(fixed.markers.size(), 2u);
  EXPECT_EQ(fixed.markers[1].name, "C");
  ASSERT_EQ(fixed.bookmarks.size(), 1u);
  EXPECT_EQ(fixed.bookmarks[0].name, "y");
  ASSERT_EQ(fixed.placefiles.size(), 1u);
  EXPECT_EQ(fixed.alert_polygons[0].ring, (std::vector<LonLat>{{1, 2}, {4, 5}}));
  EXPECT_EQ(fixed.field_opacity, (FieldOpacity{{GridOverlayKind::Hrrr, 0.5f}}));
  EXPECT_FALSE(fixed.start_view);
  ASSERT_EQ(fixed.workspaces.size(), 1u);
  ASSERT_EQ(fixed.workspaces[0].panes.size(), 1u);
  EXPECT_TRUE(fixed.workspaces[0].panes[0].thresholds.empty());
  EXPECT_FALSE(fixed.alert_rules[0].threshold);
  EXPECT_EQ(fixed.detectors.zdr_min_depth_km, 1.0);

  // Both forms write what was kept, and nothing in them is null where a number belongs.
  const std::string text = settings_file_text(s);
  // Both writers apply the same filtering themselves, so callers need not call with_finite_numbers
  // before writing.
  EXPECT_EQ(text, settings_file_text(fixed));
  const Value v = settings_to_json_value(s).value();
  EXPECT_EQ(v, settings_to_json_value(fixed).value());
  EXPECT_EQ(v.find("markers")->as_array()->size(), 2u);
  EXPECT_TRUE(v.find("start_view")->is_null());
}

}  // namespace

namespace {

// The reading shapes list the same keys, in the same order, as the field
// walks the writers use.
template <class R>
void expect_shape_matches_fields() {
  // The walk needs an object to run on, but only the keys are collected, so a value-initialized
  // record is enough.
  std::vector<std::string_view> walked;
  R r{};
  for_each_field(r, [&](std::string_view key, auto&) { walked.push_back(key); });
  const auto& shape = record_shape<R>;
  // A size mismatch stops here so that the loop does not index past the shorter list. The ASSERT
  // leaves only this helper, so the shapes after it are still checked.
  ASSERT_EQ(walked.size(), shape.fields.size()) << R::kName;
  for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], shape.fields[i].key) << R::kName;
  EXPECT_EQ(shape.name, R::kName);
}

// A new record type with both a field walk and a reading shape needs its own line here, as nothing
// lists the types automatically.
TEST(RecordShapes, MatchTheFieldWalks) {
  expect_shape_matches_fields<StartView>();
  expect_shape_matches_fields<Bookmark>();
  expect_shape_matches_fields<PaneSnap>();
  expect_shape_matches_fields<Chrome>();
  expect_shape_matches_fields<Workspace>();
  expect_shape_matches_fields<Marker>();
  expect_shape_matches_fields<AlertPolygon>();
  expect_shape_matches_fields<RuleCondition>();
  expect_shape_matches_fields<AlertRule>();
  expect_shape_matches_fields<Modifiers>();
  expect_shape_matches_fields<KeyboardShortcut>();
  expect_shape_matches_fields<Binding>();
  expect_shape_matches_fields<PlacefileConfig>();
  expect_shape_matches_fields<PluginConfig>();
  expect_shape_matches_fields<NwrStream>();
  expect_shape_matches_fields<DetectorTuning>();
  // The 8 is Marker's field count, the same as the eight initializers used for each marker above,
  // so adding a field changes this text.
  EXPECT_EQ(record_shape<Marker>.positional(), "struct Marker with 8 elements");
  EXPECT_EQ(record_shape<DetectorTuning>.plain(), "struct DetectorTuning");
}

}  // namespace
