/*
 * Holds a layer request to its slot's back-off, notes the attempt in the freshness table, then
 * passes it to the hook or the runtime.
 */
#include "app/state/app_tasks.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/tasks/layer_fetch.hpp"

namespace gustline {

void spawn_app_task(AppTasks tasks, LayerRequest request, std::optional<Instant> now) {
  AppFeeds& feeds = tasks.feeds;
  const AppServices& services = tasks.services;
  const LayerSlot slot = layer_slot_of(request);
  const bool held_back = now && !feeds.layer_requests.due(slot, *now);
  // Noted before the early return, so a held-back request still counts as asked, though not as
  // started.
  feeds.freshness.asked(slot, services.clock->now(), held_back);
  if (held_back) return;
  feeds.freshness.started(slot, layer_feed_name(request), services.clock->now());
  // Tested ahead of the runtime and client, so the hook gets requests even where both are null.
  if (feeds.layer_task_hook) {
    auto ticket = feeds.layer_requests.issue(layer_slot_of(request), layer_feed_name(request));
    feeds.layer_task_hook(std::move(request), std::move(ticket));
    return;
  }
  if (!services.runtime || !services.http_client) return;
  spawn_layer_fetch(*services.runtime, feeds.layer_requests,
                    LayerReply{feeds.layer_results, services.repaint, {}}, std::move(request),
                    services.http_client, effective_grid_limit(tasks.map.max_texture_side));
}

}  // namespace gustline
