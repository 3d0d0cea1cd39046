#pragma once
// The chip at the bottom right that names the active map tool and what to do
// next, with the Draw tool's four pen colours and its "Undo" and "Clear".
// The texts come from the tool as a value; the body only reports clicks.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "app/settings/enums.hpp"

namespace gustline {

inline constexpr const char* kMapToolChipId = "info_chip";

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
std::optional<MapToolChipView> build_map_tool_chip(MapTool tool, ImU32 accent, const MapToolPen& pen,
                                                   bool has_strokes);

struct MapToolChipOutcome {
  std::optional<MapToolPen> pen;
  bool undo = false;
  bool clear = false;
  bool operator==(const MapToolChipOutcome&) const = default;
};

// The chip's row, inside the area the caller began.
MapToolChipOutcome show_map_tool_chip(const MapToolChipView& view);

// The chip's area at the bottom right of a `display` sized screen; only the
// Draw chip takes the pointer, every other lets clicks through to the map.
MapToolChipOutcome host_map_tool_chip(const MapToolChipView& view, ImVec2 display, bool dark);

}  // namespace gustline
