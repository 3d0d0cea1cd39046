#include "app/frame/map_tool_step.hpp"

#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

MapToolStep map_tool_chip_phase(const App& app, bool escape_pressed, ImU32 accent, bool dark) {
  MapToolStep step;
  if (app.ui->streamer_mode || app.tool == MapTool::Interrogate) return step;
  if (escape_pressed) {
    step.chip.end_tool = true;
    return step;
  }
  step.crosshair = true;
  const auto view = build_map_tool_chip(app.tool, accent, app.draw_color, !app.draw_strokes.empty());
  if (view)
    step.chip = host_map_tool_chip(*view, map_tool_chip_corner(ImGui::GetIO().DisplaySize, app.map_overlay_rects), dark);
  return step;
}

}  // namespace gustline
