#pragma once
// The Weather Prediction Center's outlooks on the NOAA map service: the
// Excessive Rainfall Outlook (days 1 to 5) and the Winter Storm Severity
// Index's overall impact (days 1 to 3), as map features of kind `Outlook`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/geojson.hpp"

namespace dezova {

void parse_ero_features(std::vector<GeoFeature>& out, std::uint8_t day, const GeoJsonGeometry& geometry,
                        const base::json::Value* properties);
void parse_wssi_features(std::vector<GeoFeature>& out, std::uint8_t day, const GeoJsonGeometry& geometry,
                         const base::json::Value* properties);

// The day as the requests use it: 0 is 1, then at most 5 (rainfall) or 3 (winter).
std::uint8_t clamp_ero_day(std::uint8_t day);
std::uint8_t clamp_wssi_day(std::uint8_t day);

// The id of the first layer named `name` whose id is a non-negative whole
// number, from the map service's description of the index.
std::optional<std::uint64_t> find_map_layer_id(std::string_view description, std::string_view name);

// One request.
base::Result<std::vector<GeoFeature>> fetch_excessive_rainfall_outlook(const base::HttpClient& client,
                                                                       std::uint8_t day);
// Two requests: the service description for the day's layer number, then the layer.
base::Result<std::vector<GeoFeature>> fetch_winter_severity_features(const base::HttpClient& client,
                                                                     std::uint8_t day);

}  // namespace dezova
