#pragma once
// GeoJSON documents (RFC 7946) as the polygon feeds read them, and the step
// from their geometries to the program's own rings. Free-form properties stay
// JSON values, moved out of the parsed text rather than copied.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

// Longitude, latitude, then anything further (elevation), as written.
using GeoPosition = std::vector<double>;

struct GeoJsonGeometry;
struct GeoPointGeom { GeoPosition position; };
struct GeoMultiPoint { std::vector<GeoPosition> positions; };
struct GeoLineString { std::vector<GeoPosition> positions; };
struct GeoMultiLineString { std::vector<std::vector<GeoPosition>> lines; };
struct GeoPolygon { std::vector<std::vector<GeoPosition>> rings; };
struct GeoMultiPolygon { std::vector<std::vector<std::vector<GeoPosition>>> polygons; };
struct GeoGeometryCollection { std::vector<GeoJsonGeometry> geometries; };

struct GeoJsonGeometry {
  std::variant<GeoPointGeom, GeoMultiPoint, GeoLineString, GeoMultiLineString, GeoPolygon, GeoMultiPolygon,
               GeoGeometryCollection>
      shape;
  std::optional<std::vector<double>> bbox;
};

struct GeoJsonFeature {
  std::optional<GeoJsonGeometry> geometry;
  // An object, or null when absent. Members are ordered by name.
  base::json::Value properties;
  // A string or a number, or null when absent.
  base::json::Value id;
  std::optional<std::vector<double>> bbox;
};

struct GeoJsonFeatureCollection {
  std::vector<GeoJsonFeature> features;
  std::optional<std::vector<double>> bbox;
};

using GeoJsonDocument = std::variant<GeoJsonFeatureCollection, GeoJsonFeature, GeoJsonGeometry>;

// One JSON object (white space around it allowed) that is a valid GeoJSON
// object. The error is the reader's ("not valid JSON: parse error: ..." for text that is no
// JSON); feeds put "the answer is no GeoJSON document: " before it.
base::Result<GeoJsonDocument> parse_geojson(std::string_view text);

// Every geometry of a document in walk order; features without geometry are skipped.
std::vector<const GeoJsonGeometry*> geojson_geometries(const GeoJsonDocument& doc);

// Polygons of a Polygon or MultiPolygon, in document order (nothing for other
// types, and nothing is searched inside a collection). Positions give their
// first two numbers; shorter ones are dropped; rings are kept as written.
std::vector<Polygon> geometry_to_polygon_rings(const GeoJsonGeometry& geometry);

// All polygons of a document, geometry after geometry.
std::vector<Polygon> geojson_polygons(const GeoJsonDocument& doc);

// A string property, or the empty text when it is missing or not a string.
std::string geojson_string_property(const GeoJsonFeature& feature, std::string_view name);

}  // namespace dezova
