/*
 * Builds the address of paged queries against two interagency wildfire layers and turns the
 * answers into map data. For perimeters, fetch_wildfire_features gets all page bodies first, then
 * decodes them in order and lets parse_wfigs_incident append the polygons to one list. Incident
 * points have their own query and parser, which share the page address and the property helpers
 * with the perimeters.
 */
#include "dezova/feeds/wildfire/wildfires.hpp"

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"
#include "dezova/feeds/outlooks/spc.hpp"

namespace dezova {

namespace {

// The organisation that publishes the interagency layers on ArcGIS Online.
constexpr std::string_view kWfigsOrganisation = "/H9ZKrykbJy7vMDLM";

// The fill is mostly transparent, so the map stays visible beneath a perimeter, and the stroke is
// nearly opaque.
constexpr Rgba kPerimeterFill{200, 60, 20, 70};
constexpr Rgba kPerimeterStroke{235, 110, 40, 230};

using outlooks::property_member;

// Only JSON numbers count: the service's texts are not sizes.
std::optional<double> json_number(const base::json::Value* props, std::string_view key) {
  const auto* v = property_member(props, key);
  return v ? v->number() : std::nullopt;
}

// Empty text counts as missing, which lets a caller go on to its next choice of property.
std::optional<std::string> nonempty_text(const base::json::Value* props, std::string_view key) {
  const auto* v = property_member(props, key);
  const auto text = v ? v->string() : std::nullopt;
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

}  // namespace

void parse_wildfire_incidents(std::vector<WildfireIncident>& out, const GeoJsonGeometry& geometry,
                              const base::json::Value* p) {
  // A geometry that gives no longitude and latitude adds no incident, and its properties are not
  // read.
  const auto at = outlooks::point_lon_lat(geometry);
  if (!at) return;
  WildfireIncident i;
  const auto* name = property_member(p, "IncidentName");
  // A missing name and one that is no text both become "Fire"; an empty text is kept as it is.
  i.name = (name ? name->string() : std::nullopt).value_or("Fire");
  // Size and containment stay absent when there is no number, so unknown is not mistaken for 0.
  i.size_acres = json_number(p, "IncidentSize");
  i.percent_contained = json_number(p, "PercentContained");
  i.lon = at->first;
  i.lat = at->second;
  out.push_back(std::move(i));
}

// Properties come in two groups, and for name and size the "poly_" one is preferred, with the
// "attr_" one as the fallback. An incident named "Elk" gets the title "Elk Fire"; without a name
// the title is "Fire perimeter". The detail starts with the title and gains a line for each number
// that is present, so missing values leave no blank lines.
void parse_wfigs_incident(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                          const base::json::Value* p) {
  auto name = nonempty_text(p, "poly_IncidentName");
  if (!name) name = nonempty_text(p, "attr_IncidentName");
  const std::string title = name ? *name + " Fire" : std::string("Fire perimeter");
  std::string detail = title;
  auto acres = json_number(p, "poly_GISAcres");
  if (!acres) acres = json_number(p, "attr_IncidentSize");
  // Formatted whole: "\n" + text made GCC 12 warn (-Wrestrict, at -O2)
  // of an overlapping copy inside std::string's insert, which cannot happen.
  if (acres) detail += fmt::format("\n{} acres", base::fixed_number(*acres, 0));
  if (const auto contained = json_number(p, "attr_PercentContained"))
    detail += fmt::format("\n{}% contained", base::fixed_number(*contained, 0));
  // Perimeters are drawn like outlook polygons, one feature per polygon.
  push_outlook_polygons(out, geometry, kPerimeterFill, kPerimeterStroke, title, detail);
}

// Sorted by area, largest first, so when the page limit is reached the smallest perimeters are the
// ones left out.
std::string wildfire_perimeter_base_query() {
  return fmt::format(
      "{}{}/arcgis/rest/services/WFIGS_Interagency_Perimeters_Current/FeatureServer/0/query"
      "?where=1%3D1&outFields=poly_IncidentName,attr_IncidentName,poly_GISAcres,attr_IncidentSize,"
      "attr_PercentContained&orderByFields=poly_GISAcres%20DESC",
      service::kArcgisOnline, kWfigsOrganisation);
}

// Decoded, the condition reads IncidentTypeCategory='WF' AND FireOutDateTime IS NULL.
std::string wildfire_incident_base_query() {
  return fmt::format(
      "{}{}/arcgis/rest/services/WFIGS_Incident_Locations_Current/FeatureServer/0/query"
      "?where=IncidentTypeCategory%3D%27WF%27%20AND%20FireOutDateTime%20IS%20NULL"
      "&outFields=IncidentName,IncidentSize,PercentContained&orderByFields=IncidentSize%20DESC",
      service::kArcgisOnline, kWfigsOrganisation);
}

// Pages count from 0: with 400 features a page, page 2 starts at offset 800. The base query must
// already hold its "?" and first key, because everything here is appended with "&". The box is
// sent as longitude and latitude in degrees (spatial reference 4326).
std::string wildfire_page_address(std::string_view base_query, const LonLatBox& box, std::size_t page) {
  return fmt::format(
      "{}&geometry={}&geometryType=esriGeometryEnvelope&inSR=4326&spatialRel=esriSpatialRelIntersects"
      "&resultRecordCount={}&f=geojson&resultOffset={}",
      base_query, arcgis_envelope_text(box), kWildfirePageSize, page * kWildfirePageSize);
}

base::Result<std::vector<std::string>> fetch_wildfire_perimeters(const base::HttpClient& client,
                                                                 std::string_view base_query,
                                                                 const LonLatBox& box) {
  return fetch_arcgis_pages(
      client,
      [&](std::size_t page) {
        FeedRequest r;
        r.url = wildfire_page_address(base_query, box, page);
        return r;
      },
      kWildfireMaxPages);
}

base::Result<std::vector<GeoFeature>> fetch_wildfire_features(const base::HttpClient& client,
                                                              const LonLatBox& box) {
  auto pages = fetch_wildfire_perimeters(client, wildfire_perimeter_base_query(), box);
  if (!pages) return base::fail(pages.error());
  std::vector<GeoFeature> out;
  for (const auto& page : *pages) {
    auto doc = outlooks::read_geojson_body(page);
    // One unreadable page drops the features of the pages before it too, so a caller gets the
    // whole list or an error.
    if (!doc) return base::fail(doc.error());
    outlooks::walk_features(
        *doc, outlooks::BareGeometry::Visit,
        [&](const GeoJsonGeometry& g, const base::json::Value* p) { parse_wfigs_incident(out, g, p); });
  }
  return out;
}

}  // namespace dezova
