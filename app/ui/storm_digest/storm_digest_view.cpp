#include "app/ui/storm_digest/storm_digest_view.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace gustline {
namespace {

// Whether the box of every ring point overlaps the view (touching counts);
// a feature with no point, or none finite, is not in view.
bool storm_digest_in_view(const dezova::Polygon& rings, const ViewBounds& view) {
  double west = INFINITY, east = -INFINITY, south = INFINITY, north = -INFINITY;
  for (const auto& ring : rings)
    for (const auto& [lon, lat] : ring) {
      if (!std::isfinite(lon) || !std::isfinite(lat)) continue;
      west = std::min(west, lon), east = std::max(east, lon);
      south = std::min(south, lat), north = std::max(north, lat);
    }
  if (!(west <= east)) return false;
  return west <= view.east && east >= view.west && south <= view.north && north >= view.south;
}

}  // namespace

std::string storm_digest_text(std::span<const dezova::GeoFeature> alerts, const ViewBounds& view,
                              std::span<const dezova::StormReport> reports,
                              const std::optional<FeedListNote>& warnings_feed) {
  std::vector<std::pair<std::string, std::string>> items;  // event, area
  // One alert is often drawn as several polygons (a watch over many counties
  // as one ring per county): it counts once, by its identifier. Features
  // without one cannot be told apart and count each.
  std::set<std::string_view> seen;
  for (const dezova::GeoFeature& f : alerts) {
    if (!f.alert || !storm_digest_in_view(f.rings, view)) continue;
    if (!f.alert->id.empty() && !seen.insert(f.alert->id).second) continue;
    items.emplace_back(f.alert->event, f.alert->area);
  }
  std::string text;
  if (!items.empty()) {
    std::map<std::string, std::size_t> counts;  // byte order of the event
    for (const auto& item : items) ++counts[item.first];
    text = "Active in view: ";
    bool first = true;
    for (const auto& [event, n] : counts) {
      text += fmt::format("{}{} {}", first ? "" : ", ", n, event);
      first = false;
    }
    text += ".";
    std::vector<std::string_view> areas;
    for (const auto& [event, area] : items) {
      const bool grave = event.find("Tornado") != std::string::npos || event.find("Severe") != std::string::npos;
      if (!grave || area.empty()) continue;
      if (!areas.empty() && areas.back() == area) continue;
      areas.push_back(area);
    }
    if (!areas.empty()) {
      text += " Affected: ";
      for (std::size_t i = 0; i < areas.size() && i < 4; ++i) text += fmt::format("{}{}", i ? "; " : "", areas[i]);
      text += ".";
    }
  } else if (!warnings_feed) {
    text = "No active warnings or watches in view.";
  }
  // What the warnings feed went through stands with what it gave: no
  // warnings from a feed that fails is no all-clear.
  if (warnings_feed) text += (text.empty() ? "" : " ") + warnings_feed->text + ".";
  std::size_t tornado = 0, wind = 0, hail = 0;
  for (const auto& r : reports) {
    tornado += r.category == dezova::StormReportKind::Tornado;
    wind += r.category == dezova::StormReportKind::Wind;
    hail += r.category == dezova::StormReportKind::Hail;
  }
  if (tornado + wind + hail > 0)
    text += fmt::format(" Today's storm reports: {} tornado, {} wind, {} hail.", tornado, wind, hail);
  return text;
}

}  // namespace gustline
