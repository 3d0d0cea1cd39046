#pragma once
// One alert of the National Weather Service's active-alerts collection, read
// from its GeoJSON `properties`: the alert record, the popup's detail text,
// the feature kind and colour, and the map features of an alert that has its
// own outline. Also the two rankings other code applies to any alert: the kind
// and colour of an event name, and the escalation level 0 to 3.
//
// Readers are lenient: a member of the wrong JSON type counts as absent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

struct GeoJsonGeometry;

using Rgb = std::array<std::uint8_t, 3>;

struct EventStyle {
  FeatureKind kind = FeatureKind::Statement;
  Rgb colour{};
};

// Kind by the words in the name ("warning" before "watch" before "advisory",
// else a statement, compared without case); colour by the exact name for the
// nine events with their own colour, else by the kind.
EventStyle classify_event_name(std::string_view event);

struct ParsedAlert {
  AlertInfo info;
  std::string detail;
  FeatureKind kind = FeatureKind::Statement;
  Rgb colour{};
};

// First element of `parameters[name]` when that is a string.
std::optional<std::string> alert_parameter_text(const base::json::Value& properties, std::string_view name);

// "...250DEG...36KT...3640,9800 3655,9760": direction, speed and the storm's
// positions; nothing unless all three are there.
std::optional<StormMotion> parse_event_motion(std::string_view text);

// Nothing when `properties` is not an object or its "event" is not a
// non-empty string.
std::optional<ParsedAlert> read_alert_properties(const base::json::Value* properties);

// Fill and stroke of an alert feature: its colour at alpha 45 and 235.
Rgba alert_fill(const Rgb& colour);
Rgba alert_stroke(const Rgb& colour);

// One feature of a parsed alert over one polygon, carrying a copy of the alert.
GeoFeature alert_feature(const ParsedAlert& alert, Polygon rings);

// Appends one feature per polygon of `geometry` (Polygon or MultiPolygon) for
// an alert whose properties read; nothing otherwise.
void build_alert_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                          const base::json::Value* properties);

// 3 for a tornado emergency or a particularly dangerous situation (headline or
// description), 2 for a destructive or catastrophic damage threat or an
// observed tornado, 1 for a considerable or significant damage threat, else 0.
int alert_escalation_level(const AlertInfo& alert);

}  // namespace dezova
