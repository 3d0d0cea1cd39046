#pragma once
// Pointing a pane at another radar by clicking its site marker.

#include <cstdint>
#include <optional>
#include <string>

#include "app/pane/camera.hpp"

namespace gustline {

enum class SitePick : std::uint8_t { none, own_site, changed };

inline constexpr float kSitePinRadius = 12;

// The nearest site of the WSR-88D, TDWR and German tables (walked in that
// order; ties keep the earlier row) within `radius` points of the click. A site
// other than the pane's own becomes the pane's site and starts a new data
// request (data_generation raised, reload set); the camera stays.
SitePick pick_radar_site(Pane& pane, const PaneRect& rect, ScreenPoint click, float radius = kSitePinRadius);
// Where a warning lies under the click: only a click this close to the
// pin's centre takes the pin, the rest open the warning.
inline constexpr float kSitePinCentreRadius = 3;

// The pane's site becomes `site` (none: no site), with a new data request:
// data_generation raised, reload set. Every way of choosing a site goes here.
void point_pane_at_site(Pane& pane, std::optional<std::string> site);

}  // namespace gustline
