/*
 * Builds the site chooser's list: it walks the three radar tables, keeps the sites that pass the
 * filter and sorts the finished rows. Identifier, name and region are copied into each row, so the
 * rows own their text. The network and the favourite mark are looked up by identifier while the
 * row is made.
 */
#include "app/ui/panel/site_rows.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

// Only `text` is upper-cased, so a filter with a lower-case letter never matches: "OKL" finds
// "Oklahoma", "okl" does not.
bool site_rows_contains_upper(std::string_view text, std::string_view filter) {
  return base::ascii_uppercase(text).find(filter) != std::string::npos;
}

bool site_rows_in_table(std::span<const dezova::RadarSite> table, std::string_view id) {
  return std::any_of(table.begin(), table.end(),
                     [&](const dezova::RadarSite& s) { return base::ascii_uppercase(s.id) == base::ascii_uppercase(id); });
}

}  // namespace

bool site_matches_filter(std::string_view filter, const dezova::RadarSite& site) {
  if (filter.empty()) return true;
  return site_rows_contains_upper(site.id, filter) || site_rows_contains_upper(site.name, filter) ||
         site_rows_contains_upper(site.state, filter);
}

std::vector<PanelSiteRow> site_rows(std::string_view filter, double ref_lon, double ref_lat,
                               std::span<const std::string> favourites, std::uint8_t sort_key, bool reverse) {
  std::vector<PanelSiteRow> rows;
  for (const auto table : {dezova::nexrad_sites(), dezova::tdwr_sites(), dezova::dwd_sites()})
    for (const dezova::RadarSite& s : table) {
      if (!site_matches_filter(filter, s)) continue;
      PanelSiteRow r;
      r.id = std::string(s.id);
      r.name = std::string(s.name);
      r.region = std::string(s.state);
      // Decided by identifier, not by the table being walked: one found in two tables counts as
      // TDWR before DWD.
      r.network = site_rows_in_table(dezova::tdwr_sites(), s.id)  ? "TDWR"
                  : site_rows_in_table(dezova::dwd_sites(), s.id) ? "DWD"
                                                                  : "WSR-88D";
      // The distance helper clamps the haversine term, so a point near the
      // antipode gives half the circumference, never NaN.
      r.distance_km = static_cast<float>(dezova::great_circle_km(s.lon, s.lat, ref_lon, ref_lat, 12742.0));
      // Compared exactly, case included, unlike the table lookup above.
      r.favourite = std::find(favourites.begin(), favourites.end(), r.id) != favourites.end();
      rows.push_back(std::move(r));
    }
  // A stored key past the last one sorts by distance: 7 becomes 3.
  const auto key = static_cast<PanelSiteSortKey>(std::min<std::uint8_t>(sort_key, 3));
  std::stable_sort(rows.begin(), rows.end(), [key](const PanelSiteRow& a, const PanelSiteRow& b) {
    switch (key) {
      case PanelSiteSortKey::Id:
        return a.id < b.id;
      case PanelSiteSortKey::Name:
        return a.name < b.name;
      case PanelSiteSortKey::Region:
        return a.region < b.region;
      case PanelSiteSortKey::Distance:
        break;
    }
    // strong_order gives even NaN a fixed place; a plain < would break the ordering the sort
    // relies on.
    return std::strong_order(a.distance_km, b.distance_km) < 0;
  });
  // Reversing after the sort also turns ties round, into reverse table order.
  if (reverse) std::reverse(rows.begin(), rows.end());
  return rows;
}

}  // namespace gustline
