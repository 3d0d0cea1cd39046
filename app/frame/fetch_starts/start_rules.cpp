/*
 * Decides from a stored stamp and a stored box whether a feed is due again, and builds the boxes
 * it is asked for. The tests change nothing: the caller writes the new stamp and box when it
 * starts a request. The collected requests then go through start_layer_requests to spawn_app_task.
 */
#include "app/frame/fetch_starts/start_rules.hpp"

#include <algorithm>
#include <cmath>

#include "app/frame/fetch_starters.hpp"
#include "app/state/app_map.hpp"

namespace gustline {

bool interval_passed(const std::optional<Instant>& at, Instant now, std::chrono::milliseconds interval) {
  if (!at) return true;
  // The stamp is kept, so the feed waits until now has caught up with it and the interval has
  // passed on top.
  if (*at > now) return false;
  return now - *at >= interval;
}

bool view_left_box(const StartBox& stored, const ViewBounds& view) {
  const double cx = (view.west + view.east) / 2, cy = (view.south + view.north) / 2;
  const double bx = (stored.west + stored.east) / 2, by = (stored.south + stored.north) / 2;
  // A box 14 degrees wide lets the centre move 3.5 degrees; exactly a quarter does not count as
  // left yet.
  return std::fabs(cx - bx) > (stored.east - stored.west) / 4 || std::fabs(cy - by) > (stored.north - stored.south) / 4;
}

bool view_laid_out(const AppMapState& app) {
  return app.map_viewport_size[0] > 0 && app.map_viewport_size[1] > 0;
}

StartBox start_box_of(const ViewBounds& view) {
  return StartBox{view.west, view.south, view.east, view.north};
}

StartBox grown_start_box(const ViewBounds& view, double fraction, double cap_deg) {
  // With fraction 0.2 and a cap of 15, a view 100 degrees wide grows by 15 a side, not 20.
  const double px = std::min(fraction * (view.east - view.west), cap_deg);
  const double py = std::min(fraction * (view.north - view.south), cap_deg);
  return StartBox{view.west - px, view.south - py, view.east + px, view.north + py};
}

dezova::LonLatBox lon_lat_box(const StartBox& box) {
  return dezova::LonLatBox{box.west, box.south, box.east, box.north};
}

dezova::LatLonBox lat_lon_box(const StartBox& box) {
  return dezova::LatLonBox{box.south, box.west, box.north, box.east};
}

void start_layer_requests(AppTasks tasks, std::vector<LayerRequest> requests, std::optional<Instant> now) {
  for (auto& request : requests) spawn_app_task(tasks, std::move(request), now);
}

}  // namespace gustline
