#pragma once
// The nested records of the settings: views, bookmarks, workspaces, markers,
// alert zones and rules, key bindings, placefiles, plug-ins and radio streams.
//
// Enumerations with data are variants of small structs named after their
// variants. A struct's form in JSON follows its members: no member is the
// bare name; `payload(v)` gives the one value of a newtype variant; a variant
// with named fields lists them through `for_each_field`; `SetMoment` is the
// one variant of two unnamed values (a two-element array).
//
// `for_each_field(record, f)` calls `f(key, member)` for every field in
// declaration order; the writers and readers of the JSON forms walk it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/settings/enums.hpp"
#include "dezova/analysis/detector_tuning.hpp"
#include "dezova/features/rule_trigger.hpp"

namespace gustline {

using dezova::DetectorTuning;
using dezova::RuleTrigger;

#define GUSTLINE_UNIT_VARIANT(N)                          \
  struct N {                                              \
    static constexpr std::string_view kName = #N;         \
    friend bool operator==(const N&, const N&) = default; \
  }

#define GUSTLINE_NEWTYPE_VARIANT(N, Type, member)            \
  struct N {                                                 \
    static constexpr std::string_view kName = #N;            \
    static auto& payload(auto& self) { return self.member; } \
    Type member{};                                           \
    friend bool operator==(const N&, const N&) = default;    \
  }

// --- views, bookmarks, workspaces -------------------------------------------

// A map view: site and centre in normalised Web-Mercator units (x 0 at 180° W,
// y 0 at the northern edge), zoom such that the world is 256 * 2^zoom px wide.
struct StartView {
  static constexpr std::string_view kName = "StartView";
  std::string site;
  double x = 0;
  double y = 0;
  double zoom = 0;
  friend bool operator==(const StartView&, const StartView&) = default;
};

struct Bookmark {
  static constexpr std::string_view kName = "Bookmark";
  std::string name;
  std::string site;
  double x = 0;
  double y = 0;
  double zoom = 0;
  // Seconds since 1970 UTC of the moment shown; none for the live view.
  std::optional<std::int64_t> time_secs;
  // Minutes replayed around time_secs; 0 for a single frame.
  std::uint16_t span_min = 0;
  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// One pane of a workspace; its centre is longitude and latitude in degrees.
struct PaneSnap {
  static constexpr std::string_view kName = "PaneSnap";
  std::optional<std::string> site;
  dezova::Moment moment = dezova::Moment::Reflectivity;
  std::uint64_t tilt = 0;
  bool srv = false;
  std::string basemap;
  double lon = 0;
  double lat = 0;
  double zoom = 0;
  // Field keys of GridOverlayKind ("mrms", "composite-local").
  std::vector<std::string> fields_on;
  // Per moment, values below the number are hidden.
  std::vector<std::pair<dezova::Moment, float>> thresholds;
  friend bool operator==(const PaneSnap&, const PaneSnap&) = default;
};

struct Chrome {
  static constexpr std::string_view kName = "Chrome";
  bool panel_open = false;
  bool alerts_tab = false;
  bool basemap_open = false;
  std::optional<std::string> drawer;
  friend bool operator==(const Chrome&, const Chrome&) = default;
};

struct Workspace {
  static constexpr std::string_view kName = "Workspace";
  std::string name;
  std::vector<PaneSnap> panes;
  std::uint64_t active = 0;
  bool link_cameras = false;
  std::vector<std::string> overlays_on;
  bool adopt_site = false;
  std::vector<std::string> fields_on;
  std::optional<Chrome> chrome;
  friend bool operator==(const Workspace&, const Workspace&) = default;
};

// --- markers and alert zones -----------------------------------------------------

struct Marker {
  static constexpr std::string_view kName = "Marker";
  // Normally 8 lowercase hex digits; an empty id is filled at load.
  std::string id;
  std::string name;
  double lat = 0;
  double lon = 0;
  std::optional<std::string> icon;
  double alert_radius_mi = 20.0;
  std::string video_url;
  bool home = false;
  friend bool operator==(const Marker&, const Marker&) = default;
};

// A ring point: longitude, then latitude, in degrees.
using LonLat = std::array<double, 2>;

struct AlertPolygon {
  static constexpr std::string_view kName = "AlertPolygon";
  std::string name;
  std::vector<LonLat> ring;
  friend bool operator==(const AlertPolygon&, const AlertPolygon&) = default;
};

// --- alert rules ---------------------------------------------------------------

namespace alert_sound {
GUSTLINE_UNIT_VARIANT(Chime);
GUSTLINE_UNIT_VARIANT(Ding);
GUSTLINE_UNIT_VARIANT(Siren);
GUSTLINE_UNIT_VARIANT(Alarm);
GUSTLINE_UNIT_VARIANT(Pulse);
GUSTLINE_UNIT_VARIANT(Eas);
// A sound file of the user's.
GUSTLINE_NEWTYPE_VARIANT(Custom, std::string, path);
}  // namespace alert_sound

using AlertSound = std::variant<alert_sound::Chime, alert_sound::Ding, alert_sound::Siren, alert_sound::Alarm,
                                alert_sound::Pulse, alert_sound::Eas, alert_sound::Custom>;

namespace rule_place {
GUSTLINE_UNIT_VARIANT(Anywhere);
// Near the saved marker with this id.
struct Marker {
  static constexpr std::string_view kName = "Marker";
  std::string id;
  friend bool operator==(const Marker&, const Marker&) = default;
};
// Inside the alert zone of this name.
struct Zone {
  static constexpr std::string_view kName = "Zone";
  std::string name;
  friend bool operator==(const Zone&, const Zone&) = default;
};
}  // namespace rule_place

using RulePlace = std::variant<rule_place::Anywhere, rule_place::Marker, rule_place::Zone>;

struct RuleCondition {
  static constexpr std::string_view kName = "RuleCondition";
  RuleTrigger trigger;
  std::optional<double> threshold;
  friend bool operator==(const RuleCondition&, const RuleCondition&) = default;
};

struct AlertRule {
  static constexpr std::string_view kName = "AlertRule";
  std::string id;
  std::string name;
  RuleTrigger trigger;
  std::optional<double> threshold;
  RulePlace place;
  bool urgent = false;
  std::uint16_t cooldown_min = 10;
  bool enabled = false;
  std::optional<AlertSound> sound;
  bool snapshot = false;
  std::vector<RuleCondition> conditions;
  RuleCombine combine = RuleCombine::And;
  friend bool operator==(const AlertRule&, const AlertRule&) = default;
};

// --- key bindings --------------------------------------------------------------

struct Modifiers {
  static constexpr std::string_view kName = "Modifiers";
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  // The platform's command modifier (Control here).
  bool command = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct KeyboardShortcut {
  static constexpr std::string_view kName = "KeyboardShortcut";
  Modifiers modifiers;
  LogicalKey logical_key = LogicalKey::A;
  friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

namespace palette_action {
// The moment, and whether velocity is shown storm-relative.
struct SetMoment {
  static constexpr std::string_view kName = "SetMoment";
  dezova::Moment moment = dezova::Moment::Reflectivity;
  bool srv = false;
  friend bool operator==(const SetMoment&, const SetMoment&) = default;
};
GUSTLINE_UNIT_VARIANT(AllTilts);
GUSTLINE_NEWTYPE_VARIANT(ToggleField, GridOverlayKind, field);
GUSTLINE_NEWTYPE_VARIANT(ToggleOverlay, OverlayKind, overlay);
GUSTLINE_NEWTYPE_VARIANT(SetContours, ContourField, field);
GUSTLINE_NEWTYPE_VARIANT(Tool, MapTool, tool);
GUSTLINE_NEWTYPE_VARIANT(OpenWindow, WindowKind, window);
GUSTLINE_NEWTYPE_VARIANT(SetPanes, std::uint64_t, panes);
GUSTLINE_UNIT_VARIANT(CycleBasemap);
GUSTLINE_UNIT_VARIANT(ToggleMute);
GUSTLINE_UNIT_VARIANT(TogglePanel);
GUSTLINE_UNIT_VARIANT(Reload);
GUSTLINE_UNIT_VARIANT(InstantReplay);
GUSTLINE_UNIT_VARIANT(GoLive);
GUSTLINE_UNIT_VARIANT(OpenInWindy);
GUSTLINE_UNIT_VARIANT(CopyViewLink);
GUSTLINE_NEWTYPE_VARIANT(Explain, std::uint64_t, item);
GUSTLINE_UNIT_VARIANT(SaveWorkspace);
// Index into the `workspaces` list.
GUSTLINE_NEWTYPE_VARIANT(ApplyWorkspace, std::uint64_t, index);
GUSTLINE_UNIT_VARIANT(ConnectGps);
GUSTLINE_UNIT_VARIANT(ExportSettings);
GUSTLINE_UNIT_VARIANT(ImportSettings);
}  // namespace palette_action

namespace pa = palette_action;
using PaletteAction =
    std::variant<pa::SetMoment, pa::AllTilts, pa::ToggleField, pa::ToggleOverlay, pa::SetContours, pa::Tool,
                 pa::OpenWindow, pa::SetPanes, pa::CycleBasemap, pa::ToggleMute, pa::TogglePanel, pa::Reload,
                 pa::InstantReplay, pa::GoLive, pa::OpenInWindy, pa::CopyViewLink, pa::Explain,
                 pa::SaveWorkspace, pa::ApplyWorkspace, pa::ConnectGps, pa::ExportSettings, pa::ImportSettings>;

namespace binding_action {
GUSTLINE_NEWTYPE_VARIANT(Palette, PaletteAction, action);
GUSTLINE_UNIT_VARIANT(TiltUp);
GUSTLINE_UNIT_VARIANT(TiltDown);
GUSTLINE_UNIT_VARIANT(OpenSiteDialog);
GUSTLINE_UNIT_VARIANT(ToggleAlertPanel);
GUSTLINE_UNIT_VARIANT(ToggleObs);
GUSTLINE_UNIT_VARIANT(ToggleObsTour);
GUSTLINE_UNIT_VARIANT(ToggleDrawer);
GUSTLINE_UNIT_VARIANT(StepBack);
GUSTLINE_UNIT_VARIANT(StepForward);
GUSTLINE_UNIT_VARIANT(Fullscreen);
GUSTLINE_UNIT_VARIANT(CommandSearch);
GUSTLINE_UNIT_VARIANT(CheatSheet);
GUSTLINE_UNIT_VARIANT(ToggleMute);
}  // namespace binding_action

namespace ba = binding_action;
using BindingAction =
    std::variant<ba::Palette, ba::TiltUp, ba::TiltDown, ba::OpenSiteDialog, ba::ToggleAlertPanel,
                 ba::ToggleObs, ba::ToggleObsTour, ba::ToggleDrawer, ba::StepBack, ba::StepForward,
                 ba::Fullscreen, ba::CommandSearch, ba::CheatSheet, ba::ToggleMute>;

struct Binding {
  static constexpr std::string_view kName = "Binding";
  KeyboardShortcut shortcut;
  BindingAction action;
  friend bool operator==(const Binding&, const Binding&) = default;
};

// --- placefiles, plug-ins, radio streams ----------------------------------------

struct PlacefileConfig {
  static constexpr std::string_view kName = "PlacefileConfig";
  std::string url;
  bool enabled = false;
  float opacity = 1.0f;
  friend bool operator==(const PlacefileConfig&, const PlacefileConfig&) = default;
};

struct PluginConfig {
  static constexpr std::string_view kName = "PluginConfig";
  std::string name;
  std::string command;
  std::vector<std::string> args;
  std::uint32_t refresh_secs = 60;
  bool enabled = false;
  friend bool operator==(const PluginConfig&, const PluginConfig&) = default;
};

struct NwrStream {
  static constexpr std::string_view kName = "NwrStream";
  std::string name;
  std::string url;
  friend bool operator==(const NwrStream&, const NwrStream&) = default;
};

#undef GUSTLINE_UNIT_VARIANT
#undef GUSTLINE_NEWTYPE_VARIANT

// The stored name of the variant a value holds.
template <class... Ts>
std::string_view variant_name(const std::variant<Ts...>& v) {
  return std::visit([](const auto& x) { return std::decay_t<decltype(x)>::kName; }, v);
}

// --- field walks -----------------------------------------------------------------

#define GUSTLINE_FIELD(name) f(std::string_view(#name), r.name)
#define GUSTLINE_RECORD_FIELDS(Type, ...)               \
  template <class R, class F>                           \
  requires std::is_same_v<std::remove_const_t<R>, Type> \
  void for_each_field(R& r, F&& f) {                    \
    __VA_ARGS__;                                        \
  }

GUSTLINE_RECORD_FIELDS(StartView, GUSTLINE_FIELD(site), GUSTLINE_FIELD(x), GUSTLINE_FIELD(y),
                       GUSTLINE_FIELD(zoom))
GUSTLINE_RECORD_FIELDS(Bookmark, GUSTLINE_FIELD(name), GUSTLINE_FIELD(site), GUSTLINE_FIELD(x),
                       GUSTLINE_FIELD(y), GUSTLINE_FIELD(zoom), GUSTLINE_FIELD(time_secs),
                       GUSTLINE_FIELD(span_min))
GUSTLINE_RECORD_FIELDS(PaneSnap, GUSTLINE_FIELD(site), GUSTLINE_FIELD(moment), GUSTLINE_FIELD(tilt),
                       GUSTLINE_FIELD(srv), GUSTLINE_FIELD(basemap), GUSTLINE_FIELD(lon), GUSTLINE_FIELD(lat),
                       GUSTLINE_FIELD(zoom), GUSTLINE_FIELD(fields_on), GUSTLINE_FIELD(thresholds))
GUSTLINE_RECORD_FIELDS(Chrome, GUSTLINE_FIELD(panel_open), GUSTLINE_FIELD(alerts_tab),
                       GUSTLINE_FIELD(basemap_open), GUSTLINE_FIELD(drawer))
GUSTLINE_RECORD_FIELDS(Workspace, GUSTLINE_FIELD(name), GUSTLINE_FIELD(panes), GUSTLINE_FIELD(active),
                       GUSTLINE_FIELD(link_cameras), GUSTLINE_FIELD(overlays_on), GUSTLINE_FIELD(adopt_site),
                       GUSTLINE_FIELD(fields_on), GUSTLINE_FIELD(chrome))
GUSTLINE_RECORD_FIELDS(Marker, GUSTLINE_FIELD(id), GUSTLINE_FIELD(name), GUSTLINE_FIELD(lat),
                       GUSTLINE_FIELD(lon), GUSTLINE_FIELD(icon), GUSTLINE_FIELD(alert_radius_mi),
                       GUSTLINE_FIELD(video_url), GUSTLINE_FIELD(home))
GUSTLINE_RECORD_FIELDS(AlertPolygon, GUSTLINE_FIELD(name), GUSTLINE_FIELD(ring))
GUSTLINE_RECORD_FIELDS(rule_place::Marker, GUSTLINE_FIELD(id))
GUSTLINE_RECORD_FIELDS(rule_place::Zone, GUSTLINE_FIELD(name))
GUSTLINE_RECORD_FIELDS(RuleCondition, GUSTLINE_FIELD(trigger), GUSTLINE_FIELD(threshold))
GUSTLINE_RECORD_FIELDS(AlertRule, GUSTLINE_FIELD(id), GUSTLINE_FIELD(name), GUSTLINE_FIELD(trigger),
                       GUSTLINE_FIELD(threshold), GUSTLINE_FIELD(place), GUSTLINE_FIELD(urgent),
                       GUSTLINE_FIELD(cooldown_min), GUSTLINE_FIELD(enabled), GUSTLINE_FIELD(sound),
                       GUSTLINE_FIELD(snapshot), GUSTLINE_FIELD(conditions), GUSTLINE_FIELD(combine))
// A two-element array in JSON; the keys only name the elements for readers.
GUSTLINE_RECORD_FIELDS(palette_action::SetMoment, GUSTLINE_FIELD(moment), GUSTLINE_FIELD(srv))
GUSTLINE_RECORD_FIELDS(Modifiers, GUSTLINE_FIELD(alt), GUSTLINE_FIELD(ctrl), GUSTLINE_FIELD(shift),
                       GUSTLINE_FIELD(mac_cmd), GUSTLINE_FIELD(command))
GUSTLINE_RECORD_FIELDS(KeyboardShortcut, GUSTLINE_FIELD(modifiers), GUSTLINE_FIELD(logical_key))
GUSTLINE_RECORD_FIELDS(Binding, GUSTLINE_FIELD(shortcut), GUSTLINE_FIELD(action))
GUSTLINE_RECORD_FIELDS(PlacefileConfig, GUSTLINE_FIELD(url), GUSTLINE_FIELD(enabled), GUSTLINE_FIELD(opacity))
GUSTLINE_RECORD_FIELDS(PluginConfig, GUSTLINE_FIELD(name), GUSTLINE_FIELD(command), GUSTLINE_FIELD(args),
                       GUSTLINE_FIELD(refresh_secs), GUSTLINE_FIELD(enabled))
GUSTLINE_RECORD_FIELDS(NwrStream, GUSTLINE_FIELD(name), GUSTLINE_FIELD(url))
GUSTLINE_RECORD_FIELDS(DetectorTuning, GUSTLINE_FIELD(tbss_core_dbz), GUSTLINE_FIELD(zdr_min_db),
                       GUSTLINE_FIELD(zdr_min_depth_km), GUSTLINE_FIELD(glm_fed_cell_deg),
                       GUSTLINE_FIELD(glm_fed_window_min))

}  // namespace gustline

namespace dezova::rule_trigger {
GUSTLINE_RECORD_FIELDS(Warning, GUSTLINE_FIELD(event_contains))
}  // namespace dezova::rule_trigger

#undef GUSTLINE_FIELD
#undef GUSTLINE_RECORD_FIELDS
