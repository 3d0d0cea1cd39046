/*
 * Fills one Settings record by plain assignments and returns it by value, so a test may change its
 * copy freely. Some entries refer to others by text: the alert rules name the polygon "Zone A" and
 * the marker id "0a1b2c3d", so those strings have to be changed together. Many nested records are
 * filled by position, which ties their values to the member order of the structs.
 */
#pragma once
// A settings record with every key away from its default, shared by the
// writer and reader tests.

#include "app/settings/settings.hpp"

namespace gustline::fixtures {

// Every key away from its default, every record and variant form used.
// Floats are chosen exactly representable at 32 bits, so the file and the
// value forms hold the same numbers.
inline Settings populated_settings() {
  Settings s;
  s.default_site = "KLOT";
  // 2^64 - 1, the largest unsigned 64-bit value. A reader or writer that went through a double
  // would round it to 2^64.
  s.poll_interval_secs = 18446744073709551615ull;
  s.theme = UiTheme::HighContrast;
  s.density = Density::Compact;
  s.accent = Rgb{255, 128, 0};
  s.reduce_motion = true;
  s.presets = {"storm", "winter"};
  // Not in alphabetical order, so a writer that sorted the entries would be noticed.
  s.palettes = {{"VEL", "v.pal"}, {"REF", "r.pal"}};
  // The quote, the backslash and the line feed each need an escape in a JSON string.
  s.web_files = {{"index", "<html>\"q\"\\</html>\n"}};
  s.velocity_unit = VelocityUnit::MetersPerSecond;
  s.temp_unit = TempUnit::Celsius;
  s.time_display = TimeDisplay::Utc;
  s.ui_scale = 1.25f;
  s.placefiles = {{"https://example.org/p.txt", true, 0.5f}};
  // The second marker has no id. Loading a saved file fills it, so a test that compares the loaded
  // record with this one must clear that id first.
  s.markers = {{"0a1b2c3d", "Home", 35.25, -97.5, "house", 0.0, "rtsp://cam", true},
               {"", "Cabin", 41.0, -88.0, std::nullopt, 20.0, "", false}};
  s.precip_tint = true;
  s.dealias_velocity = true;
  s.mapbox_key = "pk.x";
  // The largest value of 8 bits; lightning_minutes below takes the largest of 16 bits.
  s.custom_tile_max_z = 255;
  s.field_opacity = {{GridOverlayKind::Mrms, 0.5f}};
  s.start_view = StartView{"KTLX", 0.25, 0.375, 6.0};
  s.last_view = StartView{"KFWS", 0.5, 0.5, 7.5};
  s.sync_enabled = true;
  s.share_name = "me";
  s.lightning_minutes = 65535;
  // Beyond the range of 64-bit integers, which ends near 1.8e19, so the value cannot pass through
  // one on its way to text.
  s.spotter_range_km = 1.5e21;
  s.alert_sound = false;
  s.mqtt_port = 8883;
  s.mqtt_pass = "secret";
  // The second polygon has a name but no points: an empty list has to survive as a record of its
  // own.
  s.alert_polygons = {{"Zone A", {{-97.5, 35.25}, {-97.0, 35.5}}}, {"Empty", {}}};
  AlertRule rule;
  rule.id = "feedbeef";
  rule.name = "Tornado near home";
  rule.trigger = dezova::rule_trigger::Warning{"Tornado Warning"};
  rule.threshold = 2.5;
  rule.place = rule_place::Zone{"Zone A"};
  rule.urgent = true;
  rule.cooldown_min = 0;
  rule.enabled = true;
  rule.sound = alert_sound::Custom{"/home/me/siren.wav"};
  rule.snapshot = true;
  // One condition without a threshold and one with 1.0, so both states of the optional are
  // written.
  rule.conditions = {{dezova::rule_trigger::Rotation{}, std::nullopt}, {dezova::rule_trigger::Tds{}, 1.0}};
  rule.combine = RuleCombine::Or;
  // Only id and place are set; the other members keep the defaults of AlertRule, next to a rule
  // that sets nearly everything.
  AlertRule plain;
  plain.id = "00000000";
  plain.place = rule_place::Marker{"0a1b2c3d"};
  s.alert_rules = {rule, plain};
  s.plugins = {{"lsr", "/usr/bin/lsr", {"--fast", ""}, 0, true}};
  s.background_alerts = true;
  // The two entries cover a negative number and a missing value in the same optional member.
  s.bookmarks = {{"Before", "KTLX", 0.25, 0.5, 8.0, -3600, 30},
                 {"Live", "KTLX", 0.25, 0.5, 8.0, std::nullopt, 0}};
  s.rain_sound = alert_sound::Pulse{};
  s.hints_seen = {"intro"};
  // 2^32 - 1 is no hour of a day, yet the save and load test expects it back unchanged: reading
  // does not clamp this key.
  s.quiet_start_hour = 4294967295u;
  s.alert_min_escalation = 3;
  s.emergency_sound = alert_sound::Alarm{};
  s.alert_volume = 0.75f;
  s.basemap = "dark-vector";
  s.overlays_on = {"Cells", "Alerts"};
  // Filled by position: a member inserted or moved in PaneSnap shifts the values after it.
  PaneSnap pane{std::nullopt,
                dezova::Moment::Velocity,
                2,
                true,
                "osm",
                -97.5,
                35.25,
                6.5,
                {"mrms", "composite-local"},
                {{dezova::Moment::Velocity, 5.0f}}};
  PaneSnap second{"KTLX", dezova::Moment::CorrelationCoefficient, 0, false, "sat", 0, 0, 3, {}, {}};
  s.workspaces = {
      {"Two", {pane, second}, 1, true, {"Cells"}, true, {"hrrr"}, Chrome{true, false, true, "layers"}},
      {"Bare", {}, 0, false, {}, false, {}, std::nullopt}};
  s.nwr_streams = {{"OKC", "https://radio.example/okc"}};
  // The first binding sets the fifth modifier flag alone, the third sets the other four, and the
  // rest set none. A swap between the fifth flag and another would therefore show.
  s.keybinds = {
      {{{false, false, false, false, true}, LogicalKey::K}, binding_action::CommandSearch{}},
      {{{}, LogicalKey::Num2},
       binding_action::Palette{palette_action::SetMoment{dezova::Moment::Velocity, false}}},
      {{{true, true, true, true, false}, LogicalKey::F35},
       binding_action::Palette{palette_action::SetPanes{4}}},
      {{{}, LogicalKey::IntlBackslash},
       binding_action::Palette{palette_action::OpenWindow{WindowKind::Help}}},
      {{{}, LogicalKey::ArrowDown},
       binding_action::Palette{palette_action::ToggleField{GridOverlayKind::ModelDiff}}},
  };
  // Negative zero compares equal to 0.0f, so record equality cannot notice a lost sign; only the
  // written text can.
  s.etop_dbz = -0.0f;
  s.share_card = false;
  s.layer_order = {"radar", "roads"};
  s.detectors = {55.5f, 0.5f, 2.0, 0.125, -30};
  s.serve_token = "tok";
  s.quiet_pending = {{"title", "body"}};
  s.volume_cache_mb = 2048;
  s.tile_disk_cache_mb = 1;
  return s;
}

}  // namespace gustline::fixtures
