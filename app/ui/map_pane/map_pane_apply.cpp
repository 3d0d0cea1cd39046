/*
 * Carries out what the panes reported: a picked moment, then clicks, one after another.
 */
#include "app/ui/map_pane/map_pane_apply.hpp"

#include "app/state/app_map.hpp"

namespace gustline {

void apply_map_pane_outcome(AppMapState& map, const MapPaneOutcome& outcome) {
  if (outcome.moment) apply_moment_row_outcome(map, *outcome.moment);
}

void apply_map_pane_clicks(const MapClickParts& parts, std::span<const MapPaneClick> clicks,
                           const MapClickStarts& starts, const MapClickCards& cards) {
  for (const MapPaneClick& c : clicks) {
    if (c.pane >= parts.map.panes.size()) continue;
    // Either callback may be left empty, and calling an empty std::function throws; without
    // `layers` the search gets a default MapClickLayers.
    const MapClickResult result =
        handle_map_click(parts, c.pane, c.rect, c.at, cards.layers ? cards.layers(c.pane) : MapClickLayers{}, starts);
    if (cards.open) cards.open(result, c.at);
  }
}

}  // namespace gustline
