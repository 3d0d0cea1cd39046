#pragma once
// ProbSevere storm objects of the MRMS data service: storm outlines with the
// probabilities of severe weather, a tornado, severe hail and severe wind.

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

// A JSON string holding 0..255 in decimal, an optional leading "+"; nothing
// for any other value (JSON numbers included) or a missing key.
std::optional<std::uint8_t> read_percent_property(const base::json::Value* properties, std::string_view key);

// The colour ramp of a probability: green at 0 through yellow at 50 to red at 100 and above.
Rgba probsevere_colour(std::uint8_t percent, std::uint8_t alpha);

void parse_probsevere_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                               const base::json::Value* properties);

// The newest ProbSevere file a directory page names: the greatest piece
// between quotes and angle brackets that begins "MRMS_PROBSEVERE_" and ends
// ".json". Pieces that are not plain file names (letters, digits, '_', '-',
// '.') are passed over, since the name goes into the next request's path.
std::optional<std::string> newest_probsevere_file(std::string_view listing);

// Two requests: the directory page, then its newest file.
base::Result<std::vector<GeoFeature>> fetch_probsevere_objects(const base::HttpClient& client);

}  // namespace dezova
