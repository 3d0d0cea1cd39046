#include "app/pane/pane.hpp"

namespace gustline {

bool pane_behind_newest(const Pane& pane) {
  return pane.live && pane.playing && pane.frame_cursor + 1 < pane.frame_keys.size();
}

Pane new_pane(std::optional<std::string> site, double x, double y, double zoom) {
  Pane p;
  p.site = std::move(site);
  // A new pane has nothing of another site to drop.
  p.task_site = p.site;
  p.center_x = x;
  p.center_y = y;
  p.zoom = zoom;
  p.selected_day = std::chrono::floor<std::chrono::days>(base::clock().now());
  return p;
}

}  // namespace gustline
