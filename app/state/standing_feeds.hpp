#pragma once
// The feeds that stay current whatever the user does: the active alerts for
// the watched points (the active pane's radar and the saved places), the
// mesoscale discussions, the outlooks switched on and the storm-cell table of
// the active pane's radar. The constructor refreshes them once; the frame
// again whenever the last refresh is 120 s old. Each is one layer fetch whose
// result comes back over the record's layer channel.

#include <chrono>
#include <optional>
#include <vector>

#include "app/platform/instant.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

inline constexpr std::chrono::seconds kStandingFeedInterval{120};

// The requests of one refresh, in the order they are started.
std::vector<LayerRequest> standing_feed_requests(const AppMapState& map, const AppSettings& settings);

// Stamps `last_feed_refresh` with `now` and starts the requests on the
// record's runtime (none without a runtime or client). Cannot fail: every
// fetch succeeds or fails on its own, a failure into the task error list.
void refresh_standing_feeds(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                            Instant now);

// The frame's rule: due when no refresh happened yet or the last one is 120
// whole seconds old or older; never when the stored instant is ahead of `now`.
bool standing_feeds_due(const std::optional<Instant>& last, Instant now);

}  // namespace gustline
