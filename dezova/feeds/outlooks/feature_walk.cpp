/*
 * Reads GeoJSON documents and hands their geometries, with any properties, to a callback. A
 * document from fetch_geojson, or from read_geojson_body on its own, can go to collect_features,
 * which runs walk_features and lets the feed's reader append to one list. The property helpers
 * accept the null that the walk passes when there are no properties.
 */
#include "dezova/feeds/outlooks/feature_walk.hpp"

#include <string>

namespace dezova::outlooks {

namespace {
// The pointer leads into the feature, so a visitor must not keep it beyond the document's life.
const base::json::Value* properties_of(const GeoJsonFeature& f) {
  return f.properties.is_object() ? &f.properties : nullptr;
}
}  // namespace

void walk_features(const GeoJsonDocument& doc, BareGeometry bare, const FeatureVisit& visit) {
  if (auto* g = std::get_if<GeoJsonGeometry>(&doc)) {
    if (bare == BareGeometry::Visit) visit(*g, nullptr);
  } else if (auto* f = std::get_if<GeoJsonFeature>(&doc)) {
    if (f->geometry) visit(*f->geometry, properties_of(*f));
  } else {
    // The tests above leave the collection; another alternative would make std::get throw.
    for (const auto& feat : std::get<GeoJsonFeatureCollection>(doc).features)
      if (feat.geometry) visit(*feat.geometry, properties_of(feat));
  }
}

std::vector<GeoFeature> collect_features(const GeoJsonDocument& doc, BareGeometry bare,
                                         const FeatureReader& read) {
  std::vector<GeoFeature> out;
  // The reader may append none, one or several features for a geometry.
  walk_features(doc, bare, [&](const GeoJsonGeometry& g, const base::json::Value* p) { read(out, g, p); });
  return out;
}

base::Result<GeoJsonDocument> read_geojson_body(std::string_view text) {
  auto doc = parse_geojson(text);
  if (!doc) return base::fail("the answer is no GeoJSON document: " + doc.error());
  return doc;
}

base::Result<GeoJsonDocument> fetch_geojson(const base::HttpClient& client, const FeedRequest& request) {
  auto text = fetch_feed_text(client, request);
  if (!text) return base::fail(text.error());
  return read_geojson_body(*text);
}

const base::json::Value* property_member(const base::json::Value* properties, std::string_view key) {
  return properties ? properties->find(key) : nullptr;
}

std::optional<GeoPoint> point_lon_lat(const GeoJsonGeometry& geometry) {
  const auto* point = std::get_if<GeoPointGeom>(&geometry.shape);
  if (!point || point->position.size() < 2) return std::nullopt;
  // Longitude comes first and further numbers are ignored: [-97.5, 35.2, 300] gives longitude
  // -97.5, latitude 35.2.
  return GeoPoint{point->position[0], point->position[1]};
}

std::string string_property(const base::json::Value* properties, std::string_view key) {
  const auto text = properties ? properties->string_at(key) : std::nullopt;
  return std::string(text.value_or(std::string_view()));
}

}  // namespace dezova::outlooks
