#pragma once
// Starters of background work for the pane frame and the frame: each builds
// one task's input, starts it on the runtime and returns at once; answers
// come back over the record's channels.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/state/app_tasks.hpp"
#include "app/ui/ui_state.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

// The freezing-level request of the active pane's radar when one is due,
// stamping the request time; none without a known site. Due: never asked, or
// 900 whole seconds since the last request; and, while the level held is not
// this site's (another radar's, or none after a failed fetch) and no request
// is under way, 30 s since the last one: a switch to another radar does not
// wait out the last one's window.
std::optional<LayerRequest> freezing_level_request(AppMapState& map, AppFeeds& feeds, Instant now);

// Starts the freezing-level fetch of the active site when one is due.
void refresh_site_freezing_level(AppMapState& map, AppFeeds& feeds, AppServices& services, Instant now);

// Whether the ZDR-column detector wants the active site's freezing level and
// the last answer is not for that site (its layer or a rule asks for columns).
bool freezing_level_wanted(const AppMapState& map, const AppSettings& settings, const AppFeeds& feeds);

}  // namespace gustline
