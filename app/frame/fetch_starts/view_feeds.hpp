#pragma once
// The fetch starts that follow the view and the time the active pane shows:
// the warnings and storm reports of a past scan, then pilot reports, METARs,
// cameras, wildfires, air quality, the station block (the stills of the open
// station cards every 60 s, station readings, the field mill, the
// electric-field page, traffic cameras) and damage surveys.

#include <vector>

#include "app/state/ui_state.hpp"
#include "base/clock.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct App;

// The five-minute and half-hour slots of a time in Unix seconds (floor).
std::int64_t five_minute_slot(base::SysTime t);
std::int64_t half_hour_slot(base::SysTime t);

// Stamps what it starts and returns the requests, in the order they start.
// May rebuild the visible warnings when the archive slot on show changes.
std::vector<LayerRequest> view_feed_starts(App& app, Instant now);

}  // namespace gustline
