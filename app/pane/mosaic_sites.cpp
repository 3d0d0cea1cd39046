/*
 * Builds a short list of radar sites for a view, the pane's own site first.
 */
#include "app/pane/mosaic_sites.hpp"

#include <algorithm>

#include "base/ascii.hpp"

namespace gustline {

std::vector<std::string> choose_mosaic_sites(std::string_view site, const dezova::ViewBox& box) {
  std::vector<std::string> out;
  if (!site.empty() && dezova::find_radar_site(site) && dezova::is_not_tdwr_or_dwd_site(site)) {
    // The identifier is put in capitals so the duplicate search below, an exact comparison, can
    // match it.
    out.push_back(base::ascii_uppercase(site));
  }
  const double centre_lon = (box.west + box.east) / 2, centre_lat = (box.south + box.north) / 2;
  for (auto& [key, id] : dezova::sites_covering_view(box, centre_lon, centre_lat)) {
    // Stopping here keeps the nearest sites.
    if (out.size() >= 6) break;
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  if (out.size() > 6) out.resize(6);
  return out;
}

}  // namespace gustline
