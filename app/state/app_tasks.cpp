#include "app/state/app_tasks.hpp"

#include "app/state/app.hpp"
#include "app/tasks/layer_fetch.hpp"

namespace gustline {

void spawn_app_task(App& app, LayerRequest request, std::optional<Instant> now) {
  if (now && !app.layer_requests.due(layer_slot_of(request), *now)) return;
  app.freshness.started(layer_slot_of(request), layer_feed_name(request), app.clock->now());
  if (app.layer_task_hook) {
    auto ticket = app.layer_requests.issue(layer_slot_of(request));
    app.layer_task_hook(std::move(request), std::move(ticket));
    return;
  }
  if (!app.runtime || !app.http_client) return;
  spawn_layer_fetch(*app.runtime, app.layer_requests, LayerReply{app.layer_results, app.repaint, {}},
                    std::move(request), app.http_client, effective_grid_limit(app.max_texture_side));
}

}  // namespace gustline
