#pragma once
// The one seam every layer fetch of the window goes through.

#include "app/tasks/layer_request.hpp"

namespace gustline {

struct App;

// One layer fetch answering on the layer channel, tracked in the record's
// in-flight table, its grids resampled to the record's largest texture side
// (8192 at most). When the record's `layer_task_hook` is set, the request and
// its ticket go there instead (tests record what the window starts); without
// a runtime or HTTP client nothing starts.
void spawn_app_task(App& app, LayerRequest request);

}  // namespace gustline
