#pragma once
// What the chip at the bottom right shows: the active map tool's glyph, name
// and what to do next, and for the Draw tool its four pen colours and
// whether there is a stroke to undo or clear. The texts come from the tool.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui.h>

#include <span>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/settings/enums.hpp"

namespace gustline {

using MapToolPen = std::array<std::uint8_t, 4>;  // RGBA
inline constexpr std::array<MapToolPen, 4> kMapToolPens{{
    {255, 80, 80, 255}, {255, 215, 60, 255}, {90, 220, 255, 255}, {255, 255, 255, 255}}};

struct MapToolChipView {
  std::string_view icon;  // a glyph of the icon font
  std::string_view name;
  std::string_view hint;
  ImU32 accent = 0;
  bool draw = false;  // the Draw tool: pens, "Undo" and "Clear"
  MapToolPen pen{};
  bool has_strokes = false;
  bool operator==(const MapToolChipView&) const = default;
};

// None for `Interrogate`: no tool, no chip.
// The chip's bottom-right corner on a screen of `display` points: left of the
// colour bar and its labels, above what floats along the bottom (the time
// bar, `floating` as this frame drew it).
ImVec2 map_tool_chip_corner(ImVec2 display, std::span<const PaneRect> floating);

std::optional<MapToolChipView> build_map_tool_chip(MapTool tool, ImU32 accent, const MapToolPen& pen,
                                                   bool has_strokes);


struct AppMapState;
struct AppUi;
// The map tool's part of one frame: nothing in streamer mode or without a
// tool; with Escape down this frame (repeats included) the tool's end, which
// wins over a click on the chip (it is not drawn); else the crosshair and
// the chip above what floats along the bottom.
struct MapToolChipFrame {
  bool end_tool = false;
  bool crosshair = false;  // a tool is active: the window shows the crosshair
  std::optional<MapToolChipView> chip;
  std::vector<PaneRect> floating;
};
MapToolChipFrame map_tool_chip_frame(const AppMapState& map, const AppUi& ui, bool escape_pressed, ImU32 accent);

}  // namespace gustline
