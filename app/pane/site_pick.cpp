/*
 * Resolves a click to the radar pin beneath it and points the pane at that radar, or brings the
 * camera back over the radar it already has. A change of site passes through one function that
 * also opens a new data request.
 */
#include "app/pane/site_pick.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "app/pane/first_sweep_timing.hpp"
#include "app/render/mercator.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

SitePick pick_radar_site(Pane& pane, const PaneRect& rect, ScreenPoint click) {
  const dezova::RadarSite* best = nullptr;
  float best_d2 = 0;
  for (const auto table : {dezova::nexrad_sites(), dezova::tdwr_sites(), dezova::dwd_sites()}) {
    for (const auto& row : table) {
      const ScreenPoint p = project_to_screen(pane, rect, double{row.lon}, double{row.lat});
      const float dx = p.x - click.x, dy = p.y - click.y;
      // The pane's own pin takes clicks up to 5.75 points away on each axis, other pins up to
      // 4.25.
      const float half = site_pin_half_extent(pane.site && *pane.site == row.id);
      if (!(std::fabs(dx) <= half && std::fabs(dy) <= half)) continue;  // NaN never qualifies
      const float d2 = dx * dx + dy * dy;
      if (!best || d2 < best_d2) {
        best = &row;
        best_d2 = d2;
      }
    }
  }
  if (!best) return SitePick::none;
  // A click on the pane's own pin changes nothing here; the caller learns of it from the result.
  if (pane.site && *pane.site == best->id) return SitePick::own_site;
  point_pane_at_site(pane, std::string(best->id));
  return SitePick::changed;
}

bool return_pane_to_site(Pane& pane) {
  const dezova::RadarSite* site = pane.site ? dezova::find_radar_site(*pane.site) : nullptr;
  if (!site) return false;
  pane.center_x = mercator_x(site->lon);
  pane.center_y = mercator_y(site->lat);
  pane.zoom = kDefaultPaneZoom;
  return true;
}

void point_pane_at_site(Pane& pane, std::optional<std::string> site) {
  pane.site = std::move(site);
  // Raised before the timing note below, which must carry the new number. Scans that answer an
  // earlier request then compare as stale on arrival.
  ++pane.data_generation;
  pane.reload = true;
  if (pane.site) note_site_chosen(*pane.site, pane.data_generation);
}

}  // namespace gustline
