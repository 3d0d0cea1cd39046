#pragma once
// The one writer of the record for the side panel: what its body answered
// (tabs, a tilt, product options, the layer options it changed, the order of
// the catalogue, the Map section's background and smoothing, an alert to
// centre on, a place to search), and the place searches' start and answers.
// The catalogue command, the App section and the startup pack go to their
// own apply steps at the panel's Apply row of the frame.

#include <string>

#include "app/platform/instant.hpp"
#include "app/state/place_search.hpp"
#include "app/ui/panel/panel_body.hpp"

namespace gustline {

struct App;

// Every waiting answer: the panel's moves the map there and drops the pin,
// the markers page's saves a marker.
void drain_place_search(App& app, Instant now);

// The active pane centred on (lon, lat), zoomed in to at least `min_zoom`.
void centre_active_pane(App& app, double lon, double lat, double min_zoom);

// Each option the edit names written where it lives (the record's outlook
// days and windows, the fetch starters' choices, the settings keys); the
// others are left as the record holds them.
void apply_layer_options_edit(App& app, const LayerOptionsEdit& edit);
// The edit written, the gridded layers to fetch again, and the outlooks
// discarded and fetched for their new day. The visible warnings are
// gathered again by the frame when `requests.layers_changed`.
void apply_layer_options_outcome(App& app, const LayerOptionsOutcome& outcome);

void apply_main_panel_outcome(App& app, const MainPanelOutcome& outcome, Instant now);

}  // namespace gustline
