#pragma once
// The frame's side of the map tools: Escape ends the active tool, the chip at
// the bottom right names it (with the Draw tool's pens, "Undo" and "Clear"),
// and the pointer shows a crosshair while a tool waits for a click. Streamer
// mode shows none of it. The chip's outcome is applied at its Apply row.

#include <imgui.h>

#include "app/ui/map_tool_chip/map_tool_chip_apply.hpp"

namespace gustline {

struct AppMapState;
struct AppUi;

struct MapToolStep {
  bool crosshair = false;  // a tool is active: the window shows the crosshair
  MapToolChipOutcome chip;
};

// `escape_pressed`: Escape went down this frame (repeats included). Escape
// wins over a click on the chip: the chip is not drawn in that frame, and
// its outcome ends the tool.
MapToolStep map_tool_chip_phase(const AppMapState& map, const AppUi& ui, bool escape_pressed, ImU32 accent,
                                bool dark);

}  // namespace gustline
