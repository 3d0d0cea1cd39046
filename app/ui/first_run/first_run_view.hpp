#pragma once
// The first-run guide's list of radars: the NEXRAD sites that hold the
// search, grouped by state, and how each row reads.

#include <string>
#include <string_view>
#include <vector>

#include "dezova/features/radar_sites.hpp"

namespace gustline {

// The NEXRAD sites whose identifier, place name or state holds the query
// (A..Z compared in capitals, other bytes as they are), in table order.
std::vector<const dezova::RadarSite*> first_run_site_rows(std::string_view query);
// "KBMX  —  Birmingham, AL"
std::string first_run_row_text(const dezova::RadarSite& site);

}  // namespace gustline
