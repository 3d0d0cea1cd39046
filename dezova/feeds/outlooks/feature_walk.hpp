#pragma once
// The walk every polygon feed of this folder makes over a GeoJSON document,
// and the fetch of such a document.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/feed.hpp"

namespace dezova::outlooks {

// Called per used geometry with the feature's properties object, or null
// when the feature has none.
using FeatureVisit = std::function<void(const GeoJsonGeometry&, const base::json::Value* properties)>;

enum class BareGeometry : bool { Skip, Visit };

// A feature collection's features with a geometry, in document order; a single
// feature when it has one; a bare geometry document only with `Visit`, and
// then without properties.
void walk_features(const GeoJsonDocument& doc, BareGeometry bare, const FeatureVisit& visit);

// The features a feed's reader appends for each used geometry, in walk order.
using FeatureReader = std::function<void(std::vector<GeoFeature>&, const GeoJsonGeometry&,
                                         const base::json::Value* properties)>;
std::vector<GeoFeature> collect_features(const GeoJsonDocument& doc, BareGeometry bare,
                                         const FeatureReader& read);

// The text read as GeoJSON; "the answer is no GeoJSON document: <reader's message>" when it is not.
base::Result<GeoJsonDocument> read_geojson_body(std::string_view text);

// One GET with the weather-data User-Agent (a status from 400 to 599 is the
// client's status error), its body read as GeoJSON.
base::Result<GeoJsonDocument> fetch_geojson(const base::HttpClient& client, const FeedRequest& request);

// A member of the properties, or null when they are absent or lack it.
const base::json::Value* property_member(const base::json::Value* properties, std::string_view key);

// The first two numbers of a Point geometry's position (longitude, latitude);
// nothing for other geometries or a shorter position.
std::optional<GeoPoint> point_lon_lat(const GeoJsonGeometry& geometry);

// A string property, or the empty text when the properties are absent, the
// key is missing or the value is another JSON type.
std::string string_property(const base::json::Value* properties, std::string_view key);

}  // namespace dezova::outlooks
