/*
 * Turns the JSON properties of an alert into a ParsedAlert and stamps that record onto one map
 * feature per polygon. read_alert_properties is the centre: it takes kind and colour from
 * classify_event_name, pulls optional values from the nested parameters, and hands the motion text
 * to parse_event_motion. Text is handled as views into the JSON while reading and copied into the
 * record, so the result does not depend on the document staying alive. The functions keep no state
 * between calls. alert_escalation_level works later, from a finished AlertInfo alone.
 */
#include "dezova/feeds/alerts/alert_properties.hpp"

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

using base::json::Value;

std::string lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// A view into the properties, which outlive the read.
std::string_view alert_properties_text_member(const Value& obj, std::string_view name) {
  return obj.string_at(name).value_or(std::string_view());
}

// The first element of `parameters[name]` when that is a string.
std::optional<std::string_view> parameter_view(const Value& properties, std::string_view name) {
  // Each parameter is an array under its name, as in {"maxHailSize": ["1.75"]}. A missing object,
  // a missing or empty array and a first element that is not a string all give nothing; further
  // elements are not looked at.
  const Value* params = properties.object_at("parameters");
  const Value::Array* list = params ? params->array_at(name) : nullptr;
  if (!list || list->empty()) return std::nullopt;
  return list->front().string();
}

// Makes the copy that lets a value outlive the JSON it was viewed in, keeping absent distinct from
// empty.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

struct NamedColour {
  std::string_view event;
  Rgb colour;
};

// Names here must match the event exactly, including case. An entry overrides only the colour,
// never the kind.
constexpr NamedColour kEventColours[] = {
    {"Tornado Warning", {255, 0, 0}},
    {"Severe Thunderstorm Warning", {255, 165, 0}},
    {"Tornado Watch", {255, 255, 0}},
    {"Severe Thunderstorm Watch", {219, 112, 147}},
    {"Flash Flood Warning", {0, 200, 0}},
    {"Flood Warning", {0, 160, 90}},
    {"Flood Advisory", {0, 180, 120}},
    {"Snow Squall Warning", {199, 21, 133}},
    {"Special Weather Statement", {255, 228, 181}},
};

Rgb kind_colour(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::Warning:
      return {230, 60, 60};
    case FeatureKind::Watch:
      return {200, 180, 60};
    case FeatureKind::Advisory:
      return {120, 180, 200};
    default:
      return {180, 180, 180};
  }
}

}  // namespace

EventStyle classify_event_name(std::string_view event) {
  const std::string lower = lowercase(event);
  EventStyle style;
  // The order decides names holding more than one of these words: one with both "warning" and
  // "watch" becomes a Warning.
  if (contains(lower, "warning"))
    style.kind = FeatureKind::Warning;
  else if (contains(lower, "watch"))
    style.kind = FeatureKind::Watch;
  else if (contains(lower, "advisory"))
    style.kind = FeatureKind::Advisory;
  else
    style.kind = FeatureKind::Statement;
  style.colour = kind_colour(style.kind);
  // Compares the original spelling, not the lowered one: "Tornado Warning" gets {255, 0, 0}, while
  // "tornado warning" is still a Warning but keeps the kind's {230, 60, 60}.
  for (const auto& named : kEventColours)
    if (named.event == event) style.colour = named.colour;
  return style;
}

std::optional<std::string> alert_parameter_text(const Value& properties, std::string_view name) {
  return owned(parameter_view(properties, name));
}

// Cuts the text at each "..." and recognises a piece by its ending or by a comma, so the order of
// the pieces does not matter and unknown ones are ignored. If a direction or speed appears twice,
// the last readable one wins.
std::optional<StormMotion> parse_event_motion(std::string_view text) {
  std::optional<float> deg, kt;
  std::vector<GeoPoint> points;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find("...", start), text.size());
    const std::string_view piece = trim_whitespace(text.substr(start, end - start));
    start = end + 3;
    if (piece.empty()) continue;
    const std::string upper = base::ascii_uppercase(piece);
    // This view points into upper, which therefore has to stay alive and unchanged for the rest of
    // the iteration.
    const std::string_view u = upper;
    // "250DEG" loses its last three characters and "250" is parsed; a number that does not parse
    // leaves the direction as it was.
    if (u.size() >= 3 && u.ends_with("DEG")) {
      if (auto v = base::parse_f32(trim_whitespace(u.substr(0, u.size() - 3)))) deg = *v;
    } else if (u.ends_with("KT")) {
      if (auto v = base::parse_f32(trim_whitespace(u.substr(0, u.size() - 2)))) kt = *v;
    } else if (contains(piece, ",")) {
      // One piece can hold several positions separated by spaces. A word without a comma, or with
      // a half that is no number, is dropped without losing the others.
      for (const auto word : split_whitespace_tokens(piece)) {
        const auto comma = word.find(',');
        if (comma == std::string_view::npos) continue;
        const auto a = base::parse_f64(trim_whitespace(word.substr(0, comma)));
        const auto b = base::parse_f64(trim_whitespace(word.substr(comma + 1)));
        // The text gives latitude first, in hundredths of a degree, and longitude west without a
        // sign. "3640,9800" becomes the point (-98.0, 36.4), longitude first.
        if (a && b) points.emplace_back(-*b / 100.0, *a / 100.0);
      }
    }
  }
  if (!deg || !kt || points.empty()) return std::nullopt;
  return StormMotion{*deg, *kt, std::move(points)};
}

