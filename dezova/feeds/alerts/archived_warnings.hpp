#pragma once
// The storm-based warning polygons that the warning archive of the Iowa
// Environmental Mesonet returns for one moment, as warning features that look
// and behave like live warnings (each carries an alert record).

#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace dezova {

struct GeoJsonGeometry;

// "Tornado", "Severe Thunderstorm", ... for the two-letter phenomenon codes
// the archive uses; "Special Weather" for any other text.
std::string_view archived_warning_name(std::string_view phenomena);

// One feature per polygon of `geometry`, titled "<name> Warning", with an
// alert record built from the archive's wfo, phenomena, eventid, issue and
// expire members. `properties` may be absent or null.
void build_archived_warning_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                                     const base::json::Value* properties);

// GET /geojson/sbw.py?ts=<time> on the archive; `time` is sent unchanged.
// A status from 400 to 599 is the client's status error; a body that is not
// GeoJSON fails "the answer is no GeoJSON document: <reader's message>".
base::Result<std::vector<GeoFeature>> fetch_archived_warnings(const base::HttpClient& client,
                                                              std::string_view time);

}  // namespace dezova
