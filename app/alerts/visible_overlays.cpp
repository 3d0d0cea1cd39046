/*
 * Gathers the map features of the selected overlays into one list and fades those of weakened
 * sources. Each source call appends its features and then scales the alpha of just that stretch,
 * so the order of the calls is the order of the result. Warnings are also filtered by the family
 * that hazard_family reads from their title.
 */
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
  // Rows are tried from the top and the first hit decides: a title with both "tornado" and
  // "thunderstorm" counts as Tornado. Words match anywhere in the title and must be lower case,
  // like the copy searched.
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
  // Features are copied, so fading them later leaves the source lists unchanged.
  const auto add = [&](std::span<const GeoFeature> list) { out.insert(out.end(), list.begin(), list.end()); };
  // What `fill` adds, drawn at `strength`.
  const auto source = [&](float strength, auto&& fill) {
    // An index rather than an iterator, because appending may reallocate `out`.
    const std::size_t from = out.size();
    fill();
    if (strength >= 1.0f) return;
    // The fraction is cut off: alpha 255 at strength 0.5 becomes 127.
    const auto scale = [strength](std::uint8_t& a) { a = static_cast<std::uint8_t>(float(a) * strength); };
    for (std::size_t i = from; i < out.size(); ++i) scale(out[i].fill[3]), scale(out[i].stroke[3]);
  };
  const OverlayStrengths& s = src.strength;
  source(s.outlooks, [&] {
    // Days count from 1, so day 1 reads slot 0; day 0 or a day beyond the slots adds nothing.
    if (sel.outlook_day >= 1 && sel.outlook_day <= src.outlook_slots.size())
      add(src.outlook_slots[sel.outlook_day - 1]);
  });
  source(s.discussions, [&] {
    if (sel.discussions) add(src.discussions);
  });
  source(s.winter_severity, [&] {
    // The day only decides whether the list is added; it does not pick a part of it.
    if (sel.winter_day >= 1 && sel.winter_day <= 3) add(src.winter_severity);
  });
  source(s.excessive_rainfall, [&] {
    if (sel.rainfall_day >= 1 && sel.rainfall_day <= 3) add(src.excessive_rainfall);
  });
  // The archive of a past moment is no live feed that could be stale.
  source(src.archived_view ? 1.0f : s.warnings, [&] {
    if (!sel.warnings) return;
    // An archived view replaces the live alerts entirely, even when it is empty.
    const std::span<const GeoFeature> list =
        src.archived_view ? std::span<const GeoFeature>(*src.archived_view) : src.alerts;
    for (const auto& f : list)
      if (sel.families[static_cast<std::size_t>(hazard_family(f.title))]) out.push_back(f);
  });
  source(s.probsevere, [&] {
    if (sel.probsevere) add(src.probsevere);
  });
  source(s.tropical, [&] {
    if (!sel.tropical || !src.tropical) return;
    // Added from index 2 down to 0, so the features of index 0 come last.
    add((*src.tropical)[2]);
    add((*src.tropical)[1]);
    add((*src.tropical)[0]);
  });
  source(s.aviation, [&] {
    if (sel.aviation) add(src.aviation);
  });
  source(s.flight_restrictions, [&] {
    if (!sel.flight_restrictions || !src.flight_restrictions) return;
    // Entries without rings have no outline to show and are passed over.
    for (const auto& [id, f] : *src.flight_restrictions)
      if (!f.rings.empty()) out.push_back(f);
  });
  source(s.wildfires, [&] {
    if (sel.wildfires) add(src.fire_perimeters);
  });
  return out;
}

}  // namespace gustline