std::optional<ParsedAlert> read_alert_properties(const Value* properties) {
  if (!properties || !properties->is_object()) return std::nullopt;
  const Value& p = *properties;
  const std::string_view event = alert_properties_text_member(p, "event");
  // The event name drives kind, colour and title, so an alert without one is rejected as a whole;
  // the other members may be absent.
  if (event.empty()) return std::nullopt;

  ParsedAlert out;
  const EventStyle style = classify_event_name(event);
  out.kind = style.kind;
  out.colour = style.colour;

  const std::string_view headline = alert_properties_text_member(p, "headline");
  const std::string_view effective = alert_properties_text_member(p, "effective");
  const std::string_view expires = alert_properties_text_member(p, "expires");
  const std::string_view area = alert_properties_text_member(p, "areaDesc");
  const std::string_view description = alert_properties_text_member(p, "description");
  const std::string_view instruction = alert_properties_text_member(p, "instruction");
  // An absent member prints as empty text, so its label and the blank lines stay in place.
  out.detail = fmt::format("{}\n\n{}\n\nEffective: {}\nExpires: {}\nArea: {}\n\n{}\n\n{}", headline, event,
                           effective, expires, area, description, instruction);

  AlertInfo& a = out.info;
  a.id = alert_properties_text_member(p, "id");
  a.event = event;
  a.headline = headline;
  a.area = area;
  a.description = description;
  a.instruction = instruction;
  // A time that does not parse leaves expires at its default and does not reject the alert.
  if (auto t = base::parse_rfc3339_strict(expires)) a.expires = *t;
  // The whole trimmed text must be a number: "1.75 IN" is no hail size.
  if (auto hail = parameter_view(p, "maxHailSize")) a.max_hail_in = base::parse_f32(trim_whitespace(*hail));
  a.max_wind = owned(parameter_view(p, "maxWindGust"));
  a.tornado_detection = owned(parameter_view(p, "tornadoDetection"));
  // The first of these three parameters holding a string wins, even an empty string; the later
  // ones are then not consulted.
  auto damage = parameter_view(p, "thunderstormDamageThreat");
  if (!damage) damage = parameter_view(p, "tornadoDamageThreat");
  if (!damage) damage = parameter_view(p, "snowSquallImpact");
  a.damage_threat = owned(damage);
  a.vtec = owned(parameter_view(p, "VTEC"));
  const auto motion_text = parameter_view(p, "eventMotionDescription");
  // The raw motion text serves as the source even when parse_event_motion cannot make a motion of
  // it.
  a.source = motion_text.value_or("Radar indicated");
  if (motion_text) a.motion = parse_event_motion(*motion_text);
  return out;
}

Rgba alert_fill(const Rgb& c) {
  return {c[0], c[1], c[2], 45};
}
Rgba alert_stroke(const Rgb& c) {
  return {c[0], c[1], c[2], 235};
}

// The rings are moved in but the alert is copied, because one alert usually has to serve several
// polygons.
GeoFeature alert_feature(const ParsedAlert& alert, Polygon rings) {
  GeoFeature f;
  f.rings = std::move(rings);
  f.fill = alert_fill(alert.colour);
  f.stroke = alert_stroke(alert.colour);
  f.kind = alert.kind;
  f.title = alert.info.event;
  f.detail = alert.detail;
  f.alert = alert.info;
  return f;
}

void build_alert_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                          const Value* properties) {
  const auto alert = read_alert_properties(properties);
  if (!alert) return;
  for (auto& polygon : geometry_to_polygon_rings(geometry))
    out.push_back(alert_feature(*alert, std::move(polygon)));
}

// Levels are tested from the highest down, so an observed tornado with a "CONSIDERABLE" threat
// gives 2, not 1. Upper-casing the texts makes the tests ignore case.
int alert_escalation_level(const AlertInfo& alert) {
  const std::string text = base::ascii_uppercase(alert.headline + " " + alert.description);
  if (contains(text, "TORNADO EMERGENCY") || contains(text, "PARTICULARLY DANGEROUS SITUATION")) return 3;
  // An absent damage threat becomes empty text, which contains none of the words below.
  const std::string damage = base::ascii_uppercase(alert.damage_threat.value_or(""));
  const bool observed =
      alert.tornado_detection && contains(base::ascii_uppercase(*alert.tornado_detection), "OBSERVED");
  if (contains(damage, "DESTRUCTIVE") || contains(damage, "CATASTROPHIC") || observed) return 2;
  if (contains(damage, "CONSIDERABLE") || contains(damage, "SIGNIFICANT")) return 1;
  return 0;
}

}  // namespace dezova
