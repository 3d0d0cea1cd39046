#pragma once
// The fetch starts that follow the view and the time the active pane shows:
// the warnings and storm reports of a past scan, then pilot reports, METARs,
// cameras, wildfires, air quality, the station block (the stills of the open
// station cards every 60 s, station readings, the field mill, the
// electric-field page, traffic cameras) and damage surveys.

#include <string>
#include <vector>

#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

struct App;

// The five-minute and half-hour slots of a time in Unix seconds (floor).
std::int64_t five_minute_slot(base::SysTime t);
std::int64_t half_hour_slot(base::SysTime t);

// Stamps what it starts and returns the requests, in the order they start.
// May rebuild the visible warnings when the archive slot on show changes.
// The station block, entered while the Stations layer is on or a station card
// is open, also asks every 60 s (with the station readings) for the stills of
// the open cards' cameras: this form starts them (start_camera_still_fetch)
// before the requests it returns are handed over.
std::vector<LayerRequest> view_feed_starts(App& app, Instant now);
// The same, the still addresses (each once, in card order) appended to
// `card_stills` for the caller to start.
std::vector<LayerRequest> view_feed_starts(App& app, Instant now, std::vector<std::string>& card_stills);

}  // namespace gustline
