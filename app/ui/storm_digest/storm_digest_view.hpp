#pragma once
// What the Storm Digest says before any rewrite: the warnings and watches in
// the active pane's view and the day's storm reports, in plain sentences.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/pane/view_bounds.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"

namespace gustline {

// The settings page that holds the language-model key, and the note under the
// digest that sends the user there.
inline constexpr std::string_view kStormDigestKeyPage = "General";
inline constexpr std::string_view kStormDigestKeyNote =
    "Set an Anthropic key in Settings ▸ General for friendlier prose; otherwise a built-in summary is used.";

// "Active in view: 2 Tornado Warning. Affected: A; B." counting alerts by identifier, Affected: A; B." and the report counts;
// the alerts walked in list order, each whose rings' box touches the view.
// With `warnings_feed` (it never answered or fails) its note stands after
// what it gave, and never "No active warnings or watches in view."
std::string storm_digest_text(std::span<const dezova::GeoFeature> alerts, const ViewBounds& view,
                              std::span<const dezova::StormReport> reports,
                              const std::optional<FeedListNote>& warnings_feed = std::nullopt);

}  // namespace gustline
