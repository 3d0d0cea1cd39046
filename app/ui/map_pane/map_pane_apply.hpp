#pragma once
// The map area's writers of the record: the moment picked in a pane's row
// goes on screen, and each click that passed a pane's gate is searched
// (map_pane_input) and what it reached carried out. The cards, links and
// tools a result opens are the frame's (app/frame/map_area hands them in).

#include <cstddef>
#include <functional>
#include <span>

#include "app/ui/map_pane/map_pane_body.hpp"
#include "app/ui/map_pane/map_pane_input.hpp"
#include "app/ui/map_pane/map_pane_parts.hpp"

namespace gustline {

struct AppMapState;

void apply_map_pane_outcome(AppMapState& map, const MapPaneOutcome& outcome);

// What the frame gives a click: the feeds' points pane `pane` draws, and the
// card, link or tool a result opens.
struct MapClickCards {
  std::function<MapClickLayers(std::size_t pane)> layers;
  std::function<void(const MapClickResult& result, ScreenPoint click)> open;
};

// The clicks in pane order: each one's search, then what it reached. A
// click on a pane that is gone is dropped.
void apply_map_pane_clicks(const MapClickParts& parts, std::span<const MapPaneClick> clicks,
                           const MapClickStarts& starts, const MapClickCards& cards);

}  // namespace gustline
