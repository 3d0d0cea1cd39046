/*
 * Looks up radar sites by identifier across the three tables and picks the WSR-88D sites whose
 * coverage box meets a view. Each lookup is a linear scan in table order, so the order of the rows
 * decides between duplicates. The returned site pointers refer to table rows, and null means no
 * match.
 */
#include "dezova/features/radar_sites.hpp"

#include "base/ascii.hpp"
#include "base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dezova {
namespace {

const RadarSite* find_ignoring_case(std::span<const RadarSite> table, std::string_view id) {
  for (const auto& s : table)
    if (base::ascii_iequals(s.id, id)) return &s;
  return nullptr;
}

double radians(double deg) {
  return deg * base::kRadPerDeg;
}

}  // namespace

// Only the first table needs the capitals, because it is compared exactly; the other two scans
// ignore case themselves.
const RadarSite* find_radar_site(std::string_view id) {
  std::string caps(id);
  for (auto& c : caps) c = base::ascii_upper(c);
  for (const auto& s : nexrad_sites())
    if (s.id == caps) return &s;
  if (auto* s = find_ignoring_case(tdwr_sites(), id)) return s;
  return find_ignoring_case(dwd_sites(), id);
}

bool is_not_tdwr_or_dwd_site(std::string_view id) {
  return !find_ignoring_case(tdwr_sites(), id) && !find_ignoring_case(dwd_sites(), id);
}

// std::strong_order in the sort below is a total order even for NaN keys, so the comparator stays
// valid whatever the centre is. A site with two rows in the table can appear twice.
std::vector<std::pair<double, std::string>> sites_covering_view(const ViewBox& v, double centre_lon,
                                                                double centre_lat) {
  constexpr double kHalfHeight = 4.15;
  std::vector<std::pair<double, std::string>> out;
  const double cos_centre = std::cos(radians(centre_lat));
  for (const auto& s : nexrad_sites()) {
    const double lat = s.lat, lon = s.lon;
    // At 60 degrees north the cosine is 0.5 and the half width 8.3 degrees; the floor of 0.2 caps
    // it at 20.75.
    const double half_width = kHalfHeight / std::max(std::cos(radians(lat)), 0.2);
    if (v.west <= lon + half_width && v.east >= lon - half_width && v.south <= lat + kHalfHeight &&
        v.north >= lat - kHalfHeight) {
      const double dy = lat - centre_lat;
      // Scaling by the cosine at the centre makes east-west and north-south degrees comparable.
      // The key stays squared, since a root would not change the order.
      const double dx = cos_centre * (lon - centre_lon);
      out.emplace_back(dy * dy + dx * dx, std::string(s.id));
    }
  }
  // Stable, so equal keys stay in table order for any count.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
  return out;
}

}  // namespace dezova
