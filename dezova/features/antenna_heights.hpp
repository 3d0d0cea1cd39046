#pragma once
// Radar tower heights: the antenna height above the ground of WSR-88D sites.

#include <string_view>

namespace dezova {

// Used for sites the table does not list.
inline constexpr double kDefaultTowerHeightM = 29.8;

// Exact identifier match (case counts, no trimming); 29.8 m when unlisted.
double radar_tower_height_m(std::string_view site_id);

}  // namespace dezova
