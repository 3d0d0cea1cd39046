#pragma once
// The sites of a reflectivity mosaic around one site.

#include <string>
#include <string_view>
#include <vector>

#include "app/pane/mosaic_sites.hpp"

namespace gustline {


// ["KTLX", "KVNX"]: the plan line's form of a site list.
std::string quoted_site_list(const std::vector<std::string>& sites);

}  // namespace gustline
