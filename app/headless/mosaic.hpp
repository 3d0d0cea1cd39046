#pragma once
// The sites of a reflectivity mosaic around one site.

#include <string>
#include <string_view>
#include <vector>

#include "dezova/features/radar_sites.hpp"

namespace gustline {

// At most six identifiers: `site` in capitals first unless it is a TDWR or
// German site, then the WSR-88D sites whose coverage overlaps `box`, nearest
// the box centre first, each once.
std::vector<std::string> choose_mosaic_sites(std::string_view site, const dezova::ViewBox& box);

// ["KTLX", "KVNX"]: the plan line's form of a site list.
std::string quoted_site_list(const std::vector<std::string>& sites);

}  // namespace gustline
