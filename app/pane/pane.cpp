/*
 * Small edits to a pane's tilt and the starting state of a new pane, made directly on the record.
 */
#include "app/pane/pane.hpp"

#include "app/pane/pane_scan.hpp"

namespace gustline {

bool pane_behind_newest(const Pane& pane) {
  // Adding 1 to the cursor, not taking 1 from the size, keeps an empty list from wrapping below
  // zero.
  return pane.live && pane.playing && pane.frame_cursor + 1 < pane.frame_keys.size();
}

void choose_pane_tilt(Pane& pane, std::uint64_t tilt) {
  pane.tilt = tilt;
}

void step_pane_tilt(Pane& pane, int step) {
  // Moves one tilt whatever the size of `step`; without a scan it can go down but not up.
  if (step > 0 && pane.scan && pane.tilt + 1 < pane.scan->tilt_count) choose_pane_tilt(pane, pane.tilt + 1);
  if (step < 0 && pane.tilt > 0) choose_pane_tilt(pane, pane.tilt - 1);
}

void hold_pane_tilt(Pane& pane, std::size_t tilt_count) {
  if (tilt_count > 0 && pane.tilt > tilt_count - 1) pane.tilt = tilt_count - 1;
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
