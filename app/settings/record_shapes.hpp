#pragma once
// The reading shape of every nested settings record: its name for expected
// texts ("struct Marker", "struct Marker with 8 elements") and its fields in
// declaration order with the ones that have no default marked required. The
// keys are those of `for_each_field` (records.hpp), in the same order.
// A pane's `site` is the one optional field without a default: none when its
// key is absent, but the positional form must hold its element.
//
// The data of the variants with named fields (`RuleTrigger::Warning`,
// `RulePlace::Marker`, `RulePlace::Zone`) and of the tuple variant
// `PaletteAction::SetMoment` have shapes too, with their own expected texts.

#include "app/settings/records.hpp"
#include "base/json_reader.hpp"

namespace gustline {

template <class R>
struct RecordShapeOf;

#define GUSTLINE_SHAPE(Type, name, ...)                              \
  template <>                                                        \
  struct RecordShapeOf<Type> {                                       \
    static constexpr base::json::FieldSpec fields[] = {__VA_ARGS__}; \
    static constexpr base::json::RecordShape shape{name, fields};    \
  }

// clang-format off
GUSTLINE_SHAPE(StartView, "StartView", {"site", true}, {"x", true}, {"y", true}, {"zoom", true});
GUSTLINE_SHAPE(Bookmark, "Bookmark", {"name", true}, {"site", true}, {"x", true}, {"y", true}, {"zoom", true},
               {"time_secs", false}, {"span_min", false});
GUSTLINE_SHAPE(PaneSnap, "PaneSnap", {"site", false, true}, {"moment", true}, {"tilt", true}, {"srv", false},
               {"basemap", true}, {"lon", true}, {"lat", true}, {"zoom", true}, {"fields_on", false},
               {"thresholds", false});
GUSTLINE_SHAPE(Chrome, "Chrome", {"panel_open", false}, {"alerts_tab", false}, {"basemap_open", false},
               {"drawer", false});
GUSTLINE_SHAPE(Workspace, "Workspace", {"name", true}, {"panes", true}, {"active", false}, {"link_cameras", false},
               {"overlays_on", false}, {"adopt_site", false}, {"fields_on", false}, {"chrome", false});
GUSTLINE_SHAPE(Marker, "Marker", {"id", false}, {"name", true}, {"lat", true}, {"lon", true}, {"icon", false},
               {"alert_radius_mi", false}, {"video_url", false}, {"home", false});
GUSTLINE_SHAPE(AlertPolygon, "AlertPolygon", {"name", true}, {"ring", true});
GUSTLINE_SHAPE(RuleCondition, "RuleCondition", {"trigger", true}, {"threshold", false});
GUSTLINE_SHAPE(AlertRule, "AlertRule", {"id", true}, {"name", false}, {"trigger", true}, {"threshold", false},
               {"place", false}, {"urgent", false}, {"cooldown_min", false}, {"enabled", false}, {"sound", false},
               {"snapshot", false}, {"conditions", false}, {"combine", false});
GUSTLINE_SHAPE(Modifiers, "Modifiers", {"alt", true}, {"ctrl", true}, {"shift", true}, {"mac_cmd", true},
               {"command", true});
GUSTLINE_SHAPE(KeyboardShortcut, "KeyboardShortcut", {"modifiers", true}, {"logical_key", true});
GUSTLINE_SHAPE(Binding, "Binding", {"shortcut", true}, {"action", true});
GUSTLINE_SHAPE(PlacefileConfig, "PlacefileConfig", {"url", true}, {"enabled", true}, {"opacity", false});
GUSTLINE_SHAPE(PluginConfig, "PluginConfig", {"name", true}, {"command", true}, {"args", false},
               {"refresh_secs", false}, {"enabled", true});
GUSTLINE_SHAPE(NwrStream, "NwrStream", {"name", true}, {"url", true});
GUSTLINE_SHAPE(DetectorTuning, "DetectorTuning", {"tbss_core_dbz", true}, {"zdr_min_db", true},
               {"zdr_min_depth_km", true}, {"glm_fed_cell_deg", true}, {"glm_fed_window_min", true});
// clang-format on

#define GUSTLINE_VARIANT_SHAPE(Type, name, plain, positional, ...)                   \
  template <>                                                                        \
  struct RecordShapeOf<Type> {                                                       \
    static constexpr base::json::FieldSpec fields[] = {__VA_ARGS__};                 \
    static constexpr base::json::RecordShape shape{name, fields, plain, positional}; \
  }

// clang-format off
GUSTLINE_VARIANT_SHAPE(dezova::rule_trigger::Warning, "Warning", "struct variant RuleTrigger::Warning",
                       "struct variant RuleTrigger::Warning with 1 element", {"event_contains", true});
GUSTLINE_VARIANT_SHAPE(rule_place::Marker, "Marker", "struct variant RulePlace::Marker",
                       "struct variant RulePlace::Marker with 1 element", {"id", true});
GUSTLINE_VARIANT_SHAPE(rule_place::Zone, "Zone", "struct variant RulePlace::Zone",
                       "struct variant RulePlace::Zone with 1 element", {"name", true});
// Read only in the positional form; the keys name the two elements.
GUSTLINE_VARIANT_SHAPE(palette_action::SetMoment, "SetMoment", "tuple variant PaletteAction::SetMoment",
                       "tuple variant PaletteAction::SetMoment with 2 elements", {"moment", true}, {"srv", true});
// clang-format on

#undef GUSTLINE_VARIANT_SHAPE
#undef GUSTLINE_SHAPE

template <class R>
inline constexpr const base::json::RecordShape& record_shape = RecordShapeOf<R>::shape;

}  // namespace gustline
