#include "app/alerts/visible_overlays.hpp"

#include "base/ascii.hpp"

namespace gustline {

HazardFamily hazard_family(std::string_view title) {
  std::string t(title);
  for (char& c : t) c = base::ascii_lower(c);
  struct Row {
    HazardFamily family;
    std::initializer_list<std::string_view> words;
  };
  static const Row kRows[] = {
      {HazardFamily::Tornado, {"tornado"}},
      {HazardFamily::Thunderstorm, {"thunderstorm"}},
      {HazardFamily::Flood, {"flood", "flash flood"}},
      {HazardFamily::Winter, {"winter", "snow", "ice", "blizzard"}},
      {HazardFamily::Marine, {"marine", "small craft", "gale", "surf"}},
  };
  for (const auto& row : kRows)
    for (const auto w : row.words)
      if (t.find(w) != std::string::npos) return row.family;
  return HazardFamily::Other;
}

std::vector<GeoFeature> collect_visible_features(const OverlaySources& src, const OverlaySelection& sel) {
  std::vector<GeoFeature> out;
  const auto add = [&](std::span<const GeoFeature> list) { out.insert(out.end(), list.begin(), list.end()); };
  if (sel.outlook_day >= 1 && sel.outlook_day <= src.outlook_slots.size())
    add(src.outlook_slots[sel.outlook_day - 1]);
  if (sel.discussions) add(src.discussions);
  if (sel.winter_day >= 1 && sel.winter_day <= 3) add(src.winter_severity);
  if (sel.rainfall_day >= 1 && sel.rainfall_day <= 3) add(src.excessive_rainfall);
  if (sel.warnings) {
    const std::span<const GeoFeature> source =
        src.archived_view ? std::span<const GeoFeature>(*src.archived_view) : src.alerts;
    for (const auto& f : source)
      if (sel.families[static_cast<std::size_t>(hazard_family(f.title))]) out.push_back(f);
  }
  if (sel.probsevere) add(src.probsevere);
  if (sel.tropical && src.tropical) {
    add((*src.tropical)[2]);
    add((*src.tropical)[1]);
    add((*src.tropical)[0]);
  }
  if (sel.aviation) add(src.aviation);
  if (sel.flight_restrictions && src.flight_restrictions)
    for (const auto& [id, f] : *src.flight_restrictions)
      if (!f.rings.empty()) out.push_back(f);
  if (sel.wildfires) add(src.fire_perimeters);
  return out;
}

}  // namespace gustline
