#pragma once
// What the Storm Digest says before any rewrite: the warnings and watches in
// the active pane's view and the day's storm reports, in plain sentences.

#include <span>
#include <string>

#include "app/pane/view_bounds.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"

namespace gustline {

// "Active in view: 2 Tornado Warning. Affected: A; B." and the report counts;
// the alerts walked in list order, each whose rings' box touches the view.
std::string storm_digest_text(std::span<const dezova::GeoFeature> alerts, const ViewBounds& view,
                              std::span<const dezova::StormReport> reports);

}  // namespace gustline
