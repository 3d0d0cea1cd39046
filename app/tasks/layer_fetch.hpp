#pragma once
// The layer fetches: `fetch_layer_data` picks the arm of a request's kind,
// runs that layer's feed or feeds and wraps the result into its payload;
// `run_layer_fetch_task` is the background job around it, one per request,
// which shrinks grids to what the window shows and hands the payload to the
// window over the layer channel. A failed fetch sends nothing: it is logged
// and listed as an "Overlay" task failure, so the window keeps the layer it
// had rather than showing an empty one as if the feed had answered.
//
// The window, and the standing feed refresh, start a fetch with
// `spawn_layer_fetch(runtime, in_flight, reply, request, client, limit)`,
// which gives the request its ticket (app/tasks/layer_tickets.hpp), and take
// the answers off `reply.channel` in the frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/tasks/layer_request.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"

namespace gustline {

using LayerChannel = base::Channel<LayerAnswer>;

// What every layer task is given: its clone of the channel's sending end,
// the window's repaint request (a counter in tests) and the request's ticket
// (empty: untracked), which its answer carries back.
struct LayerReply {
  std::shared_ptr<LayerChannel> channel;
  std::function<void()> repaint;
  LayerTicket ticket;
};

// The task name of a failed layer fetch in the log and the failure list:
// the feed a user knows it by ("Warnings", "SPC outlook"), so the toast
// says which feed failed; one toast per feed, however often it fails.
std::string_view layer_feed_name(const LayerRequest& request);
// No grid side beyond this reaches the window, whatever the settings say.
inline constexpr std::uint32_t kMaxLayerGridLimit = 8192;

// The dispatcher. Blocks; keeps no state between calls but the buoy table of
// the process. The clock is "now" of the feeds that look for the newest run
// or file.
base::Result<LayerPayload> fetch_layer_data(const LayerRequest& request, const base::HttpClient& client,
                                            const base::Clock& clock = base::clock());

// One fetch: the payload (a `Grid` reduced so neither side exceeds
// min(grid_limit, 8192); 0 leaves it as fetched) goes on the channel and a
// repaint is asked for; a closed channel drops it. A failure is logged as
// "<feed name>: <error>" and listed, and sent as a `LayerFailed` answer (the
// frame marks the feed stale; what it holds stays). A
// cancelled ticket fetches nothing when cancelled before the start and sends
// nothing when cancelled during the fetch. Blocks.
void run_layer_fetch_task(const LayerReply& reply, const LayerRequest& request,
                          const std::shared_ptr<const base::HttpClient>& client, std::uint32_t grid_limit,
                          const base::Clock& clock = base::clock());

// The second half of the task: shrinks a `Grid`, sends it with the ticket's
// id, asks for a repaint.
void deliver_layer_payload(const LayerReply& reply, LayerPayload payload, std::uint32_t grid_limit);

// The same on the runtime's blocking pool; the request is moved into the task.
void spawn_layer_fetch(base::Runtime& runtime, LayerReply reply, LayerRequest request,
                       std::shared_ptr<const base::HttpClient> client, std::uint32_t grid_limit);
// A tracked request: the reply gets a ticket of the request's slot from
// `in_flight`, which supersedes the slot's earlier request.
void spawn_layer_fetch(base::Runtime& runtime, LayerInFlight& in_flight, LayerReply reply,
                       LayerRequest request, std::shared_ptr<const base::HttpClient> client,
                       std::uint32_t grid_limit);

// The grid limit the task applies.
std::uint32_t effective_grid_limit(std::uint32_t grid_limit);

}  // namespace gustline
