#pragma once
// The radar sites of a reflectivity mosaic over a view, for the window's
// mosaic layer and the headless mosaic job alike.

#include <string>
#include <string_view>
#include <vector>

#include "dezova/features/radar_sites.hpp"

namespace gustline {

// At most six identifiers: `site` in capitals first when the site table knows
// it and it is a WSR-88D site (TDWR and German radars have no mosaic
// product), then the WSR-88D sites whose coverage reaches `box`, nearest the
// box centre first, each once.
std::vector<std::string> choose_mosaic_sites(std::string_view site, const dezova::ViewBox& box);

}  // namespace gustline
