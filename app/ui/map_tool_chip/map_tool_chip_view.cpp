/*
 * Decides from the map and interface state whether a tool chip is due, what it says and where it
 * stands. `map_tool_chip_frame` makes the decision once a frame and takes the texts from
 * `build_map_tool_chip`; the drawing side later passes the frame's `floating` rectangles to
 * `map_tool_chip_corner`.
 */
#include "app/ui/map_tool_chip/map_tool_chip_view.hpp"

#include "app/pane/overlays/legend.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

// Only rectangles starting in the lower half and left of the corner lift it, and the highest wins.
// On a 1000 high screen the corner starts at 992; a bar whose top is at 940 moves it to 934.
ImVec2 map_tool_chip_corner(ImVec2 display, std::span<const PaneRect> floating) {
  ImVec2 corner{display.x - kLegendClearance - 4, display.y - 8};
  for (const PaneRect& f : floating)
    if (f.min_y > display.y / 2 && f.min_x < corner.x && f.min_y - 6 < corner.y) corner.y = f.min_y - 6;
  return corner;
}
namespace {

struct MapToolChipTexts {
  std::string_view icon, name, hint;
};

// Rows are looked up by the numeric value of `MapTool`, so their order must follow the enum.
constexpr std::array<MapToolChipTexts, 10> kMapToolChipTexts{{
    {"", "", ""},
    {"\uE6B8", "Measure", "click two points"},
    {"\uE316", "Drop marker", "click the map"},
    {"\uE154", "Cross-section", "click two points"},
    {"\uE5CC", "Sounding", "click a point"},
    {"\uE1D6", "Chase", "click your location"},
    {"\uE540", "Forecast", "click a point"},
    {"\uE88C", "Climatology", "click a point"},
    {"\uE3B4", "Draw", "drag to scribble"},
    {"\uE6D0", "Watch zone", "click each corner · double-click to close"},
}};

}  // namespace

std::optional<MapToolChipView> build_map_tool_chip(MapTool tool, ImU32 accent, const MapToolPen& pen,
                                                   bool has_strokes) {
  const auto index = static_cast<std::size_t>(tool);
  // A value past the table's end gives no chip instead of reading outside it.
  if (tool == MapTool::Interrogate || index >= kMapToolChipTexts.size()) return std::nullopt;
  const MapToolChipTexts& t = kMapToolChipTexts[index];
  return MapToolChipView{t.icon, t.name, t.hint, accent, tool == MapTool::Draw, pen, has_strokes};
}


MapToolChipFrame map_tool_chip_frame(const AppMapState& map, const AppUi& ui, bool escape_pressed, ImU32 accent) {
  MapToolChipFrame out;
  if (ui.ui->streamer_mode || map.tool == MapTool::Interrogate) return out;
  if (escape_pressed) {
    out.end_tool = true;
    return out;
  }
  out.crosshair = true;
  out.chip = build_map_tool_chip(map.tool, accent, map.draw_color, !map.draw_strokes.empty());
  if (out.chip) out.floating = map.map_overlay_rects;
  return out;
}

}  // namespace gustline
