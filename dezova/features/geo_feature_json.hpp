#pragma once
// The JSON forms of the map feature record: written as objects in field
// order; read from the object form or the positional (array) form.

#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

void write_storm_motion(base::json::Writer& w, const StormMotion& m);
void write_alert_info(base::json::Writer& w, const AlertInfo& a);
void write_geo_feature(base::json::Writer& w, const GeoFeature& f);

base::json::Expected<StormMotion> read_storm_motion(base::json::Reader& r);
base::json::Expected<AlertInfo> read_alert_info(base::json::Reader& r);
base::json::Expected<GeoFeature> read_geo_feature(base::json::Reader& r);

// A whole list as compact JSON text, and back (the error text carries its
// line and column).
std::string geo_features_to_json(const std::vector<GeoFeature>& features);
base::Result<std::vector<GeoFeature>> geo_features_from_json(std::string_view text);

}  // namespace dezova
