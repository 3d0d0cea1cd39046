#include "app/state/app_tasks.hpp"

#include "app/state/app.hpp"
#include "app/tasks/layer_fetch.hpp"

namespace gustline {

void spawn_app_task(App& app, LayerRequest request, std::optional<Instant> now) {
  const LayerSlot slot = layer_slot_of(request);
  const bool held_back = now && !app.layer_requests.due(slot, *now);
  app.freshness.asked(slot, app.clock->now(), held_back);
  if (held_back) return;
  app.freshness.started(slot, layer_feed_name(request), app.clock->now());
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
