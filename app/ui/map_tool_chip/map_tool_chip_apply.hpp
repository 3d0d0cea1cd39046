#pragma once
// The one writer of the record for the map tool chip: Escape ends the tool;
// a pen picked, "Undo" and "Clear" change the drawing.

#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"

namespace gustline {

struct AppMapState;

void apply_map_tool_chip_outcome(AppMapState& app, const MapToolChipOutcome& outcome);

}  // namespace gustline
