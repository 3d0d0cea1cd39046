#pragma once
// The frame's pass over finished layer results: every payload the layer
// fetches sent since the last frame, in arrival order, is applied to the
// record's feed stores (app/state/feed_stores.hpp); alerts, ProbSevere
// objects, storm cells, lightning and gridded fields go through the alert
// machinery and the grid overlays on the way. After a pass that applied
// anything, the visible warning list is rebuilt once.
//
// Main thread only; the pass never waits on the channel.

#include "app/platform/instant.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct App;

// Drains `app.layer_results`, dropping the answers `app.layer_requests` no
// longer wants (superseded or cancelled). `now` is the frame's monotonic instant.
void process_alert_feed_results(App& app, Instant now);

// Applies one payload (the pass's step for one message).
void apply_layer_payload(App& app, LayerPayload payload, Instant now);

// Rebuilds `app.feeds.visible_warnings` from the stores and the overlay switches.
void collect_visible_warning_features(App& app);

}  // namespace gustline
