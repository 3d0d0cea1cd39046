#pragma once
// The one seam every layer fetch of the window goes through.

#include <optional>

#include "app/platform/instant.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;

// The parts of the record a layer fetch start reads: the feeds' channel,
// in-flight table, freshness table and test hook, the services' runtime,
// client and clock, and the map's largest texture side. A step that starts
// fetches takes this instead of the record; a caller holding the record
// hands it once per part (`{app, app, app}`).
struct AppTasks {
  AppFeeds& feeds;
  const AppServices& services;
  const AppMapState& map;
};

// One layer fetch answering on the layer channel, tracked in the record's
// in-flight table, its grids resampled to the record's largest texture side
// (8192 at most). When the record's `layer_task_hook` is set, the request and
// its ticket go there instead (tests record what the window starts); without
// a runtime or HTTP client nothing starts. With `now`, a request whose slot
// failed last and whose back-off has not passed is not started (the frame's
// own starts); without, the user asked for it and it starts.
void spawn_app_task(AppTasks tasks, LayerRequest request, std::optional<Instant> now = std::nullopt);

}  // namespace gustline
