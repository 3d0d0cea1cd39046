#pragma once
// The rules the frame's fetch starts share: when an interval has passed, when
// the view has left the box a feed was last asked for, and the boxes sent.

#include <chrono>
#include <optional>
#include <vector>

#include "app/pane/view_bounds.hpp"
#include "app/state/app_tasks.hpp"
#include "app/state/fetch_starts.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppMapState;

// Due: never started, or at least `interval` ago. An instant the clock
// reports as ahead of now (the clock went back) is not due.
bool interval_passed(const std::optional<Instant>& at, Instant now, std::chrono::milliseconds interval);

// The view's centre lies more than a quarter of the stored box's extent from
// the stored box's centre, along either axis.
bool view_left_box(const StartBox& stored, const ViewBounds& view);

// The map area has been laid out: before its first layout the view has no
// area, and a feed asked for it would be asked again at once for the real one.
bool view_laid_out(const AppMapState& app);

StartBox start_box_of(const ViewBounds& view);
// Each side pushed out by min(fraction x the extent on its axis, cap_deg).
StartBox grown_start_box(const ViewBounds& view, double fraction, double cap_deg);

dezova::LonLatBox lon_lat_box(const StartBox& box);
dezova::LatLonBox lat_lon_box(const StartBox& box);

// Hands every request to the one seam (spawn_app_task), in order; with the
// frame's `now`, one whose slot is backing off after a failure is left out.
void start_layer_requests(AppTasks tasks, std::vector<LayerRequest> requests,
                          std::optional<Instant> now = std::nullopt);

}  // namespace gustline
