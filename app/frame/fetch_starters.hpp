#pragma once
// Starters of background work for the pane frame and the frame: each builds
// one task's input, starts it on the runtime and returns at once; answers
// come back over the record's channels.

#include <optional>

#include "app/state/app_tasks.hpp"
#include "app/state/ui_state.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct App;

// The freezing-level request of the active pane's radar when one is due (no
// request in the last 900 whole seconds), stamping the request time; none
// without a known site.
std::optional<LayerRequest> freezing_level_request(App& app, Instant now);

// Starts the freezing-level fetch of the active site when one is due.
void refresh_site_freezing_level(App& app, Instant now);

}  // namespace gustline
