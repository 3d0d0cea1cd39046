#include "app/pane/site_pick.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "app/pane/first_sweep_timing.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

SitePick pick_radar_site(Pane& pane, const PaneRect& rect, ScreenPoint click, float radius) {
  const dezova::RadarSite* best = nullptr;
  float best_d2 = 0;
  for (const auto table : {dezova::nexrad_sites(), dezova::tdwr_sites(), dezova::dwd_sites()}) {
    for (const auto& row : table) {
      const ScreenPoint p = project_to_screen(pane, rect, double{row.lon}, double{row.lat});
      const float dx = p.x - click.x, dy = p.y - click.y;
      const float d2 = dx * dx + dy * dy;
      if (!(d2 <= radius * radius)) continue;  // NaN never qualifies
      if (!best || d2 < best_d2) {
        best = &row;
        best_d2 = d2;
      }
    }
  }
  if (!best) return SitePick::none;
  if (pane.site && *pane.site == best->id) return SitePick::own_site;
  point_pane_at_site(pane, std::string(best->id));
  return SitePick::changed;
}

void point_pane_at_site(Pane& pane, std::optional<std::string> site) {
  pane.site = std::move(site);
  ++pane.data_generation;
  pane.reload = true;
  if (pane.site) note_site_chosen(*pane.site, pane.data_generation);
}

}  // namespace gustline
