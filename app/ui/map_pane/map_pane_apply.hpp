#pragma once
// The map area's writer of the record: the moment picked in a pane's row goes
// on screen. Its clicks are handed on by the frame's "map area outcome" row to
// the map's click handling (app/ui/map_pane/map_pane_draw), which reaches the feeds,
// the tools and the cards.

#include "app/ui/map_pane/map_pane_body.hpp"

namespace gustline {

struct AppMapState;

void apply_map_pane_outcome(AppMapState& map, const MapPaneOutcome& outcome);

}  // namespace gustline
