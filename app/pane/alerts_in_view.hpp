#pragma once
// The alerts the active pane's view shows, gravest first: the one order of
// the side panel's list, the chrome's count and highest level, and the
// warnings the streamer auto-tour visits.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pane/view_bounds.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline {

struct AlertInViewEntry {
  const dezova::AlertInfo* alert = nullptr;  // valid while the feature list is
  double lon = 0;                            // middle of the rings' box
  double lat = 0;
  dezova::Rgba color{};
  std::uint8_t level = 0;  // the alert's impact level, 0..3
};

// 6 tornado warning, 5 flash flood warning, 4 severe thunderstorm warning,
// 3 other warnings, 2 watches, 1 the rest; on the event in ASCII lower case.
std::uint8_t alert_event_priority(std::string_view event);

// The stable sort's "less": higher level, then higher priority, then the
// earlier expiry (none counts as the latest).
bool alert_sorts_before(const AlertInViewEntry& a, const AlertInViewEntry& b);

// In list order, each feature with an alert whose rings' box touches the view
// (edges count), the first of each alert id; then stably sorted. Points that
// are not finite take no part in a box, and a feature with no finite point
// is left out.
std::vector<AlertInViewEntry> alerts_in_view(const std::vector<dezova::GeoFeature>& features,
                                             const ViewBounds& view);

// How many alerts are in view and the highest level among them ((0, 0) for none).
std::pair<std::uint64_t, std::uint8_t> alerts_in_view_summary(const std::vector<dezova::GeoFeature>& features,
                                                              const ViewBounds& view);

struct TourStop {
  double lon = 0;
  bool not_tornado = false;
  double lat = 0;
  bool operator==(const TourStop&) const = default;
};

// The warnings (kind Warning) with a finite ring point, at the middle of
// their box, in list order: a warning whose points are all NaN has no middle
// and is no stop.
std::vector<TourStop> warning_tour_stops(const std::vector<dezova::GeoFeature>& features);

}  // namespace gustline
