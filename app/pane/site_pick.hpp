#pragma once
// Pointing a pane at another radar by clicking its site marker.

#include <cstdint>
#include <optional>
#include <string>

#include "app/pane/camera.hpp"

namespace gustline {

enum class SitePick : std::uint8_t { none, own_site, changed };

// The pin the map draws for a radar: a ring of this radius (the pane's own
// site's the larger) stroked this wide, round a dot.
inline constexpr float kSitePinRing = 3.5f, kOwnSitePinRing = 5.0f, kSitePinStroke = 1.5f;
// Half the side of the square the pin's ring fills: the mark a click must
// land on to take the pin. Anything round it (a warning drawn there, the
// map) keeps its own click.
inline constexpr float site_pin_half_extent(bool own_site) {
  return (own_site ? kOwnSitePinRing : kSitePinRing) + kSitePinStroke / 2;
}

// The site of the WSR-88D, TDWR and German tables (walked in that order)
// whose pin's mark holds the click, the nearest centre where marks overlap
// (ties keep the earlier row). A site other than the pane's own becomes the
// pane's site and starts a new data request (data_generation raised, reload
// set); the camera stays.
SitePick pick_radar_site(Pane& pane, const PaneRect& rect, ScreenPoint click);

// The pane back over its own radar, as choosing the site it shows asks:
// centred on the site at the usual zoom, its data kept. False (nothing
// moved) when the pane has no site the tables know.
bool return_pane_to_site(Pane& pane);

// The pane's site becomes `site` (none: no site), with a new data request:
// data_generation raised, reload set. Every way of choosing a site goes here.
void point_pane_at_site(Pane& pane, std::optional<std::string> site);

}  // namespace gustline
