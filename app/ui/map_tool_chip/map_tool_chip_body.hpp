#pragma once
// The map tool chip's body: the tool's name and hint, and for the Draw tool
// the pens, "Undo" and "Clear". It only reports clicks; the apply step
// changes the drawing.

#include <optional>

#include <imgui.h>

#include "app/ui/map_tool_chip/map_tool_chip_view.hpp"

namespace gustline {

inline constexpr const char* kMapToolChipId = "info_chip";

struct MapToolChipOutcome {
  bool end_tool = false;  // Escape went down: the tool ends, the chip is not drawn
  std::optional<MapToolPen> pen;
  bool undo = false;
  bool clear = false;
  bool operator==(const MapToolChipOutcome&) const = default;
};

// The chip's row, inside the area the caller began.
MapToolChipOutcome show_map_tool_chip(const MapToolChipView& view);

// The chip's area at the bottom right of a `display` sized screen; only the
// Draw chip takes the pointer, every other lets clicks through to the map.
MapToolChipOutcome host_map_tool_chip(const MapToolChipView& view, ImVec2 corner, bool dark);


struct MapToolStep {
  bool crosshair = false;  // a tool is active: the window shows the crosshair
  MapToolChipOutcome chip;
};
// The frame's map tool: the chip drawn at its corner of this frame's screen,
// or the tool's end Escape asked for.
MapToolStep draw_map_tool_chip(const MapToolChipFrame& frame, bool dark);

}  // namespace gustline
