#pragma once
// Current wildfires of the interagency fire service's ArcGIS layers: the
// perimeter polygons as map features, and the incident points as markers.
// Both layers are paged queries of at most 8 pages of 400 features.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/arcgis.hpp"

namespace dezova {

struct GeoJsonGeometry;

struct WildfireIncident {
  std::string name;  // "Fire" when the feature gives no name
  std::optional<double> size_acres;
  std::optional<double> percent_contained;
  double lon = 0;
  double lat = 0;
  bool operator==(const WildfireIncident&) const = default;
};

// One incident for a Point geometry with two numbers; nothing otherwise.
void parse_wildfire_incidents(std::vector<WildfireIncident>& out, const GeoJsonGeometry& geometry,
                              const base::json::Value* properties);

// One perimeter feature per polygon of a Polygon or MultiPolygon.
void parse_wfigs_incident(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                          const base::json::Value* properties);

inline constexpr std::size_t kWildfirePageSize = 400;
inline constexpr std::size_t kWildfireMaxPages = 8;

// The perimeter layer's query: path and first keys, already percent-encoded.
std::string wildfire_perimeter_base_query();
// The incident-location layer's query of wildfires that are not out, largest first.
std::string wildfire_incident_base_query();

// The address of page k of a base query over the box.
std::string wildfire_page_address(std::string_view base_query, const LonLatBox& box, std::size_t page);

// The page bodies of a base query, in order (the texts are sent as they are).
base::Result<std::vector<std::string>> fetch_wildfire_perimeters(const base::HttpClient& client,
                                                                 std::string_view base_query,
                                                                 const LonLatBox& box);

// The perimeters over the box as features, pages in order; a page that is
// not GeoJSON fails the call with "the answer is no GeoJSON document: ...".
base::Result<std::vector<GeoFeature>> fetch_wildfire_features(const base::HttpClient& client,
                                                              const LonLatBox& box);

}  // namespace dezova
