#pragma once
// The one writer of the record for the map tool chip: Escape ends the tool;
// a pen picked, "Undo" and "Clear" change the drawing. Every change of the
// map tool goes through `set_map_tool`.

#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"

namespace gustline {

struct AppMapState;

// Makes `tool` the map tool. The measuring line belongs to the Measure tool:
// it leaves with it, whatever ends the tool (Escape, another tool, the same
// tool again).
void set_map_tool(AppMapState& app, MapTool tool);

void apply_map_tool_chip_outcome(AppMapState& app, const MapToolChipOutcome& outcome);

}  // namespace gustline
