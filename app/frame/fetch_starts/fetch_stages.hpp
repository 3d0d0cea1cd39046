#pragma once
// The frame's fetch-start stretches, each a run of the starts of this folder
// in their fixed order; every request goes through spawn_app_task, the
// computations (blockage, derived layers) onto the blocking pool.

#include <chrono>

#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"

namespace gustline {

struct App;

// After the layer results: the view feeds, then the gridded layers, the
// switched feeds, the alert refresh, the quiet-hours summary, lightning, the
// animated wind and the derived layers. `local_hour` is the hour of the
// machine's local time. True while the animated wind is on (it wants a frame
// every 33 ms).
bool run_feed_fetch_starts(App& app, Instant now, base::SysTime wall_now, int local_hour);

// The derived layers alone, again once the panes' data step may have put
// another volume on show (a loop's step): the grids kept with that volume
// go to the map in the same frame as its sweep.
void run_derived_layer_start(App& app, Instant now);

// The blockage image intake and start, the Level III rasters, the HRRR
// future radar, the site feeds, then the placefile and plug-in layers.
void run_site_layer_starts(App& app, Instant now, base::SysTime wall_now);

inline constexpr std::chrono::milliseconds kWindFramePace{33};

}  // namespace gustline
