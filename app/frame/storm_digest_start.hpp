#pragma once
// The storm digest: a built-in briefing of the warnings and watches in the
// active pane's view and of the day's storm reports, written at once; with a
// language-model key set, a rewrite in friendlier prose is asked for in the
// background and taken by the frame when it comes.

#include <span>
#include <string>

#include "app/pane/view_bounds.hpp"
#include "app/state/app.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"

namespace gustline {

// "Active in view: 2 Tornado Warning. Affected: A; B." and the report counts;
// the alerts walked in list order, each whose rings' box touches the view.
std::string storm_digest_text(std::span<const dezova::GeoFeature> alerts, const ViewBounds& view,
                              std::span<const dezova::StormReport> reports);

// Writes the built-in digest and, with a key that is not blank, starts the
// rewrite (an older one still under way is orphaned: its answer is never taken).
void start_storm_digest(App& app);

// The rewrite's answer, when one has come: the model's text replaces the
// digest, a failure keeps the built-in one and is logged. True when one came.
bool take_storm_digest_reply(StormDigestState& digest);

}  // namespace gustline
