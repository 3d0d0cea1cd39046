/*
 * Reduces a feature's rings to a bounding box, whose middle becomes the point to list or visit.
 * For the list, features are filtered by the view, repeated ids are dropped, and the rest is
 * sorted by level, event priority and expiry. The summary runs that same path, so its count agrees
 * with the list. The tour stops share the box step but ignore the view.
 */
#include "app/pane/alerts_in_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "base/ascii.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"

namespace gustline {
namespace {

// Starts inverted, west above east, so the first finite value sets both edges of its axis.
struct AlertsInViewBox {
  double west = std::numeric_limits<double>::infinity();
  double east = -std::numeric_limits<double>::infinity();
  double south = std::numeric_limits<double>::infinity();
  double north = -std::numeric_limits<double>::infinity();
  bool any = false;  // both ranges hold a finite value
};

// The box over every ring point; a coordinate that is not finite widens
// nothing, so a ring of NaN points gives no box instead of a middle of
// (inf + -inf) / 2.
AlertsInViewBox alerts_in_view_box(const dezova::Polygon& rings) {
  AlertsInViewBox b;
  for (const auto& ring : rings)
    for (const auto& [lon, lat] : ring) {
      if (std::isfinite(lon)) {
        b.west = std::min(b.west, lon);
        b.east = std::max(b.east, lon);
      }
      if (std::isfinite(lat)) {
        b.south = std::min(b.south, lat);
        b.north = std::max(b.north, lat);
      }
    }
  // An axis that met no finite value is still inverted and fails here; a single point passes, with
  // west equal to east.
  b.any = b.west <= b.east && b.south <= b.north;
  return b;
}

bool alerts_in_view_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::uint8_t alert_event_priority(std::string_view event) {
  std::string e(event);
  for (char& c : e) c = base::ascii_lower(c);
  // The tests run from the gravest down, so the first match wins. "Tornado Watch" holds "tornado"
  // but not "warning", so it falls through to 2.
  const bool warning = alerts_in_view_contains(e, "warning");
  if (warning && alerts_in_view_contains(e, "tornado")) return 6;
  if (warning && alerts_in_view_contains(e, "flash flood")) return 5;
  if (warning && alerts_in_view_contains(e, "severe thunderstorm")) return 4;
  if (warning) return 3;
  if (alerts_in_view_contains(e, "watch")) return 2;
  return 1;
}

bool alert_sorts_before(const AlertInViewEntry& a, const AlertInViewEntry& b) {
  if (a.level != b.level) return a.level > b.level;
  const auto pa = alert_event_priority(a.alert->event), pb = alert_event_priority(b.alert->event);
  if (pa != pb) return pa > pb;
  const auto seconds = [](const dezova::AlertInfo& i) {
    // Compared in whole seconds: two expiries within the same second tie, and the stable sort then
    // leaves them in feature order.
    return i.expires ? std::chrono::floor<std::chrono::seconds>(*i.expires).time_since_epoch().count()
                     : std::numeric_limits<std::int64_t>::max();
  };
  return seconds(*a.alert) < seconds(*b.alert);
}

std::vector<AlertInViewEntry> alerts_in_view(const std::vector<dezova::GeoFeature>& features,
                                             const ViewBounds& view) {
  std::vector<AlertInViewEntry> out;
  std::set<std::string, std::less<>> ids;
  for (const auto& f : features) {
    if (!f.alert) continue;
    const auto box = alerts_in_view_box(f.rings);
    if (!box.any) continue;
    if (!(box.east >= view.west && box.north >= view.south && view.east >= box.west && view.north >= box.south))
      continue;
    // Done after the view test, so a part of an alert that is off screen does not use up the id,
    // and a later part in view is still listed.
    if (!ids.insert(f.alert->id).second) continue;
    // The level is clamped before it is narrowed; a negative one would otherwise wrap to a large
    // unsigned value and sort first.
    out.push_back({&*f.alert, (box.west + box.east) / 2, (box.south + box.north) / 2, f.stroke,
                   static_cast<std::uint8_t>(std::clamp(dezova::alert_escalation_level(*f.alert), 0, 3))});
  }
  std::ranges::stable_sort(out, alert_sorts_before);
  return out;
}

std::pair<std::uint64_t, std::uint8_t> alerts_in_view_summary(const std::vector<dezova::GeoFeature>& features,
                                                              const ViewBounds& view) {
  const auto entries = alerts_in_view(features, view);
  std::uint8_t level = 0;
  for (const auto& e : entries) level = std::max(level, e.level);
  return {entries.size(), level};
}

std::vector<TourStop> warning_tour_stops(const std::vector<dezova::GeoFeature>& features) {
  std::vector<TourStop> out;
  for (const auto& f : features) {
    if (f.kind != dezova::FeatureKind::Warning) continue;
    const auto box = alerts_in_view_box(f.rings);
    if (!box.any) continue;
    std::string title = f.title;
    for (char& c : title) c = base::ascii_lower(c);
    // The flag is inverted: a title holding "tornado" in either case stores false.
    out.push_back({(box.west + box.east) / 2, !alerts_in_view_contains(title, "tornado"),
                   (box.south + box.north) / 2});
  }
  return out;
}

}  // namespace gustline
