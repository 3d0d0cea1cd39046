// Hazard areas for aviation: AIRMETs and SIGMETs (GeoJSON) and the graphical
// AIRMETs (a point list per area and several forecast hours).

#include <algorithm>
#include <limits>

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"
#include "dezova/feeds/reply_checks.hpp"
#include "dezova/text/json_answer.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// Divides by 100 and cuts the remainder, then pads to three digits: 24000 gives "FL240", while
// 4500 and 4550 both give "FL045".
std::string flight_level(std::int64_t feet) {
  return fmt::format("FL{:03}", feet / 100);
}

// The first key of the two that holds an integer.
std::optional<std::int64_t> first_integer(const Value& object, std::string_view a, std::string_view b) {
  // The test is for presence, not for a nonzero value, so an altitude of 0 under the first key
  // still wins over the second key.
  if (auto v = object.integer_at(a)) return v;
  return object.integer_at(b);
}

Rgba hazards_with_alpha(HazardColour c, std::uint8_t alpha) {
  return {c.r, c.g, c.b, alpha};
}

// Callback that collect_features runs for a GeoJSON feature. It appends one GeoFeature per
// polygon, so a geometry of two polygons yields two entries with the same title and detail.
void read_airsigmet(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry, const Value* properties) {
  // Static, so the reference below stays valid when `properties` is null. The lookups then take
  // their fallbacks and need no null checks of their own.
  static const Value kNoProperties;
  const Value& p = properties ? *properties : kNoProperties;
  const std::string hazard(p.string_at("hazard").value_or(""));
  const std::string type(p.string_at("airSigmetType").value_or(""));
  // One of the two texts is enough for a title; without both there is nothing to show and the area
  // is dropped.
  if (hazard.empty() && type.empty()) return;
  const HazardColour color = aviation_hazard_color(hazard);
  // Trimming removes the space the format leaves when one part is missing: an empty type with
  // "TURB" gives " TURB", then "TURB".
  const std::string title(trim_whitespace(fmt::format("{} {}", type, hazard)));
  const auto low = first_integer(p, "altitudeLow1", "altitudeLow2");
  const auto high = first_integer(p, "altitudeHi1", "altitudeHi2");
  std::string altitude;
  // 24000 and 41000 read "FL240–FL410", and an upper limit alone reads "to FL410". A lower limit
  // alone leaves the altitude line blank.
  if (low && high)
    altitude = fmt::format("{}\u2013{}", flight_level(*low), flight_level(*high));
  else if (high)
    altitude = "to " + flight_level(*high);
  const std::string detail = fmt::format("{}\n\n{}\nValid: {} \u2192 {}\n\n{}", title, altitude,
                                         p.string_at("validTimeFrom").value_or(""),
                                         p.string_at("validTimeTo").value_or(""),
                                         p.string_at("rawAirSigmet").value_or(""));
  // The rings are moved out, but title and detail are copied because the next polygon needs them
  // again.
  for (auto& rings : geometry_to_polygon_rings(geometry)) {
    GeoFeature f;
    f.rings = std::move(rings);
    f.fill = hazards_with_alpha(color, 25);
    f.stroke = hazards_with_alpha(color, 200);
    f.kind = FeatureKind::Sigmet;
    f.title = title;
    f.detail = detail;
    out.push_back(std::move(f));
  }
}

}  // namespace

// Colours for both hazard products. The match is exact and case-sensitive, with two spellings
// accepted for icing and for mountain obscuration; an unlisted or empty hazard gets the grey at
// the end.
HazardColour aviation_hazard_color(std::string_view hazard) {
  if (hazard == "CONVECTIVE") return {255, 100, 30};
  if (hazard == "TURB") return {240, 190, 50};
  if (hazard == "ICE" || hazard == "ICING") return {90, 200, 240};
  if (hazard == "IFR") return {140, 140, 210};
  if (hazard == "MT_OBSC" || hazard == "MTN OBSCN") return {150, 125, 95};
  if (hazard == "ASH") return {200, 60, 200};
  return {170, 170, 170};
}

base::Result<std::vector<GeoFeature>> read_airsigmet_features(std::string_view text) {
  auto doc = outlooks::read_geojson_body(text);
  if (!doc) return base::fail(doc.error());
  return outlooks::collect_features(*doc, outlooks::BareGeometry::Visit, read_airsigmet);
}

base::Result<std::vector<GeoFeature>> fetch_airsigmet_features(const base::HttpClient& client) {
  auto body = fetch_aviation_data(client, "/api/data/airsigmet", {{"format", "geojson"}});
  if (!body) return base::fail(body.error());
  return read_airsigmet_features(*body);
}

