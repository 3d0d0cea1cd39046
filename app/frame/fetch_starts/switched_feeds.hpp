#pragma once
// The fetch starts of the layers that hang on a plain switch: river gauges
// (also when the view leaves the fetched area), reconnaissance, tropical
// products, the alert feeds every 120 s, the animated wind's HRRR field,
// mPING reports and surface fronts.

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/ui/ui_state.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

// Each stamps what it starts and returns the requests.
std::vector<LayerRequest> river_gauge_starts(AppMapState& map, AppFeeds& feeds, Instant now);
// How long the tropical layer waits after a failed fetch before it asks
// again, by the failures before that one: 30 s, doubling, at most 900 s.
std::chrono::seconds tropical_retry_wait(std::uint8_t failures_before);
// Reconnaissance and tropical products (a failed tropical fetch asked again
// sooner, a layer switched on asked at once); then the alert feeds when 120 s have
// passed (started by the standing-feed refresh itself), and between refreshes
// each standing feed that failed, every frame, so its fetch back-off says when.
std::vector<LayerRequest> recon_tropical_starts(AppMapState& map, AppFeeds& feeds, Instant now);
void alert_refresh_step(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                        Instant now);
// The HRRR wind field of the animated wind: a changed level or hour after a
// 200 ms pause, else every 900 s; while a fetch is in flight (60 s at most)
// none starts.
std::vector<LayerRequest> wind_field_starts(AppMapState& map, AppFeeds& feeds, Instant now);
std::vector<LayerRequest> mping_fronts_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                              Instant now);

}  // namespace gustline
