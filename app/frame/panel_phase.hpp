#pragma once
// The frame's main-panel phase: the panel drawn while it is open, its
// outcome applied in one step (a catalogue command, an alert to centre on, a
// tilt, product options, the order of the catalogue, a place search, the App
// section), and the answers of the place searches taken by their origin.

#include <string>

#include "app/actions/action_host.hpp"
#include "app/state/app.hpp"
#include "app/ui/chrome/window_requests.hpp"
#include "app/ui/panel/main_panel.hpp"

namespace gustline {

// Starts one place search on the runtime; its answer carries `origin`.
void start_place_search(App& app, std::string query, PlaceSearchOrigin origin);
// Every waiting answer: the panel's moves the map there and drops the pin,
// the markers page's saves a marker.
void drain_place_search(App& app, Instant now);

// The active pane centred on (lon, lat), zoomed in to at least `min_zoom`.
void centre_active_pane(App& app, double lon, double lat, double min_zoom);

// The layer options written back where they live (only those the user
// changed), the gridded layers to fetch again, the outlooks discarded and
// fetched for their new day, and the visible warnings gathered again.
void apply_layer_options_outcome(App& app, const LayerOptionsOutcome& outcome);

void apply_main_panel_outcome(App& app, MainPanelOutcome outcome, WindowRequests& window, ActionHost& host,
                              Instant now);

struct PanelFrame {
  float window_height = 800;
  bool os_dark = true;
  Instant now;
};
WindowRequests panel_phase(App& app, const PanelFrame& frame, ActionHost& host);

}  // namespace gustline
