#include "dezova/features/geojson.hpp"

#include <fmt/core.h>

#include "base/exception_words.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using nlohmann::json;

struct Invalid {
  std::string message;
};

[[noreturn]] void invalid(std::string message) { throw Invalid{std::move(message)}; }

GeoPosition geojson_position(const json& j) {
  if (!j.is_array()) invalid("a position must be an array of numbers");
  GeoPosition p;
  p.reserve(j.size());
  for (const auto& n : j) {
    if (!n.is_number()) invalid("a position must be an array of numbers");
    p.push_back(n.get<double>());
  }
  return p;
}

std::vector<GeoPosition> positions(const json& j) {
  if (!j.is_array()) invalid("expected an array of positions");
  std::vector<GeoPosition> out;
  out.reserve(j.size());
  for (const auto& p : j) out.push_back(geojson_position(p));
  return out;
}

std::vector<std::vector<GeoPosition>> position_lists(const json& j) {
  if (!j.is_array()) invalid("expected an array of position arrays");
  std::vector<std::vector<GeoPosition>> out;
  out.reserve(j.size());
  for (const auto& l : j) out.push_back(positions(l));
  return out;
}

std::optional<std::vector<double>> bbox(const json& obj) {
  auto it = obj.find("bbox");
  if (it == obj.end() || it->is_null()) return std::nullopt;
  return geojson_position(*it);
}

const json& geojson_member(const json& obj, const char* name, const char* type) {
  auto it = obj.find(name);
  if (it == obj.end()) invalid(fmt::format("{} without \"{}\"", type, name));
  return *it;
}

GeoJsonGeometry geometry(const json& j, int depth);

GeoJsonGeometry geometry_of_type(const json& j, const std::string& type, int depth) {
  GeoJsonGeometry g;
  g.bbox = bbox(j);
  if (type == "GeometryCollection") {
    // Collections may nest; a bound keeps a hostile document off the stack.
    if (depth >= 32) invalid("geometry collections nested too deeply");
    const json& list = geojson_member(j, "geometries", "GeometryCollection");
    if (!list.is_array()) invalid("\"geometries\" must be an array");
    GeoGeometryCollection c;
    for (const auto& m : list) c.geometries.push_back(geometry(m, depth + 1));
    g.shape = std::move(c);
    return g;
  }
  const json& c = geojson_member(j, "coordinates", type.c_str());
  if (type == "Point") {
    g.shape = GeoPointGeom{geojson_position(c)};
  } else if (type == "MultiPoint") {
    g.shape = GeoMultiPoint{positions(c)};
  } else if (type == "LineString") {
    g.shape = GeoLineString{positions(c)};
  } else if (type == "MultiLineString") {
    g.shape = GeoMultiLineString{position_lists(c)};
  } else if (type == "Polygon") {
    g.shape = GeoPolygon{position_lists(c)};
  } else if (type == "MultiPolygon") {
    if (!c.is_array()) invalid("MultiPolygon coordinates must be an array of polygons");
    GeoMultiPolygon mp;
    mp.polygons.reserve(c.size());
    for (const auto& p : c) mp.polygons.push_back(position_lists(p));
    g.shape = std::move(mp);
  } else {
    invalid(fmt::format("unknown geometry type \"{}\"", type));
  }
  return g;
}

std::string type_of(const json& j) {
  if (!j.is_object()) invalid("expected a GeoJSON object");
  auto it = j.find("type");
  if (it == j.end()) invalid("object without \"type\"");
  if (!it->is_string()) invalid("\"type\" must be a string");
  return it->get<std::string>();
}

GeoJsonGeometry geometry(const json& j, int depth) {
  const std::string type = type_of(j);
  if (type == "Feature" || type == "FeatureCollection") invalid(fmt::format("expected a geometry, found {}", type));
  return geometry_of_type(j, type, depth);
}

GeoJsonFeature feature(const json& j) {
  if (type_of(j) != "Feature") invalid("a feature collection may hold only features");
  GeoJsonFeature f;
  if (auto it = j.find("geometry"); it != j.end() && !it->is_null()) f.geometry = geometry(*it, 0);
  if (auto it = j.find("properties"); it != j.end() && !it->is_null()) {
    if (!it->is_object()) invalid("\"properties\" must be an object or null");
    f.properties = *it;
  }
  if (auto it = j.find("id"); it != j.end()) {
    if (!it->is_string() && !it->is_number()) invalid("a feature \"id\" must be a string or a number");
    f.id = *it;
  }
  f.bbox = bbox(j);
  return f;
}

}  // namespace

base::Result<GeoJsonDocument> parse_geojson(std::string_view text) {
  json j;
  try {
    j = dezova::parse_json(text);
  } catch (const json::exception& e) {
    return base::fail(base::exception_words(e));
  }
  if (!j.is_object()) return base::fail("a GeoJSON document must be a JSON object");
  try {
    const std::string type = type_of(j);
    if (type == "FeatureCollection") {
      GeoJsonFeatureCollection fc;
      const json& list = geojson_member(j, "features", "FeatureCollection");
      if (!list.is_array()) invalid("\"features\" must be an array");
      fc.features.reserve(list.size());
      for (const auto& f : list) fc.features.push_back(feature(f));
      fc.bbox = bbox(j);
      return fc;
    }
    if (type == "Feature") return feature(j);
    return geometry_of_type(j, type, 0);
  } catch (const Invalid& e) {
    return base::fail(e.message);
  } catch (const json::exception& e) {
    return base::fail(base::exception_words(e));
  }
}

std::vector<const GeoJsonGeometry*> geojson_geometries(const GeoJsonDocument& doc) {
  std::vector<const GeoJsonGeometry*> out;
  if (auto* g = std::get_if<GeoJsonGeometry>(&doc)) {
    out.push_back(g);
  } else if (auto* f = std::get_if<GeoJsonFeature>(&doc)) {
    if (f->geometry) out.push_back(&*f->geometry);
  } else {
    for (const auto& feat : std::get<GeoJsonFeatureCollection>(doc).features)
      if (feat.geometry) out.push_back(&*feat.geometry);
  }
  return out;
}

namespace {
Polygon to_polygon(const std::vector<std::vector<GeoPosition>>& rings) {
  Polygon p;
  p.reserve(rings.size());
  for (const auto& ring : rings) {
    Ring r;
    r.reserve(ring.size());
    for (const auto& pos : ring)
      if (pos.size() >= 2) r.emplace_back(pos[0], pos[1]);
    p.push_back(std::move(r));
  }
  return p;
}
}  // namespace

std::vector<Polygon> geometry_to_polygon_rings(const GeoJsonGeometry& g) {
  std::vector<Polygon> out;
  if (auto* p = std::get_if<GeoPolygon>(&g.shape)) {
    out.push_back(to_polygon(p->rings));
  } else if (auto* mp = std::get_if<GeoMultiPolygon>(&g.shape)) {
    out.reserve(mp->polygons.size());
    for (const auto& poly : mp->polygons) out.push_back(to_polygon(poly));
  }
  return out;
}

std::vector<Polygon> geojson_polygons(const GeoJsonDocument& doc) {
  std::vector<Polygon> out;
  for (const auto* g : geojson_geometries(doc))
    for (auto& p : geometry_to_polygon_rings(*g)) out.push_back(std::move(p));
  return out;
}

std::string geojson_string_property(const GeoJsonFeature& f, std::string_view name) {
  if (!f.properties.is_object()) return {};
  auto it = f.properties.find(name);
  if (it == f.properties.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace dezova
