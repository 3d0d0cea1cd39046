/*
 * Gathers the hurricane centre's active storms and the map areas that belong to them. The storm
 * list comes first, then the map service's layer list, in which a storm's layers are found by its
 * bin and a product title; add_storm then fetches these layers and appends to one shared
 * TropicalProducts. Requests run one after another on the calling thread. The two lists are
 * required, while a lost storm layer or surge answer only leaves its part out.
 */
#include "dezova/feeds/tropical/tropical.hpp"

#include <cmath>

#include <fmt/core.h>

#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_answer.hpp"

namespace dezova {
namespace {

using base::json::Value;

constexpr std::string_view kLogTarget = "dezova::tropical";
constexpr std::string_view kWeatherLayers = "/tropical/rest/services/tropical/NHC_tropical_weather/MapServer";
constexpr std::string_view kSurgeQuery =
    "/tropical/rest/services/tropical/NHC_PeakStormSurge/MapServer/2/"
    "query?where=1%3D1&outFields=name,snippet&f=geojson";

base::Result<std::string> fetch_text(const base::HttpClient& client, std::string url) {
  FeedRequest request;
  request.url = std::move(url);
  return fetch_feed_text(client, request);
}

// A failed download and an answer that does not read both come back as the one error of the
// Result.
base::Result<Value> fetch_json(const base::HttpClient& client, std::string url) {
  auto text = fetch_text(client, std::move(url));
  if (!text) return base::fail(text.error());
  return dezova::read_json_answer(*text);
}

std::string string_member(const Value& object, std::string_view name) {
  return std::string(object.string_at(name).value_or(std::string_view()));
}

// Gives 0 when there is no number to read, so a caller cannot tell a missing member from a real
// zero.
double number_member(const Value& object, std::string_view name) {
  return object.number_at(name).value_or(0.0);
}

// Nothing when the storm has no such product or the product has no url text; the storm is still
// listed without the address.
std::optional<std::string> url_of(const Value& storm, std::string_view product) {
  const Value* p = storm.find(product);
  const auto url = p ? p->string_at("url") : std::nullopt;
  if (!url) return std::nullopt;
  return std::string(*url);
}

// The list carries the intensity as text. The finite check matters for the label: infinity is
// below none of the limits in storm_category_label and would pass as "Cat 5".
std::optional<float> tropical_intensity_of(const Value& storm) {
  const auto text = storm.string_at("intensity");
  if (!text) return std::nullopt;
  const auto v = base::parse_f32(*text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Rounded half away from zero, then written as a whole number.
std::string whole_number(double v) {
  return base::plain_number(std::round(v));
}

// A layer document's features that carry a geometry, with their properties
// (an empty object when missing). Only a collection has usable features.
struct UsableFeature {
  // Both pointers borrow: the geometry from the document, the properties from the document or from
  // the shared empty object. The document must outlive the list made from it.
  const GeoJsonGeometry* geometry;
  const Value* properties;
};

std::vector<UsableFeature> usable_features(const GeoJsonDocument& doc) {
  // Static, because the returned entries may point at it after this function has ended.
  static const Value kEmpty = Value::Object{};
  std::vector<UsableFeature> out;
  const auto* fc = std::get_if<GeoJsonFeatureCollection>(&doc);
  if (!fc) return out;
  for (const auto& f : fc->features) {
    if (!f.geometry) continue;
    // Properties that are null or otherwise no object are swapped for the empty one, so callers
    // can look members up without a check of their own.
    out.push_back({&*f.geometry, f.properties.is_object() ? &f.properties : &kEmpty});
  }
  return out;
}

// Joins the two steps from a product title to its document: the layer number by name, then the
// layer itself. A layer that is not listed and one that fails to load both give nothing, and the
// caller skips that product.
std::optional<GeoJsonDocument> storm_layer(const base::HttpClient& client, std::span<const Value> layers,
                                           std::string_view bin, std::string_view title) {
  const auto id = find_layer_id(layers, bin, title);
  if (!id) return std::nullopt;
  auto doc = fetch_nhc_layer_geojson(client, *id);
  if (!doc) return std::nullopt;  // a lost storm layer leaves that product out
  return std::move(*doc);
}

GeoFeature area(Polygon rings, Rgba fill, Rgba stroke, std::string title, std::string detail) {
  GeoFeature f;
  f.rings = std::move(rings);
  f.fill = fill;
  f.stroke = stroke;
  f.kind = FeatureKind::TropicalCone;
  f.title = std::move(title);
  f.detail = std::move(detail);
  return f;
}

// Only 50 and 64 have colours of their own; any other value, 34 among them, takes the light blue.
std::array<std::uint8_t, 3> radii_colour(std::uint8_t kt) {
  if (kt == 50) return {240, 160, 50};
  if (kt == 64) return {230, 60, 60};
  return {70, 200, 220};
}

double radii_of(const Value& properties) {
  const Value* r = properties.find("radii");
  if (!r) return 0;
  if (const auto n = r->number()) return *n;
  if (const auto text = r->string()) return base::parse_f64(*text).value_or(0.0);
  return 0;
}

// Builds one storm and appends it to `out` together with its cone and wind areas. The member texts
// are read first because the area titles and details are made from them. Each layer is optional,
// so a storm whose layers are all lost is still listed with what the storm list says.
void add_storm(const base::HttpClient& client, std::span<const Value> layers, const Value& value,
               bool with_wind_radii, std::uint8_t wind_radii_kt, TropicalProducts& out) {
  TropicalStorm storm;
  const std::string bin = string_member(value, "binNumber");
  storm.intensity_kt = tropical_intensity_of(value);
  storm.name = string_member(value, "name");
  storm.classification = string_member(value, "classification");
  storm.lat = number_member(value, "latitudeNumeric");
  storm.lon = number_member(value, "longitudeNumeric");

  const std::optional<std::string_view> category =
      storm.intensity_kt ? storm_category_label(*storm.intensity_kt) : std::nullopt;
  // An intensity of 100 kt gives "100 kt (Cat 3)", as 100 is not below 96 but below 113. The
  // number is rounded for display only; the category comes from the unrounded value.
  const std::string intensity = storm.intensity_kt && category
                                    ? fmt::format("{} kt ({})", whole_number(*storm.intensity_kt), *category)
                                    : std::string("unknown");
  const std::string description = fmt::format("{} ({})\nBin: {}\nIntensity: {}\nNHC forecast cone",
                                              storm.name, storm.classification, bin, intensity);

  // The document lives as long as this if statement, which keeps the pointers from usable_features
  // valid throughout the loop.
  if (auto cone = storm_layer(client, layers, bin, "Forecast Cone")) {
    for (const auto& f : usable_features(*cone))
      for (auto& polygon : geometry_to_polygon_rings(*f.geometry))
        out.cones.push_back(area(std::move(polygon), {255, 255, 255, 40}, {230, 230, 230, 200},
                                 storm.name + " cone", description));
  }

  if (auto points = storm_layer(client, layers, bin, "Forecast Points")) {
    for (const auto& f : usable_features(*points)) {
      const auto* p = std::get_if<GeoPointGeom>(&f.geometry->shape);
      // Features that are no Point, or a Point with fewer than two coordinates, are passed over;
      // the check also guards the two index reads below.
      if (!p || p->position.size() < 2) continue;
      StormForecastPoint point;
      point.label = string_member(*f.properties, "datelbl");
      // GeoJSON positions give the longitude first.
      point.lon = p->position[0];
      point.lat = p->position[1];
      point.max_wind_kt = static_cast<float>(number_member(*f.properties, "maxwind"));
      storm.forecast_points.push_back(std::move(point));
    }
  }

  if (with_wind_radii) {
    const auto [r, g, b] = radii_colour(wind_radii_kt);
    if (auto radii = storm_layer(client, layers, bin, "Forecast Wind Radii")) {
      for (const auto& f : usable_features(*radii)) {
        // The layer mixes several wind speeds, and this keeps the requested one. The radius is
        // read as a floating-point number, hence the tolerance: for 64 a value of 64.0 stays,
        // while 50 is 14 away and is dropped.
        if (std::fabs(radii_of(*f.properties) - wind_radii_kt) > 0.5) continue;
        // The forecast hour, used in the detail text only; a missing one shows as "+0 h".
        const double tau = number_member(*f.properties, "tau");
        for (auto& polygon : geometry_to_polygon_rings(*f.geometry))
          out.wind_radii.push_back(
              area(std::move(polygon), {r, g, b, 35}, {r, g, b, 170},
                   fmt::format("{} {} kt wind", storm.name, wind_radii_kt),
                   fmt::format("{} \u2014 forecast {} kt wind field\nForecast hour: +{} h", storm.name,
                               wind_radii_kt, whole_number(tau))));
      }
    }
  }

  storm.id = string_member(value, "id");
  storm.advisory_url = url_of(value, "publicAdvisory");
  storm.discussion_url = url_of(value, "forecastDiscussion");
  // Must stay last: the storm is moved from here, and the titles above still read its name.
  out.storms.push_back(std::move(storm));
}

}  // namespace

// Each limit belongs to the step above it: 63.9 is "TS" and 64 is "Cat 1". NaN is turned away
// first because it compares false with all the limits and would end as "Cat 5".
std::optional<std::string_view> storm_category_label(float kt) {
  if (std::isnan(kt)) return std::nullopt;
  if (kt < 34) return "TD";
  if (kt < 64) return "TS";
  if (kt < 83) return "Cat 1";
  if (kt < 96) return "Cat 2";
  if (kt < 113) return "Cat 3";
  if (kt < 137) return "Cat 4";
  return "Cat 5";
}

std::optional<std::uint64_t> find_layer_id(std::span<const Value> layers, std::string_view bin,
                                           std::string_view title) {
  // For bin "AT1" and title "Forecast Cone" the name looked for is "AT1 Forecast Cone".
  const std::string wanted = fmt::format("{} {}", bin, title);
  for (const auto& layer : layers) {
    // The comparison is against an optional, so a layer without a readable name never matches.
    if (layer.string_at("name") != wanted) continue;
    const Value* id = layer.find("id");
    const base::json::Number* n = id ? id->as_number() : nullptr;
    // Only an id read as an unsigned integer is taken. A layer of the right name with any other id
    // is passed over and the search goes on.
    if (n && n->kind == base::json::Number::Kind::U64) return n->u;
  }
  return std::nullopt;
}

base::Result<GeoJsonDocument> fetch_nhc_layer_geojson(const base::HttpClient& client, std::uint64_t layer) {
  auto text = fetch_text(client, fmt::format("{}{}/{}/query?where=1%3D1&outFields=*&f=geojson",
                                             service::kNoaaMapServices, kWeatherLayers, layer));
  if (!text) return base::fail(text.error());
  auto doc = parse_geojson(*text);
  // The prefix marks an answer that arrived but did not parse; download errors above are passed on
  // unchanged.
  if (!doc) return base::fail("tropical geojson: " + doc.error());
  return doc;
}

base::Result<TropicalProducts> fetch_tropical_products(const base::HttpClient& client, bool with_wind_radii,
                                                       std::uint8_t wind_radii_kt, bool with_storm_surge) {
  auto list = fetch_json(client, fmt::format("{}/CurrentStorms.json", service::kNhc));
  if (!list) return base::fail(list.error());
  TropicalProducts out;
  const Value::Array* storms = list->array_at("activeStorms");
  // With no active storms the call succeeds empty and asks for nothing more, neither the layer
  // list nor the surge.
  if (!storms || storms->empty()) return out;

  auto layer_list =
      fetch_json(client, fmt::format("{}{}/layers?f=json", service::kNoaaMapServices, kWeatherLayers));
  if (!layer_list) return base::fail(layer_list.error());
  static const Value::Array kNoLayers;
  const Value::Array* layers = layer_list->array_at("layers");
  // Without a "layers" array each lookup finds nothing, so the storms are still returned but
  // without layer products.
  if (!layers) layers = &kNoLayers;
  // Only a view: `layer_list` owns the values and has to live until the last storm is added.
  const std::span<const Value> layer_span(*layers);

  for (const auto& storm : *storms) add_storm(client, layer_span, storm, with_wind_radii, wind_radii_kt, out);

  if (with_storm_surge) {
    auto surge = fetch_text(client, fmt::format("{}{}", service::kNoaaMapServices, kSurgeQuery));
    // Download and parse errors end in the same Result, so one warning below covers both and the
    // storms gathered so far are kept.
    auto features = surge ? build_storm_surge_features(*surge) : base::fail(surge.error());
    if (features)
      out.storm_surge = std::move(*features);
    else
      base::log_warn(kLogTarget, "storm surge: {}", features.error());
  }
  return out;
}

}  // namespace dezova
