#pragma once
// Texts the pane, its popups and other windows share: a date-time in a zone
// (normally the radar's) or in UTC, and the description of a storm cell.

#include <chrono>
#include <optional>
#include <string>

#include "app/settings/enums.hpp"

namespace date {
class time_zone;
}
namespace dezova {
struct StormCell;
}

namespace gustline {

// "May 20, 4:35 PM CDT" in the zone; "2024-05-20 21:35Z" without one.
std::string format_local_time_label(std::chrono::sys_seconds t, const date::time_zone* zone);

// The zone times near a radar are shown in: the site's own, or none (UTC)
// when times are shown in UTC, there is no site, or no zone is known for it.
const date::time_zone* site_time_zone(const std::optional<std::string>& site, TimeDisplay display);

// One line per attribute the cell carries; the position and movement lines
// start with a line break; no trailing white space. Distances, speeds and
// heights in the Units setting's system.
std::string storm_cell_detail_text(const dezova::StormCell& cell, VelocityUnit units);

}  // namespace gustline
