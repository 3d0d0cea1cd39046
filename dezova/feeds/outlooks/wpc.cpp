/*
 * Fetches the rainfall and winter outlooks from the NOAA map service and turns their areas into
 * `Outlook` features. Both fetches clamp the day first and use the clamped value for the layer as
 * well as the wording. Rainfall derives its layer number from the day; winter asks the service for
 * its layer list and looks the number up by name. The property readers then pick colours and texts
 * and push through the SPC outlook's polygon helper.
 */
#include "dezova/feeds/outlooks/wpc.hpp"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"
#include "dezova/feeds/outlooks/spc.hpp"
#include "dezova/text/json_answer.hpp"

namespace dezova {

using outlooks::string_property;

namespace {

struct RainRisk {
  std::string_view code;
  Rgb colour;
};

// Matches prefixes, so text after the risk word does no harm: "Slight (at least 15%)" gives SLGT.
// The code goes into the title, while the detail shows the outlook's full text.
RainRisk rain_risk(std::string_view outlook) {
  const std::string up = base::ascii_uppercase(outlook);
  if (up.starts_with("MARGINAL")) return {"MRGL", {127, 197, 127}};
  if (up.starts_with("SLIGHT")) return {"SLGT", {246, 246, 131}};
  if (up.starts_with("MODERATE")) return {"MDT", {230, 152, 90}};
  if (up.starts_with("HIGH")) return {"HIGH", {204, 102, 204}};
  return {"ERO", {150, 150, 150}};
}

// Matched whole, unlike the rainfall text: "Minor" finds its colour, "Minor impacts" gets the
// fallback, and so does an empty impact.
Rgb winter_colour(std::string_view impact) {
  const std::string up = base::ascii_uppercase(impact);
  if (up == "LIMITED") return {120, 200, 120};
  if (up == "MINOR") return {245, 235, 110};
  if (up == "MODERATE") return {240, 160, 60};
  if (up == "MAJOR") return {225, 70, 70};
  if (up == "EXTREME") return {175, 60, 195};
  return {140, 160, 190};
}

// Shared by the description and the layer query, since a layer id has meaning within the service
// that listed it.
const std::string kWssiService = "/vector/rest/services/outlooks/wpc_wssi/MapServer";

// Rainfall and winter areas differ in the fill's alpha only.
void push_polygons(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry, Rgb c,
                   std::uint8_t fill_alpha, std::string title, std::string detail) {
  push_outlook_polygons(out, geometry, {c[0], c[1], c[2], fill_alpha}, {c[0], c[1], c[2], 220},
                        std::move(title), std::move(detail));
}

}  // namespace

void parse_ero_features(std::vector<GeoFeature>& out, std::uint8_t day, const GeoJsonGeometry& geometry,
                        const base::json::Value* properties) {
  const std::string outlook = string_property(properties, "outlook");
  if (outlook.empty()) return;
  const RainRisk risk = rain_risk(outlook);
  const std::string valid = string_property(properties, "valid_time");
  push_polygons(
      out, geometry, risk.colour, 60, fmt::format("ERO D{} {}", day, risk.code),
      fmt::format("Excessive Rainfall Outlook \u2014 Day {}\nRisk: {}\nValid: {}", day, outlook, valid));
}

void parse_wssi_features(std::vector<GeoFeature>& out, std::uint8_t day, const GeoJsonGeometry& geometry,
                         const base::json::Value* properties) {
  // An empty impact does not end the reading here, unlike in the rainfall reader; the area is
  // drawn in the fallback colour with a blank impact.
  const std::string impact = string_property(properties, "impact");
  const std::string valid = string_property(properties, "valid_time");
  push_polygons(
      out, geometry, winter_colour(impact), 70, fmt::format("WSSI D{}: {}", day, impact),
      fmt::format("Winter Storm Severity Index \u2014 Day {}\nImpact: {}\nValid: {}", day, impact, valid));
}

// The type is spelt out because std::clamp takes one type for all three arguments and the bounds
// are int literals.
std::uint8_t clamp_ero_day(std::uint8_t day) {
  return std::clamp<std::uint8_t>(day, 1, 5);
}
std::uint8_t clamp_wssi_day(std::uint8_t day) {
  return std::clamp<std::uint8_t>(day, 1, 3);
}

std::optional<std::uint64_t> find_map_layer_id(std::string_view description, std::string_view name) {
  const auto j = dezova::read_json_answer(description);
  if (!j) return std::nullopt;
  const base::json::Value::Array* layers = j->array_at("layers");
  if (!layers) return std::nullopt;
  for (const auto& layer : *layers) {
    // A layer of the right name with an unusable id does not end the search; a later one of that
    // name can still answer.
    if (layer.string_at("name") != name) continue;
    const base::json::Value* id_value = layer.find("id");
    const base::json::Number* id = id_value ? id_value->as_number() : nullptr;
    if (!id) continue;
    if (id->kind == base::json::Number::Kind::U64) return id->u;
    // A float id counts only when it is a whole number of its own.
    if (id->kind == base::json::Number::Kind::F64) {
      const double v = id->f;
      // 12.0 passes and 12.5 does not. The range is tested before the conversion, which is
      // undefined for values std::uint64_t cannot hold, and below 9.0e15 a double still holds
      // whole numbers exactly.
      if (v >= 0 && v < 9.0e15 && v == static_cast<double>(static_cast<std::uint64_t>(v)))
        return static_cast<std::uint64_t>(v);
    }
  }
  return std::nullopt;
}

base::Result<std::vector<GeoFeature>> fetch_excessive_rainfall_outlook(const base::HttpClient& client,
                                                                       std::uint8_t day) {
  day = clamp_ero_day(day);
  FeedRequest req;
  // The clamp must come before day - 1: day 0 would otherwise ask for layer -1. A call for day 9
  // reads layer 4 and is titled as day 5.
  req.url = fmt::format("{}/vector/rest/services/hazards/wpc_precip_hazards/MapServer/{}/query",
                        service::kNoaaMapServices, day - 1);
  req.url += "?where=1%3D1&outFields=outlook,valid_time&f=geojson";
  auto doc = outlooks::fetch_geojson(client, req);
  if (!doc) return base::fail(doc.error());
  return outlooks::collect_features(
      *doc, outlooks::BareGeometry::Skip,
      [day](auto& out, const auto& g, const auto* p) { parse_ero_features(out, day, g, p); });
}

base::Result<std::vector<GeoFeature>> fetch_winter_severity_features(const base::HttpClient& client,
                                                                     std::uint8_t day) {
  day = clamp_wssi_day(day);
  FeedRequest describe;
  describe.url = std::string(service::kNoaaMapServices) + kWssiService + "?f=json";
  auto description = fetch_feed_text(client, describe);
  if (!description) return base::fail(description.error());
  const std::string wanted = fmt::format("Overall_Impact_Day_{}", day);
  // Looked up on each call, so the service may renumber its layers as long as their names stay.
  const auto layer = find_map_layer_id(*description, wanted);
  if (!layer) return base::fail("no WSSI layer named " + wanted);

  FeedRequest req;
  req.url = fmt::format("{}{}/{}/query?where=1%3D1&outFields=impact,valid_time&f=geojson",
                        service::kNoaaMapServices, kWssiService, *layer);
  auto doc = outlooks::fetch_geojson(client, req);
  if (!doc) return base::fail(doc.error());
  return outlooks::collect_features(
      *doc, outlooks::BareGeometry::Visit,
      [day](auto& out, const auto& g, const auto* p) { parse_wssi_features(out, day, g, p); });
}

}  // namespace dezova
