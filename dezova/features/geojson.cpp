/*
 * Reads GeoJSON text into typed documents and reduces their geometries to plain rings of longitude
 * and latitude. parse_geojson builds a JSON tree, branches on its type member and hands the parts
 * to the readers, which report a violation by throwing Invalid; parse_geojson catches it and
 * returns an error, so one bad member rejects the whole document. The tree is taken apart during
 * this walk, because properties and ids are moved out of it. The later functions work on a
 * finished document.
 */
#include "dezova/features/geojson.hpp"

#include <fmt/core.h>

#include "dezova/text/json_answer.hpp"

namespace dezova {
namespace {

using base::json::Value;

struct Invalid {
  std::string message;
};

// Being noreturn, it lets callers use a pointer right after the check that guards it, with no else
// branch.
[[noreturn]] void invalid(std::string message) { throw Invalid{std::move(message)}; }

// Any number of values is accepted, none included: [10, 50, 200] keeps its third number, and
// positions too short to use are dropped later in to_polygon.
GeoPosition geojson_position(const Value& j) {
  const Value::Array* a = j.as_array();
  if (!a) invalid("a position must be an array of numbers");
  GeoPosition p;
  p.reserve(a->size());
  for (const Value& n : *a) {
    const auto v = n.number();
    if (!v) invalid("a position must be an array of numbers");
    p.push_back(*v);
  }
  return p;
}

std::vector<GeoPosition> positions(const Value& j) {
  const Value::Array* a = j.as_array();
  if (!a) invalid("expected an array of positions");
  std::vector<GeoPosition> out;
  out.reserve(a->size());
  for (const Value& p : *a) out.push_back(geojson_position(p));
  return out;
}

std::vector<std::vector<GeoPosition>> position_lists(const Value& j) {
  const Value::Array* a = j.as_array();
  if (!a) invalid("expected an array of position arrays");
  std::vector<std::vector<GeoPosition>> out;
  out.reserve(a->size());
  for (const Value& l : *a) out.push_back(positions(l));
  return out;
}

// A box is a flat list of numbers, so the position reader serves for it. The length is not
// checked, and null counts as missing.
std::optional<std::vector<double>> bbox(const Value& obj) {
  const Value* b = obj.find("bbox");
  if (!b || b->is_null()) return std::nullopt;
  return geojson_position(*b);
}

// The result refers into obj. The type argument only words the message, as in: Polygon without
// "coordinates".
const Value& geojson_member(const Value& obj, std::string_view name, std::string_view type) {
  const Value* m = obj.find(name);
  if (!m) invalid(fmt::format("{} without \"{}\"", type, name));
  return *m;
}

// Declared ahead because geometry and geometry_of_type call each other for nested collections.
GeoJsonGeometry geometry(const Value& j, int depth);

GeoJsonGeometry geometry_of_type(const Value& j, std::string_view type, int depth) {
  GeoJsonGeometry g;
  g.bbox = bbox(j);
  if (type == "GeometryCollection") {
    // Collections may nest; a bound keeps a hostile document off the stack.
    if (depth >= 32) invalid("geometry collections nested too deeply");
    const Value::Array* list = geojson_member(j, "geometries", "GeometryCollection").as_array();
    if (!list) invalid("\"geometries\" must be an array");
    GeoGeometryCollection c;
    // The outermost geometry has depth 0, so collections at depths 0 to 31 are read and one at
    // depth 32 is refused.
    for (const Value& m : *list) c.geometries.push_back(geometry(m, depth + 1));
    g.shape = std::move(c);
    return g;
  }
  // Fetched before the type name is known to be valid, so an unknown type without this member gets
  // the missing-member message, not the unknown-type one.
  const Value& c = geojson_member(j, "coordinates", type);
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
    // Nested one level deeper than Polygon, so each element goes through position_lists by itself.
    const Value::Array* polygons = c.as_array();
    if (!polygons) invalid("MultiPolygon coordinates must be an array of polygons");
    GeoMultiPolygon mp;
    mp.polygons.reserve(polygons->size());
    for (const Value& p : *polygons) mp.polygons.push_back(position_lists(p));
    g.shape = std::move(mp);
  } else {
    invalid(fmt::format("unknown geometry type \"{}\"", type));
  }
  return g;
}

// Views into `j`, which outlives every use.
std::string_view type_of(const Value& j) {
  if (!j.is_object()) invalid("expected a GeoJSON object");
  const Value* t = j.find("type");
  if (!t) invalid("object without \"type\"");
  const auto type = t->string();
  if (!type) invalid("\"type\" must be a string");
  return *type;
}

GeoJsonGeometry geometry(const Value& j, int depth) {
  const std::string_view type = type_of(j);
  // Without this, a misplaced Feature would be reported as lacking coordinates.
  if (type == "Feature" || type == "FeatureCollection") invalid(fmt::format("expected a geometry, found {}", type));
  return geometry_of_type(j, type, depth);
}

// A member of an object the walk owns, to be moved out of it.
Value* owned_member(Value& obj, std::string_view key) {
  Value::Object* o = obj.as_object();
  if (!o) return nullptr;
  const auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

// The properties and id are moved out of the parsed document, which is
// dropped after the walk: an alerts collection's texts are never copied.
GeoJsonFeature feature(Value& j) {
  if (type_of(j) != "Feature") invalid("a feature collection may hold only features");
  GeoJsonFeature f;
  if (const Value* g = j.find("geometry"); g && !g->is_null()) f.geometry = geometry(*g, 0);
  if (Value* p = owned_member(j, "properties"); p && !p->is_null()) {
    if (!p->is_object()) invalid("\"properties\" must be an object or null");
    f.properties = std::move(*p);
  }
  if (Value* id = owned_member(j, "id")) {
    // A null id is refused here, while null properties count as absent.
    if (!id->is_string() && !id->is_number()) invalid("a feature \"id\" must be a string or a number");
    f.id = std::move(*id);
  }
  f.bbox = bbox(j);
  return f;
}

}  // namespace

base::Result<GeoJsonDocument> parse_geojson(std::string_view text) {
  auto parsed = dezova::read_json_answer(text);
  if (!parsed) return base::fail(parsed.error());
  // Not const, since feature moves members out of this tree.
  Value& j = *parsed;
  if (!j.is_object()) return base::fail("a GeoJSON document must be a JSON object");
  try {
    const std::string_view type = type_of(j);
    if (type == "FeatureCollection") {
      GeoJsonFeatureCollection fc;
      Value* list = owned_member(j, "features");
      if (!list) invalid("FeatureCollection without \"features\"");
      Value::Array* features = list->as_array();
      if (!features) invalid("\"features\" must be an array");
      fc.features.reserve(features->size());
      for (Value& f : *features) fc.features.push_back(feature(f));
      fc.bbox = bbox(j);
      return fc;
    }
    if (type == "Feature") return feature(j);
    // Every other type name is tried as a bare geometry, and an unknown one fails there.
    return geometry_of_type(j, type, 0);
  } catch (const Invalid& e) {
    return base::fail(e.message);
  }
}

std::vector<const GeoJsonGeometry*> geojson_geometries(const GeoJsonDocument& doc) {
  std::vector<const GeoJsonGeometry*> out;
  if (auto* g = std::get_if<GeoJsonGeometry>(&doc)) {
    // The pointers lead into doc and last only as long as it does. A geometry collection is listed
    // as one entry, without its members.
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
    // A ring left empty is still pushed, so the first ring stays the outer boundary and the holes
    // keep their places.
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
  // Copied into a string of its own, so the result may outlive f.
  return std::string(f.properties.string_at(name).value_or(std::string_view()));
}

}  // namespace dezova