// Unreadable JSON or a root that is not an array fails the whole call, while an unusable entry is
// skipped and costs only itself.
base::Result<std::vector<GeoFeature>> parse_gairmet_features(std::string_view text) {
  const auto root = dezova::read_json_answer(text);
  if (!root) return base::fail(root.error());
  const Value::Array* entries = root->as_array();
  if (!entries) return base::fail("G-AIRMET payload is not an array");
  std::vector<GeoFeature> out;
  for (const Value& e : *entries) {
    if (!e.is_object() || e.as_object()->empty()) continue;
    const std::string hazard(e.string_at("hazard").value_or(""));
    const Value::Array* coords = e.array_at("coords");
    if (!coords) continue;
    Ring ring;
    // Points lacking a usable longitude or latitude are left out and the rest keep their order.
    // They are stored as longitude, then latitude.
    for (const Value& c : *coords) {
      if (!c.is_object()) continue;
      const auto lon = station_json::number_or_text(member(&c, "lon"));
      const auto lat = station_json::number_or_text(member(&c, "lat"));
      if (lon && lat) ring.push_back({*lon, *lat});
    }
    // An area needs three corners, counted after unusable points were dropped: four entries of
    // which two are unreadable leave a ring of two, and the area is skipped.
    if (ring.size() < 3 || hazard.empty()) continue;
    const HazardColour color = aviation_hazard_color(hazard);
    // An area without an hour counts as hour 0 and so competes as such in
    // keep_earliest_gairmet_hour.
    const std::int64_t hour = e.integer_at("forecastHour").value_or(0);
    // The title also carries the hour to the later filter: gairmet_forecast_hour reads it back
    // from the text after the last "+". Change this format and that parser together.
    const std::string title = fmt::format("G-AIRMET {} +{}h", hazard, hour);
    const auto base_ft = e.integer_at("base");
    const auto top_ft = e.integer_at("top");
    std::string altitude;
    // The line break is part of the altitude text, so an area without an upper limit shows no
    // blank line between title and validity.
    if (base_ft && top_ft)
      altitude = fmt::format("\n{}\u2013{}", flight_level(*base_ft), flight_level(*top_ft));
    else if (top_ft)
      altitude = "\nto " + flight_level(*top_ft);
    GeoFeature f;
    f.rings.push_back(std::move(ring));
    f.fill = hazards_with_alpha(color, 18);
    f.stroke = hazards_with_alpha(color, 150);
    f.kind = FeatureKind::Sigmet;
    f.detail = fmt::format(
        "{}{}\nValid {}\n\nProduct: {}\n\n{}", title, altitude, e.string_at("validTime").value_or(""),
        e.string_at("product").value_or(""), e.string_at("due_to").value_or(""));
    f.title = title;
    out.push_back(std::move(f));
  }
  return out;
}

base::Result<std::vector<GeoFeature>> fetch_gairmet_features(const base::HttpClient& client) {
  auto body = fetch_aviation_data(client, "/api/data/gairmet", {{"format", "json"}});
  if (!body) return base::fail(body.error());
  return parse_gairmet_features(*body);
}

// Reads back the hour written into a G-AIRMET title: "G-AIRMET ICE +3h" gives 3 and "+-3h" gives
// -3. Titles without a "+" or without a number after it give nullopt.
std::optional<std::int64_t> gairmet_forecast_hour(std::string_view title) {
  // Searching from the end keeps a "+" inside the hazard name harmless: "A+B +6h" still gives 6.
  const auto plus = title.rfind('+');
  if (plus == std::string_view::npos) return std::nullopt;
  std::string_view rest = title.substr(plus + 1);
  while (rest.ends_with('h')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  // What follows the last "+" holds no further "+": only a minus sign can lead.
  const bool negative = rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  const auto magnitude = base::parse_u64(rest);
  if (!magnitude) return std::nullopt;
  // The negative range reaches one further than the positive one, hence the separate limits:
  // 9223372036854775808 is accepted after a minus sign and refused without one.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (*magnitude > kMax + 1) return std::nullopt;
    // Negates while still unsigned, where wrapping is defined. Converting first and negating
    // afterwards would overflow for the smallest 64-bit value.
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (*magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

// Finds the lowest hour in a first pass and erases the others in a second. Areas sharing that hour
// stay together: hours 3, 0, 6, 0 leave both areas of hour 0.
void keep_earliest_gairmet_hour(std::vector<GeoFeature>& features) {
  std::optional<std::int64_t> earliest;
  for (const auto& f : features)
    if (const auto h = gairmet_forecast_hour(f.title); h && (!earliest || *h < *earliest)) earliest = h;
  // When no title holds an hour, the list is left as it is.
  if (!earliest) return;
  // Compares optionals, so once an hour was found, a feature whose title holds none is unequal to
  // it and is erased too.
  std::erase_if(features, [&](const GeoFeature& f) { return gairmet_forecast_hour(f.title) != earliest; });
}

// Moves the features over and leaves `source` empty, so no moved-from entries remain visible. The
// two vectors must be different objects.
void append_overlay_features(std::vector<GeoFeature>& target, std::vector<GeoFeature>&& source) {
  target.reserve(target.size() + source.size());
  for (auto& f : source) target.push_back(std::move(f));
  source.clear();
}

// The two sources weigh differently: a failure of the AIRMET and SIGMET request fails the layer,
// while a G-AIRMET failure is logged and the features already read are returned.
base::Result<std::vector<GeoFeature>> fetch_aviation_layer(const base::HttpClient& client) {
  auto features = fetch_airsigmet_features(client);
  if (!features) return features;
  auto gairmets = fetch_gairmet_features(client);
  if (!gairmets) {
    base::log_warn("gustline::app", "g-airmet: {}", gairmets.error());
    return features;
  }
  // Must run before the merge. On the joined list it would also erase the AIRMETs and SIGMETs,
  // whose titles carry no "+" hour.
  keep_earliest_gairmet_hour(*gairmets);
  append_overlay_features(*features, std::move(*gairmets));
  return features;
}

}  // namespace dezova
